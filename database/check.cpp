// The entry points of the check, and its count of the legacy report.
#include "database/check.h"

#include <algorithm>
#include <optional>

#include "database/checker.h"
#include "database/load.h"
#include "decode/field_text.h"
#include "decode/terminal_text.h"

namespace {

// Counts the report's lines as the load appends them, and their bytes as mavrix-cli
// writes them.
class CountingReportList : public ReportList {
public:
    void Clear() override {
        lines = 0;
        bytes = 0;
    }
    void Append(std::string_view line) override {
        ++lines;
        bytes += line.size() + (line.empty() || line.back() != '\n' ? 1 : 0);  // date lines end with their own
    }

    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
};

// The report that the load makes of the session's file, counted: exactly when its fields
// fit the budget (the report is made over the open file, by a walk of its own), else line
// by line from the layout with each line at its longest.
// Whether the report is counted exactly: its data records hold no more fields than the
// check's budget.
bool CountedExactly(const DatabaseSession& session, const DatabaseCheck& check) {
    const std::vector<PdbRecordEntry>& entries = session.Records();
    std::uint64_t records = 0;  // the live data records
    for (std::size_t index = 2; index < entries.size(); ++index) records += IsDeleted(entries[index]) ? 0 : 1;
    return records * static_cast<std::uint64_t>(check.definitions.tracksInForce) <= kCheckFieldBudget;
}

LegacyReportSize CountLegacyReport(DatabaseSession& session, const DatabaseCheck& check) {
    LegacyReportSize size;
    const auto tracks = static_cast<std::uint64_t>(check.definitions.tracksInForce);
    if (CountedExactly(session, check)) {
        CountingReportList report;
        try {
            BeginReport(session.Path(), report);
            ReportOpenDatabase(session, report);
        } catch (const CException& failure) {
            size.failure = failure.GetErrorMessage();
        }
        size.lines = report.lines;
        size.bytes = report.bytes;
        size.exact = true;
        return size;
    }

    const std::uint64_t longestDataLine = LongestReportDataLine(tracks);
    size.lines = kReportHeadLines;
    size.bytes = kReportHeadLines * kLongestReportFixedLine + WithControlsEscaped(check.path).size();  // as the Loading line shows it
    const std::vector<PdbRecordEntry>& entries = session.Records();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const PdbRecordEntry& entry = entries[index];
        if (entry.offset >= kFirstUnreachableOffset) {
            size.failure = CFileException(CFileException::badSeek).GetErrorMessage();
            break;
        }
        if (IsDeleted(entry) || index == 0) {
            const std::uint64_t lines = IsDeleted(entry) ? kReportDeletedLines : kReportSummaryLines;
            size.lines += lines;
            size.bytes += lines * kLongestReportFixedLine;
        } else if (index == 1) {
            if (check.definitions.blockSize < 0) {
                size.failure = CMemoryException().GetErrorMessage();
                break;
            }
        } else {
            size.lines += kReportDataLines;
            size.bytes += kReportDataLines * longestDataLine;
        }
    }
    return size;
}

}  // namespace

DatabaseCheck CheckDatabase(const std::string& path) {
    DatabaseSession session;  // one open for the check and the count of the report
    try {
        session.Open(path);
    } catch (const CException& failure) {
        DatabaseCheck check;
        check.path = path;
        check.failure = failure.GetErrorMessage();
        return check;
    }
    CheckAlongWalk along(session);
    if (along.Whole()) {  // a damaged layout: the report is counted by a walk of its own
        DatabaseCheck check = along.SoFar();
        if (check.verdict == CheckVerdict::sound || check.verdict == CheckVerdict::damaged) {
            check.legacyReport = CountLegacyReport(session, check);
        }
        return check;
    }
    // A sound layout: the walk that counts the report also hands the data records to the
    // check.
    std::optional<LegacyReportSize> size;
    if (CountedExactly(session, along.SoFar())) size = CountLegacyReport(session, along.SoFar());
    DatabaseCheck check = along.Finish();
    if (check.verdict == CheckVerdict::sound || check.verdict == CheckVerdict::damaged) {
        check.legacyReport = size ? *size : CountLegacyReport(session, check);
    }
    return check;
}

namespace {

void SetVerdict(DatabaseCheck& check) {
    const bool notCorvel = std::any_of(check.findings.begin(), check.findings.end(),
                                       [](const CheckFinding& finding) { return finding.notCorvel; });
    if (notCorvel) {
        check.verdict = CheckVerdict::notCorvel;
    } else {
        check.verdict = check.findings.empty() ? CheckVerdict::sound : CheckVerdict::damaged;
    }
}

}  // namespace

DatabaseCheck CheckFindings(DatabaseSession& session) {
    DatabaseCheck check;
    check.path = session.Path();
    session.HoldRecords();  // the command's walk reads them again, from memory
    try {
        CollectFindings(session, check);
    } catch (const CException& failure) {  // a read that the system refused
        check.failure = failure.GetErrorMessage();
        return check;
    }
    SetVerdict(check);
    return check;
}

CheckAlongWalk::CheckAlongWalk(DatabaseSession& session) : m_session(session) {
    m_check.path = session.Path();
    try {
        m_checker = std::make_unique<Checker>(session, m_check);
        if (m_check.findings.empty()) {
            session.Watch(m_checker.get());
            return;
        }
        session.HoldRecords();  // checked whole now: the command's walk reads them again, from memory
        m_checker->Finish();
    } catch (const CException& failure) {  // a read that the system refused
        m_check.failure = failure.GetErrorMessage();
        m_checker.reset();
        return;
    }
    m_checker.reset();
    SetVerdict(m_check);
}

CheckAlongWalk::~CheckAlongWalk() {
    if (m_checker) m_session.Watch(nullptr);
}

const DatabaseCheck& CheckAlongWalk::Finish() {
    if (!m_checker) return m_check;
    m_session.Watch(nullptr);
    try {
        m_checker->Finish();
        SetVerdict(m_check);
    } catch (const CException& failure) {
        m_check.failure = failure.GetErrorMessage();
    }
    m_checker.reset();
    return m_check;
}

std::string ShownStoredText(std::string_view bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            text.push_back(c);
        } else {
            AppendEscapedByte(text, byte);
        }
    }
    return text + "\"";
}

std::string_view VerdictName(CheckVerdict verdict) {
    switch (verdict) {
        case CheckVerdict::sound: return "sound";
        case CheckVerdict::damaged: return "damaged";
        case CheckVerdict::notCorvel: return "notCorvel";
        case CheckVerdict::unreadable: break;
    }
    return "unreadable";
}
