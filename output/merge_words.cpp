#include "output/merge_words.h"

#include "decode/exact_values.h"

std::string HeaderTimeText(std::uint32_t palmSeconds) {
    const std::optional<std::string> time = UtcTimestamp(palmSeconds);  // "YYYY-MM-DDTHH:MM:SSZ"
    return time ? time->substr(0, 10) + " " + time->substr(11, 5) + " UTC" : "none";
}

std::string RankText(std::span<const TableSource> sources, std::size_t index) {
    const TableSource& source = sources[index];
    const PdbHeader& header = source.header;
    std::string text = "rank " + std::to_string(source.rank) + " of " + std::to_string(sources.size()) + ", modified " +
                       HeaderTimeText(header.modificationDate);
    const TableSource* sameModified = nullptr;
    const TableSource* sameTimes = nullptr;
    for (std::size_t other = 0; other < sources.size(); ++other) {
        const PdbHeader& theirs = sources[other].header;
        if (other == index || theirs.modificationDate != header.modificationDate) continue;
        if (sameModified == nullptr) sameModified = &sources[other];
        if (sameTimes == nullptr && theirs.lastBackupDate == header.lastBackupDate) sameTimes = &sources[other];
    }
    if (sameModified != nullptr) text += ", last backup " + HeaderTimeText(header.lastBackupDate);
    if (sameTimes != nullptr) text += (sameTimes->rank > source.rank ? ", given after " : ", given before ") + sameTimes->path;
    return text;
}

std::string CountsText(const SourceCounts& counts) {
    std::string text = std::to_string(counts.records) + (counts.records == 1 ? " record" : " records");
    bool first = true;
    const auto say = [&](const MergeCountWords& count) {
        if (counts.*count.count == 0) return;
        text += (first ? ": " : ", ") + std::to_string(counts.*count.count) + " " + std::string(count.words);
        first = false;
    };
    for (const MergeCountWords& count : kMergeCounts) say(count);
    for (const MergeCountWords& count : kDamageCounts) say(count);
    return text;
}
