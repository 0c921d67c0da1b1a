#include "cli/report_command.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/check_command.h"
#include "cli/messages.h"
#include "platform/terminal.h"
#include "database/load.h"

namespace {

// Refuses standard output that is the database, before the first byte goes out.
struct OutputIsTheDatabase {};

// Streams the lines to standard output as they come, in pieces of 64 KiB: nothing more
// is held. Texts from the database arrive without control bytes, and in UTF-8 on a
// terminal that shows UTF-8.
class StdoutReportList : public ReportList {
public:
    StdoutReportList(const CFile& database, const std::string& path) : m_database(database), m_path(path) {
        m_pending.reserve(kPieceSize + 4096);
    }

    void Clear() override {}
    void Append(std::string_view line) override {
        m_pending.append(line);
        if (line.empty() || line.back() != '\n') m_pending.push_back('\n');  // date lines end with their own
        if (m_pending.size() >= kPieceSize) Flush();
    }
    bool KeepsControlBytes() const override { return false; }
    bool ShowsTextsInUtf8() const override { return m_utf8; }

    // Throws OutputIsTheDatabase instead of writing the first byte into the database.
    void Flush() {
        if (!m_checked) {
            if (StandardOutputIsTheDatabase(m_database, m_path)) throw OutputIsTheDatabase{};
            m_checked = true;
        }
        std::fwrite(m_pending.data(), 1, m_pending.size(), stdout);
        m_pending.clear();
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;
    const CFile& m_database;
    const std::string& m_path;
    std::string m_pending;
    bool m_checked = false;
    const bool m_utf8 = StandardOutputIsUtf8Terminal();
};

}  // namespace

int Report(DatabaseSession& session, const std::string& path) {
    StdoutReportList report(session.File(), path);
    std::optional<WalkWarning> warning;  // the check of the open file, made along the load
    int status = 0;
    try {
        try {
            // The load, with the warning on a damaged layout before the lines go out.
            BeginReport(path, report);
            session.Open(path);
            warning.emplace(session);
            ReportOpenDatabase(session, report);
        } catch (const CException& failure) {
            report.Flush();  // the lines so far, then the reason
            std::fflush(stdout);
            const std::vector<CheckFinding> none;
            if (warning) warning->Warn();
            Complain(DatabaseFailure(path, failure, warning ? warning->Findings() : none));
            status = 1;
        }
        report.Flush();
        std::fflush(stdout);
        if (warning) warning->Warn();
    } catch (const OutputIsTheDatabase&) {
        if (warning) warning->Warn();
        Complain(ItIsTheDatabase("standard output", path));
        return 1;
    }
    if (!StandardOutputWritten("report")) status = 1;
    if (DatabaseChanged(session, path)) status = 1;
    return status;
}
