// The words said of each backup of a merge, in the lines of mavrix-cli merge and of the
// Windows program and in the page's table of backups: what each count is, in the merge's
// own terms ("newer": ranked higher), and what made a backup's rank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/table.h"

struct MergeCountWords {
    std::size_t SourceCounts::*count;
    std::string_view words;  // after the number: "43 new"
};

// The counts of every backup, in the order said.
inline constexpr MergeCountWords kMergeCounts[] = {
    {&SourceCounts::taken, "new"},
    {&SourceCounts::same, "already in a newer backup"},
    {&SourceCounts::changed, "replaced by a newer copy"},
    {&SourceCounts::duplicates, "also in a newer backup under another id"},
    {&SourceCounts::deleted, "deleted in a newer backup"},
};

// Those that only a damaged backup has: the last, cut, counts some of the records of the
// others, whatever became of them.
inline constexpr MergeCountWords kDamageCounts[] = {
    {&SourceCounts::repaired, "cut and taken whole from an older backup"},
    {&SourceCounts::absent, "past the end of the file"},
    {&SourceCounts::unreachable, "unreachable"},
    {&SourceCounts::cut, "of them cut"},
};

// A header time for people: "2026-06-01 08:12 UTC", "none" for 0.
std::string HeaderTimeText(std::uint32_t palmSeconds);

// What ranks each of `sources` among them, one text per source: "rank 2 of 3, modified
// 2026-01-10 08:00 UTC"; where another has the same modification time, its last backup
// time too; where another has the same two times, which of the two was given later (it
// ranks higher).
std::vector<std::string> RankTexts(std::span<const TableSource> sources);

// "N records: T new, S already in a newer backup, ...": each count that is not 0, those
// of every backup, then the damage counts (nothing after "0 records").
std::string CountsText(const SourceCounts& counts);
