// The backups of a merge before any is read (database/timeline.cpp alone uses them): each
// one's header, read alone with its file closed again, ranks it, so that the merge opens
// one file at a time, in rank order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/timeline.h"
#include "decode/database_file.h"
#include "platform/file_status.h"

namespace timeline_backups {

struct Placed {
    PdbHeader header;  // as read; zeros past where a read failed
    std::optional<FileIdentity> identity;  // of the file the path names
    // The first place that names the same file (its own where no earlier one does): the
    // merge reads that file again for it, or goes on with the session it holds of it.
    std::uint32_t sameFileAs = 0;
    std::optional<std::string> failure;  // why its header could not be read: nothing more is
};

// The header of each of `paths`, in the order given; a file named again keeps the header
// of its first place.
std::vector<Placed> ReadHeaders(std::span<const std::string> paths, const Timeline::DescribeFailure& describe);

// The places, newest first: a later modification, then a later backup, then a later place
// on the command line.
std::vector<std::uint32_t> NewestFirst(std::span<const Placed> backups);

// Whether `opened` still has the dates that ranked the backup of header `ranked`.
bool SameRankingDates(const PdbHeader& ranked, const PdbHeader& opened);

}  // namespace timeline_backups
