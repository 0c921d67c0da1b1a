// mavrix-cli check: the diagnosis of each file, and the warning that the other commands
// give for a file that is damaged or not a Corvel database.
#pragma once

#include <string>
#include <vector>

#include "database/check.h"
#include "database/session.h"

// Prints the check of each file; status 0 when every one is a sound Corvel database.
int RunCheck(const std::vector<std::string>& files);

// One line on standard error when the checked file is not a Corvel database, or is a
// damaged one (the first finding, and the check to run for all of them); the command
// then goes on with the same open file as for any file.
void WarnIfNotSound(const DatabaseCheck& check);

// The check of the file that `session` holds open, made along the command's one walk of
// it (CheckAlongWalk), and its warning (WarnIfNotSound): given when the check is made
// where the layout is damaged, so that it comes before the command's output, else by
// Warn once the walk is over. A command that walks by the exact rule (the typed exports)
// warns itself, by WarnOfLoss once the definitions in force are read: where records are
// lost, the line that counts them stands for the warning.
class WalkWarning {
public:
    // What the command does with a file that the check calls not a Corvel database: reads
    // it as any file, after the warning, or refuses it (NotCorvelRefusal), without one.
    enum class NotCorvelInput { warned, refused };

    explicit WalkWarning(DatabaseSession& session, WalkRule rule = WalkRule::designed,
                         NotCorvelInput notCorvel = NotCorvelInput::warned)
        : m_session(session), m_check(session), m_layoutDamaged(m_check.Whole()), m_rule(rule) {
        if (notCorvel == NotCorvelInput::refused && NotCorvel()) {
            m_warned = true;  // the refusal says it
        } else if (m_layoutDamaged && rule == WalkRule::designed) {
            Warn();
        }
    }
    // The file's layout has findings (or could not be read): the check was made whole at
    // once, and a walk may fail where the layout says.
    bool LayoutDamaged() const { return m_layoutDamaged; }
    // Whether the check of the layout calls the file not a Corvel database.
    bool NotCorvel() const { return m_check.SoFar().verdict == CheckVerdict::notCorvel; }
    const DatabaseCheck& SoFar() const { return m_check.SoFar(); }
    // What says what a failure of the walk met (DatabaseFailure).
    const std::vector<CheckFinding>& Findings() const { return m_check.SoFar().findings; }
    // Checks what the walk did not reach and warns, once; not about a file that changed
    // while the walk read it, whose records may be of two files (the command says so).
    void Warn() {
        if (m_warned) return;
        m_warned = true;
        if (m_session.File().ChangedSinceOpen()) return;
        WarnIfNotSound(m_check.Finish());
    }
    // The same, once records 0 and 1 are read, for an output made by the exact rule: the
    // records it lost (RecordStatusCounts) are counted instead, if any.
    void WarnOfLoss();
    // Whether WarnOfLoss found records lost: the command's status is 1.
    bool RecordsLost() const { return m_recordsLost; }

private:
    DatabaseSession& m_session;
    CheckAlongWalk m_check;
    const bool m_layoutDamaged;
    const WalkRule m_rule;
    bool m_warned = false;
    bool m_recordsLost = false;
};
