/*
 * Prints the check of each file, where any verdict but sound makes the exit status 1, and words
 * the warnings for a database that is not sound.
 */
#include "cli/check_command.h"

#include <cstdio>

#include "output/check_text.h"
#include "cli/damage_messages.h"
#include "cli/messages.h"
#include "database/check.h"

int RunCheck(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        DatabaseCheck check = CheckDatabase(file);
        if (check.verdict == CheckVerdict::unreadable) {
            // Must precede FormatCheck, which gets the replaced failure text.
            if (const auto folder = FolderRefusal(file)) check.failure = *folder;
        }
        for (const std::string& line : FormatCheck(check)) std::printf("%s\n", line.c_str());
        if (check.verdict != CheckVerdict::sound) status = 1;
    }
    // Results that could not be written count as a failure, even if every file is sound.
    if (!StandardOutputWritten("check")) status = 1;
    return status;
}

void WarnIfNotSound(const DatabaseCheck& check) {
    if (const auto warning = NotSoundWarning(check)) Complain(*warning);
}

void WalkWarning::WarnOfLoss() {
    if (m_warned) return;
    if (m_rule == WalkRule::designed) return Warn();
    const SourceCounts counts = RecordStatusCounts(m_session);
    // The message about lost records needs both a loss and a file unchanged since it was opened;
    // otherwise the general warning is given.
    if (!counts.Lost() || m_session.File().ChangedSinceOpen()) return Warn();
    m_warned = true;
    m_recordsLost = true;
    m_check.Finish();  // what the walk did not reach, as for any warning
    Complain(LostRecordsMessage(m_session.Path(), counts));
}
