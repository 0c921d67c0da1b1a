#include "output/merge_report.h"

#include <algorithm>
#include <string>
#include <vector>

#include "database/record_walk.h"
#include "decode/field_text.h"
#include "decode/terminal_text.h"
#include "platform/local_time.h"

namespace {

// The name of `path` after its folder, either slash ending one.
std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The record lines, kept until the walk has counted the history's extent.
class HistoryLines : public TableVisitor {
public:
    explicit HistoryLines(bool keepsControlBytes) : m_keepsControlBytes(keepsControlBytes) {}

    void OnTable(const Table& table) override {
        for (const TableSource& source : table.sources) m_names.push_back(FileNameOf(source.path));
    }

    void OnRow(const TableRow& row) override {
        if (lines.empty() || row.DayNumber() < firstDay) firstDay = row.DayNumber();
        if (lines.empty() || row.DayNumber() > lastDay) lastDay = row.DayNumber();
        std::string line(dates.Text(row.DayNumber()));
        char text[kMaxFieldTextSize];
        for (std::size_t index = 0; index < row.ValueCount(); ++index) {
            char* const end = WriteValueText(text, row.Value(index));
            // Only a choice text comes from the database; a list that keeps no control
            // bytes gets '?' for them, as in the report of one database.
            if (!m_keepsControlBytes) std::replace_if(text, end, IsControlByteOfAReportLine, '?');
            line.append(" ").append(text, end);
        }
        line.append("\t").append(m_names[row.Source()]);
        lines.push_back(std::move(line));
    }

    std::vector<std::string> lines;
    std::uint32_t firstDay = 0;
    std::uint32_t lastDay = 0;
    RecordDateText dates;

private:
    const bool m_keepsControlBytes;
    std::vector<std::string> m_names;  // of each source's file
};

}  // namespace

void ReportMerge(const CheckedMerge& merge, ReportList& report) {
    report.Clear();
    const Timeline& history = merge.History();
    for (const std::string& line : merge.Lines()) report.Append(line);
    HistoryLines records(report.KeepsControlBytes());
    PrepareLocalTime();  // the dates of the list, in the zone as it is now; the merge read none
    history.Walk(records);
    if (records.lines.empty()) {
        report.Append("The history holds no records");
        return;
    }
    const std::string first(records.dates.Text(records.firstDay));
    const std::string last(records.dates.Text(records.lastDay));
    report.Append("The history holds " + std::to_string(records.lines.size()) + " records from " + first + " to " +
                  last);
    for (const std::string& line : records.lines) report.Append(line);
}
