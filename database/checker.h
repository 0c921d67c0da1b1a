// The reading half of the check (database/check.h): the layout and records of an open
// file, taken as the readers take them, with every finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "database/check.h"
#include "database/session.h"

// The check of the file that a session holds open, made once its entry list is read:
// the header, the entry list and records 0 and 1 when it is made, the data records as a
// walk of the session reads them (DatabaseSession::Watch) or, those that no walk handed,
// in Finish. Leaves the session's summary and definitions as they were. Throws
// CFileException for a read that the system refused.
class Checker : public RecordWatcher {
public:
    Checker(DatabaseSession& session, DatabaseCheck& check);
    ~Checker() override;
    void OnEntry(std::size_t index, const std::span<const std::uint8_t>* dataRecord) override;
    // Checks the data records that no walk handed, then adds the findings of the data
    // records to those of the layout.
    void Finish();

private:
    class Rules;
    std::unique_ptr<Rules> m_rules;
    bool m_dataLeft = false;  // the layout leaves data records to check, and Finish has not run
};

// Fills in `check` from the file that `session` holds open, with the header and record
// list that its open read: the file's size, what was read and each finding, not the
// verdict. Leaves the session's summary and definitions as they were. Throws
// CFileException for a read that the system refused.
void CollectFindings(DatabaseSession& session, DatabaseCheck& check);
