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
            if (const auto folder = FolderRefusal(file)) check.failure = *folder;
        }
        for (const std::string& line : FormatCheck(check)) std::printf("%s\n", line.c_str());
        if (check.verdict != CheckVerdict::sound) status = 1;
    }
    if (!StandardOutputWritten("check")) status = 1;
    return status;
}

void WarnIfNotSound(const DatabaseCheck& check) {
    const std::string& path = check.path;
    if (check.findings.empty()) return;
    std::string first = check.findings.front().sentence;
    if (check.verdict == CheckVerdict::notCorvel) {
        Complain(path + ": warning: not a Corvel database: " + first);
    } else if (check.verdict == CheckVerdict::damaged) {
        if (!first.empty() && first.back() == '.') first.pop_back();
        const std::size_t more = check.findings.size() - 1;
        if (more > 0) first += ", and " + std::to_string(more) + (more == 1 ? " more finding" : " more findings");
        Complain(path + ": warning: damaged Corvel database: " + first + "; mavrix-cli check " + Quoted(path) +
                 " names every finding");
    }
}

void WalkWarning::WarnOfLoss() {
    if (m_warned) return;
    if (m_rule == WalkRule::designed) return Warn();
    const SourceCounts counts = RecordStatusCounts(m_session);
    if (!counts.Lost() || m_session.File().ChangedSinceOpen()) return Warn();
    m_warned = true;
    m_recordsLost = true;
    m_check.Finish();  // what the walk did not reach, as for any warning
    Complain(LostRecordsMessage(m_session.Path(), counts));
}
