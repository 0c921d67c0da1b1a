// The opening of the backups of a merge, before any is read.
#include <new>

#include "database/session.h"
#include "database/timeline.h"

std::vector<Timeline::Backup> Timeline::Open(std::span<const std::string> paths, const DescribeFailure& describe,
                                             const Opened& opened) {
    std::vector<Backup> backups(paths.size());
    try {
        for (std::size_t index = 0; index < paths.size(); ++index) {
            Backup& backup = backups[index];
            backup.path = paths[index];
            if (const auto status = StatusOfPath(backup.path)) {
                for (std::size_t earlier = 0; earlier < index; ++earlier) {
                    const Backup& other = backups[earlier];
                    if (!other.session || !other.status.known || other.status.identity != status->identity) continue;
                    backup.session = other.session;
                    backup.header = other.header;
                    backup.status = other.status;
                    break;
                }
            }
            if (backup.session) continue;
            auto session = std::make_shared<DatabaseSession>();
            try {
                session->Open(backup.path);
                if (opened) opened(backup.path, session->File());
                backup.header = session->Header();
                backup.status = session->File().OpenedStatus();
                backup.session = std::move(session);
            } catch (const CException& failure) {
                backup.failure = describe(backup.path, failure);
                backup.header = session->Header();
            }
        }
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return backups;
}
