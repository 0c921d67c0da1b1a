// The headers of the backups of a merge, each read alone before any backup is read.
#include <algorithm>
#include <new>
#include <tuple>

#include "database/timeline_backups.h"
#include "platform/file.h"

namespace timeline_backups {

std::vector<Placed> ReadHeaders(std::span<const std::string> paths, const Timeline::DescribeFailure& describe) {
    try {
        std::vector<Placed> backups(paths.size());
        for (std::size_t index = 0; index < paths.size(); ++index) {
            Placed& backup = backups[index];
            backup.sameFileAs = static_cast<std::uint32_t>(index);
            if (const auto status = StatusOfPath(paths[index])) backup.identity = status->identity;
            if (backup.identity) {
                const auto first = std::find_if(backups.begin(), backups.begin() + static_cast<std::ptrdiff_t>(index),
                                                [&](const Placed& earlier) {
                                                    return !earlier.failure && earlier.identity == backup.identity;
                                                });
                if (first != backups.begin() + static_cast<std::ptrdiff_t>(index)) {
                    backup.header = first->header;
                    backup.sameFileAs = first->sameFileAs;
                    continue;
                }
            }
            CFile file;
            CFileException openError;
            try {
                if (!file.Open(paths[index], CFile::modeRead, &openError)) throw openError;
                ReadPdbHeader(file, backup.header);
            } catch (const CException& failure) {
                backup.failure = describe(paths[index], failure);
            }
        }
        return backups;
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
}

std::vector<std::uint32_t> NewestFirst(std::span<const Placed> backups) {
    std::vector<std::uint32_t> ranked(backups.size());
    for (std::uint32_t index = 0; index < ranked.size(); ++index) ranked[index] = index;
    std::sort(ranked.begin(), ranked.end(), [&](std::uint32_t a, std::uint32_t b) {
        const PdbHeader& left = backups[a].header;
        const PdbHeader& right = backups[b].header;
        return std::tuple(left.modificationDate, left.lastBackupDate, a) >
               std::tuple(right.modificationDate, right.lastBackupDate, b);
    });
    return ranked;
}

bool SameRankingDates(const PdbHeader& ranked, const PdbHeader& opened) {
    return ranked.modificationDate == opened.modificationDate && ranked.lastBackupDate == opened.lastBackupDate;
}

}  // namespace timeline_backups
