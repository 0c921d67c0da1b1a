/*
 * Builds the phrases that describe each backup: its rank with the times that explain it, and its
 * nonzero record counts. The rank texts use the time text, while the tables in the header fix the
 * wording and order of the counts. No state is kept between calls.
 */
#include "output/merge_words.h"

#include "decode/exact_values.h"
#include "output/count_text.h"

std::string HeaderTimeText(std::uint32_t palmSeconds) {
    // Cutting at fixed positions drops the seconds without rounding: 08:12:59 reads 08:12.
    const std::optional<std::string> time = UtcTimestamp(palmSeconds);  // "YYYY-MM-DDTHH:MM:SSZ"
    return time ? time->substr(0, 10) + " " + time->substr(11, 5) + " UTC" : "none";
}

std::vector<std::string> RankTexts(std::span<const TableSource> sources) {
    // The times rank the sources, so those of the same times are neighbours in rank order.
    std::vector<const TableSource*> byRank(sources.size());
    // Ranks must run from 1 to the number of sources, each once; a repeated rank would leave a
    // null pointer for the neighbour lookup below.
    for (const TableSource& source : sources) byRank[source.rank - 1] = &source;
    std::vector<std::string> texts;
    for (const TableSource& source : sources) {
        const PdbHeader& header = source.header;
        std::string text = "rank " + std::to_string(source.rank) + " of " + std::to_string(sources.size()) +
                           ", modified " + HeaderTimeText(header.modificationDate);
        const TableSource* sameModified = nullptr;
        const TableSource* sameTimes = nullptr;
        for (const std::size_t rank : {source.rank - 1, source.rank + 1}) {  // above, then below
            if (rank == 0 || rank > sources.size()) continue;
            const TableSource& other = *byRank[rank - 1];
            if (other.header.modificationDate != header.modificationDate) continue;
            if (sameModified == nullptr) sameModified = &other;
            // The neighbour above is tried first and kept, so the middle of three equal sources
            // names the one above it.
            if (sameTimes == nullptr && other.header.lastBackupDate == header.lastBackupDate) sameTimes = &other;
        }
        if (sameModified != nullptr) text += ", last backup " + HeaderTimeText(header.lastBackupDate);
        // A larger number is a lower rank: rank 1 was given after its twin at rank 2.
        if (sameTimes != nullptr) text += (sameTimes->rank > source.rank ? ", given after " : ", given before ") + sameTimes->path;
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string CountsText(const SourceCounts& counts) {
    std::string text = RecordsText(counts.records);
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
