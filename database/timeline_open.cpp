// The headers of the backups of a merge, each read alone before any backup is read.
#include <algorithm>
#include <array>
#include <map>
#include <new>
#include <tuple>

#include "database/timeline_backups.h"
#include "platform/file.h"

namespace timeline_backups {

std::vector<Placed> ReadHeaders(std::span<const std::string> paths, const Timeline::DescribeFailure& describe) {
    try {
        std::vector<Placed> backups(paths.size());
        std::map<FileIdentity, std::uint32_t> firstPlaces;  // of each file whose header was read
        const auto placeOf = [&](const std::optional<FileIdentity>& identity) -> const Placed* {
            if (!identity) return nullptr;
            const auto found = firstPlaces.find(*identity);
            return found == firstPlaces.end() ? nullptr : &backups[found->second];
        };
        // One open and one read of its first 78 bytes for each file, which the merge reads
        // again once it comes to it: the read-ahead would read all of a small backup here.
        CFile file;
        for (std::size_t index = 0; index < paths.size(); ++index) {
            Placed& backup = backups[index];
            backup.sameFileAs = static_cast<std::uint32_t>(index);
            CFileException openError;
            const bool opened = file.Open(paths[index], CFile::modeRead, &openError);
            if (opened && file.OpenedStatus().known) {
                backup.identity = file.OpenedStatus().identity;
            } else if (!opened) {
                // A file named again whose second open fails is still the one read before.
                if (const auto status = StatusOfPath(paths[index])) backup.identity = status->identity;
            }
            if (const Placed* first = placeOf(backup.identity)) {
                backup.header = first->header;
                backup.sameFileAs = first->sameFileAs;
                file.Close();
                continue;
            }
            if (!opened) {
                backup.failure = describe(paths[index], openError);
                continue;
            }
            try {
                std::array<std::uint8_t, kPdbHeaderSize> head{};
                file.ReadDirect(0, head.data(), kPdbHeaderSize);
                backup.header = PdbHeaderOf(head);
                if (backup.identity) firstPlaces.emplace(*backup.identity, static_cast<std::uint32_t>(index));
            } catch (const CException& failure) {
                backup.failure = describe(paths[index], failure);
            }
            file.Close();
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
