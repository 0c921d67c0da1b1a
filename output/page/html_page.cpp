// The html format: one self-contained HTML5 page (UTF-8) of the database, with an inline
// SVG chart of every track and the data table; no script, no request, nothing to fetch.
//
// Two walks: the first finds the days that the charts span, reading no value; the second
// decodes each value once, for its chart and for the table, so that what is held stays the
// size of the charts whatever the size of the database. A writer that ignores the hold may
// rewrite the file between them: the charts leave out the days and values that the first
// walk could not have seen, and the export finds the change afterwards as for every
// format (CFile::ChangedSinceOpen).
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "decode/exact_values.h"
#include "output/count_text.h"
#include "output/formatter.h"
#include "output/merge_words.h"
#include "output/page/chart_fit.h"
#include "output/page/chart_memory.h"
#include "output/page/html_text.h"
#include "output/page/page_charts.h"
#include "output/page/page_damage.h"
#include "output/page/page_period.h"
#include "output/page/page_text.h"

namespace {

// The data table of a database of more records: its first and last rows.
constexpr std::size_t kTableEnds = 500;

// The tracks that the page draws and tabulates: a page of more charts helps no reader, and
// each chart holds up to a plot's width of points, so that a small file declaring 32767
// tracks would need a gigabyte.
constexpr std::size_t kMaxTracksShown = 256;

constexpr const char* kStyle = R"(
body{font:14px/1.45 system-ui,sans-serif;color:#222;max-width:960px;margin:1.5em auto;padding:0 1em}
h1{font-size:1.6em;margin:0 0 .4em}h2{font-size:1.1em;margin:0 0 .2em}
dl.facts{display:grid;grid-template-columns:max-content 1fr;gap:.1em 1.2em;margin:0}
dt{color:#555}dd{margin:0;overflow-wrap:anywhere}
.failure{border-left:4px solid #D55E00;background:#fbeee6;padding:.5em .8em}
figure.chart{margin:1.6em 0;break-inside:avoid;page-break-inside:avoid;container-type:inline-size}
svg{display:block;width:100%}
figcaption{color:#444;font-size:.95em}
.grid{stroke:#e2e2e2;stroke-width:1}
.date-label{font-size:11px;text-anchor:middle;fill:#444}.date-label.end{text-anchor:end}.date-label.start{text-anchor:start}
.value-label{font-size:11px;text-anchor:end;fill:#444}
.note{font-size:13px;text-anchor:middle;fill:#666}
.line{fill:none;stroke:#0072B2;stroke-width:1.2}
.mark.value{fill:#0072B2}.mark.yes{fill:#0072B2}.mark.no{fill:#D55E00}
.range{fill:none;stroke:#0072B2;stroke-width:1;stroke-linecap:square}
.range.yes{stroke:#0072B2}.range.no{stroke:#D55E00}
.share rect{fill:#56B4E9}.share rect.zero{fill:#D55E00}
details{margin-top:2em}summary{cursor:pointer;font-weight:600}
.scroll{overflow-x:auto}p.legend{margin:.4em 0 0;color:#444}
table{border-collapse:collapse;font-size:12px;margin-top:.6em}
th,td{text-align:left;padding:.15em .7em;border-bottom:1px solid #eee;white-space:nowrap}
table.sources th{white-space:normal;vertical-align:bottom}
th.number,td.number{text-align:right;font-variant-numeric:tabular-nums}
section.summary{margin:1.2em 0}table.summary :is(th,td){padding:.15em .45em}
table.summary :is(th,td){white-space:normal}table.summary td:is(:nth-child(4),:nth-child(5)),table.summary td span{white-space:nowrap}
table.summary td.figures{min-width:12em}table.summary td.days{white-space:nowrap}
tr.gap td{color:#666;font-style:italic}
@media screen and (max-width:600px){
body{padding:0 .6em}
table.summary,table.summary tbody,table.summary tr,table.summary td{display:block}
table.summary thead{display:none}
table.summary tr{padding:.4em 0;border-bottom:1px solid #eee}
table.summary td{border:0;padding:0;white-space:normal}
table.summary td:first-child{font-weight:600}
table.summary td:is(:nth-child(2),:nth-child(3),:nth-child(4),:nth-child(5)){display:inline;color:#555}
table.summary td:nth-child(2):not(:empty)::after{content:", "}table.summary td:nth-child(3)::after{content:" records, "}
table.summary td:nth-child(5)::before{content:" to "}
table.summary td:empty:not(:nth-child(-n+5)){display:none}table.summary td.number{text-align:left}
table.summary td.days::before{content:"Days with a value: "}table.summary td.gap::before{content:"Longest gap: "}
}
@media screen and (max-width:600px),print{
table.summary td.before-records::before{content:"Records before: "}table.summary td.before::before{content:"Before: "}
table.summary td.change-before::before{content:"Change: "}
}
@media print{
@page{margin:12mm}
body{max-width:none;margin:0;padding:0;font-size:10pt}
figure.chart{margin:0 0 .8em}
svg{height:auto}
.date-label,.value-label,.note{font-size:15px}
.date-label{transform:translateY(8px)}
figcaption{font-size:9pt}table{font-size:8.5pt}table.summary{font-size:8pt}table.summary :is(th,td){padding:.15em .3em}
details:not([open]){display:none}
details>summary{list-style:none;cursor:auto}
.scroll{overflow:visible}
tr{break-inside:avoid}
table.summary:has(td.before){display:grid;grid-template-columns:repeat(8,auto)}
table.summary:has(td.before) :is(thead,tbody,tr){display:contents}
table.summary:has(td.before) th:nth-child(n+9){display:none}
table.summary:has(td.before) td:first-child{grid-column:1;grid-row:span 2}
table.summary:has(td.before) td:nth-child(-n+8):not(:first-child){border-bottom:0}
table.summary:has(td.before) td:nth-child(n+9){color:#555;text-align:left}table.summary:has(td.before) td:empty::before{content:none}
table.summary td.before-records{grid-column:2/6}table.summary td.before{grid-column:6}table.summary td.change-before{grid-column:7/9}
}
)";

// With --print-table: the data table printed, opened on screen or not.
constexpr const char* kPrintTableStyle =
    "@media print{details.data{display:block}details.data::details-content{content-visibility:visible;display:block}}\n";

// A header time for people: "2026-06-01 08:12 UTC", "none" for 0.
std::string PageTime(std::uint32_t palmSeconds) { return HeaderTimeText(palmSeconds); }

// The last part of a path.
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The source that ranks first: its header names the page.
const TableSource& FirstRanked(const std::vector<TableSource>& sources) {
    return *std::min_element(sources.begin(), sources.end(),
                             [](const TableSource& a, const TableSource& b) { return a.rank < b.rank; });
}

// What the words of the table of backups mean, on one line.
std::string BackupsLegend() {
    std::string legend =
        "Rank 1 is the newest backup: the latest modification, then the latest last backup, then the one given last. "
        "Of each backup's records: ";
    for (const MergeCountWords& count : kMergeCounts) {
        legend += std::string(count.words) + (&count == std::end(kMergeCounts) - 1 ? "" : ", ");
    }
    return legend + "; newer means ranked higher. A failure says why a backup could not be read whole.";
}

// Merged backups, folded, in rank order, with what became of their records in the words
// of the merge's lines (output/merge_words.h).
std::string BackupsBlock(const std::vector<TableSource>& sources) {
    std::string table = "<details class=\"sources\"><summary>The backups merged: " + std::to_string(sources.size()) +
                        "</summary>\n<p class=\"legend\">" + BackupsLegend() +
                        "</p>\n<div class=\"scroll\"><table class=\"sources\">\n<thead><tr><th>Backup</th><th>Rank</th>"
                        "<th>Modified</th><th>Last backup</th><th class=\"number\">Records</th>";
    for (const MergeCountWords& count : kMergeCounts) {
        std::string words(count.words);
        words[0] = static_cast<char>(words[0] - 'a' + 'A');
        table += "<th class=\"number\">" + words + "</th>";
    }
    table += "<th>Failure</th></tr></thead>\n<tbody>\n";
    const auto number = [](std::size_t count) { return "<td class=\"number\">" + std::to_string(count) + "</td>"; };
    std::vector<const TableSource*> byRank;
    for (const TableSource& source : sources) byRank.push_back(&source);
    std::sort(byRank.begin(), byRank.end(), [](const TableSource* a, const TableSource* b) { return a->rank < b->rank; });
    for (const TableSource* source : byRank) {
        const SourceCounts& counts = source->counts;
        table += "<tr><td>" + HtmlEscaped(ValidUtf8(source->path)) + "</td><td>" + std::to_string(source->rank) + "</td><td>" +
                 PageTime(source->header.modificationDate) + "</td><td>" + PageTime(source->header.lastBackupDate) + "</td>";
        table += number(counts.records);
        for (const MergeCountWords& count : kMergeCounts) table += number(counts.*count.count);
        table += "<td>" + HtmlEscaped(ValidUtf8(source->failure.value_or(""))) + "</td></tr>\n";
    }
    return table + "</tbody>\n</table></div></details>\n";
}

// Whether a track profile's facts of a track say anything: a starting profile's empty
// members do not.
bool SaysSomething(const TrackFacts* facts) {
    return facts != nullptr &&
           (!facts->unit.empty() || !facts->display.empty() || facts->code || facts->HasTarget() || facts->decimals);
}

class HtmlFormatter : public ExportFormatter {
public:
    HtmlFormatter(const ExportOptions& options, PieceWriter& out) : m_options(options), m_out(out), m_period(m_options) {}

    int Passes() const override { return 2; }
    void BeginPass(int pass) override {
        m_pass = pass;
        m_index = 0;
        if (pass == 1) {
            m_bars = m_days.Bars();
            m_columns = m_days.Columns();
            m_period.Find(m_days);
            // No track has values on more days than the records or the range has.
            const std::size_t days = m_days.any ? std::min<std::size_t>(m_records, m_days.last - m_days.first + 1) : 0;
            std::size_t room = 0;
            for (TrackChart& chart : m_charts) chart.ExpectDays(days), room += chart.ExpectedBytes();
            m_chartMemory.Expect(room);
            // Room for the rows at once, some 24 bytes a cell.
            const std::size_t rowSize = 40 + 24 * m_tracks.size();
            m_firstRows.reserve(std::min(m_records, kTableEnds) * rowSize);
            if (TableCut()) m_lastRows.reserve(kTableEnds * rowSize);
        }
    }
    void OnDeleted() override {
        if (m_pass == 0) ++m_deleted;
    }

    // Where the rows of the first walk begin: the columns, as many as the page shows. The
    // second walk draws them.
    void OnTable(const Table& table) override {
        if (m_pass != 0) {  // the table made again: a rewrite may have moved or changed the lists
            for (std::size_t index = 0; index < m_charts.size() && index < table.columns.size(); ++index) {
                m_charts[index].FindChoiceSlots(table.columns[index]);
            }
            m_period.FindChoiceSlots(table);
            return;
        }
        m_sources = table.sources;
        m_merged = table.merged;
        m_allTracks = table.columns.size();
        const std::size_t shown = std::min(m_allTracks, kMaxTracksShown);
        // A profile that says nothing of any track leaves the page as it is without one.
        const bool profiled = std::any_of(table.columns.begin(), table.columns.end(),
                                          [](const TableColumn& column) { return SaysSomething(column.facts); });
        for (std::size_t index = 0; index < shown; ++index) {
            const TableColumn& column = table.columns[index];
            m_tracks.push_back({column.key, column.type});
            m_charts.emplace_back(column, profiled, &m_chartMemory);
            m_period.AddTrack(column, profiled);
        }
        m_needBars = std::any_of(m_charts.begin(), m_charts.end(), [](const TrackChart& chart) { return chart.NeedsBars(); });
    }

    // The first walk reads the days alone; the second decodes each value once, for its
    // chart and for the table's row where the table shows the record.
    void OnRow(const TableRow& record) override {
        const std::uint32_t day = record.DayNumber();
        const bool dated = HasCalendarDate(day);
        if (m_pass == 0) {
            ++m_records;
            m_cutRows = m_cutRows || record.Cut();
            if (dated) m_days.Add(day);
            else ++m_undated;
            return;
        }
        const bool drawn = dated && m_days.Holds(day);  // a day that the first walk did not see is left out
        const bool tabled = !TableCut() || m_index < kTableEnds || m_index >= m_records - kTableEnds;
        if (drawn || tabled) {
            const DayPlace place{drawn ? m_columns.Of(day) : 0, drawn && m_needBars ? m_bars.Of(day) : -1};
            std::string& rows = TableCut() && m_index >= kTableEnds ? m_lastRows : m_firstRows;
            if (tabled) {
                rows += record.Cut() ? "<tr class=\"cut\"><td>" : "<tr><td>";
                char date[16];
                const char* const end = WriteCalendarDate(date, day);  // none past the year 9999
                rows.append(static_cast<const char*>(date), end != nullptr ? end : date);
                rows += "</td>";
            }
            for (std::size_t index = 0; index < Shown(record); ++index) {
                const FieldValue value = record.Value(index);
                TrackChart& chart = m_charts[index];
                if (drawn) {
                    const double placed = ChartValue(value, chart.Choices());
                    if (!std::isnan(placed)) chart.Add(day, place, placed, m_days);
                }
                if (tabled) AppendCell(rows, value);
            }
            if (tabled) rows += "</tr>\n";
        }
        ++m_index;
    }

    // The period before is read in the second walk, once the first found the period's days.
    bool WantsRowsBefore() const override { return true; }
    void OnRowBefore(const TableRow& record) override {
        if (m_pass == 1) m_period.AddBefore(record, Shown(record));
    }

    void OnEnd(const CException* failure) override {
        if (m_pass + 1 < Passes()) return;  // the page is written after the last walk
        for (TrackChart& chart : m_charts) chart.EndValues(m_period.Days());
        double labelRoom = 0;
        for (const TrackChart& chart : m_charts) labelRoom = std::max(labelRoom, chart.LabelRoom());
        WriteHead(failure, labelRoom);
        WriteSummary();
        PageText page(m_out);
        for (std::size_t index = 0; index < m_charts.size(); ++index) {
            m_charts[index].WriteFigure(page, static_cast<int>(index), m_days, labelRoom);
        }
        if (m_merged) m_out.Append(BackupsBlock(m_sources));
        WriteTable();
        m_out.Append("</main>\n</body>\n</html>\n");
    }

private:
    // The values of a record that the page shows.
    std::size_t Shown(const TableRow& record) const { return std::min(record.ValueCount(), m_tracks.size()); }

    // A database of more records than the table shows has more than the plot has pixels.
    bool TableCut() const { return m_records > 2 * kTableEnds; }

    // A cell of the table: the value of the csv format, but yes/no as the charts name it,
    // and numbers marked for the page to align them to the right.
    static void AppendCell(std::string& row, const FieldValue& value) {
        const auto exactCell = [&row, &value](std::string_view start) {
            char text[kMaxExactValueSize];
            const ExactText exact = WriteExactValue(text, value);
            char escaped[kMaxExactValueSize * kMostEscapedPerByte];
            row += start;
            row.append(escaped, WriteHtmlEscaped(escaped, std::string_view(text, static_cast<std::size_t>(exact.end - text))));
            row += "</td>";
        };
        constexpr std::string_view number = "<td class=\"number\">";
        constexpr std::string_view other = "<td>";
        std::visit(Overloaded{
                       [&](IntegerValue) { exactCell(number); },
                       [&](RealValue) { exactCell(number); },
                       [&](YesNoValue yesNo) { row += yesNo.yes ? "<td>Yes</td>" : "<td>No</td>"; },
                       [&](TimeOfDayValue) { exactCell(other); },
                       [&](const ChoiceValue&) { exactCell(other); },
                       [&](UnknownTypeValue) { exactCell(other); },
                       [&](LostValue) { row += "<td class=\"lost\"></td>"; },
                   },
                   value);
    }

    // The page's heading: --title, or the database's name, of a merge with its history.
    std::string Heading(const PdbHeader& header) const {
        if (!m_options.title.empty()) return HtmlEscaped(ValidUtf8(m_options.title));
        const std::string name = HtmlEscaped(Utf8(header.name));
        return m_merged ? name + ": history of " + std::to_string(m_sources.size()) + " backups" : name;
    }

    void WriteHead(const CException* failure, double labelRoom) {
        const bool merged = m_merged;
        const std::string damage = DamageBlock(m_sources, merged, m_records, HasPeriod(m_options));
        const char* const damageStyle = damage.empty() && !m_cutRows ? "" : kDamageStyle;
        const PdbHeader header = m_sources.empty() ? PdbHeader{} : FirstRanked(m_sources).header;
        const std::string heading = Heading(header);
        const std::string title = m_options.title.empty() ? heading + " \xE2\x80\x93 Corvel database" : heading;
        std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
                           title + "</title>\n<style>" + kStyle + NarrowChartStyle(TrackChart::DrawingWidth(labelRoom)) +
                           (m_options.printTable ? kPrintTableStyle : "") + damageStyle + "</style>\n</head>\n<body>\n<header>\n<h1>" +
                           heading + "</h1>\n<dl class=\"facts\">\n";
        const auto fact = [&page](const char* term, const std::string& text) {
            page += "<dt>" + std::string(term) + "</dt><dd>" + text + "</dd>\n";
        };
        if (merged) {
            fact("Backups", std::to_string(m_sources.size()) + " merged into one timeline");
        } else {
            fact("File", HtmlEscaped(ValidUtf8(FileName(m_sources.empty() ? std::string() : m_sources.front().path))));
        }
        if (HasPeriod(m_options)) fact("Period", PeriodText());  // the records and dates below are the period's
        if (merged) {
            fact("Records", std::to_string(m_records) + (m_records == 1 ? " data record" : " data records"));
        } else {
            fact("Records", std::to_string(m_records) + (m_records == 1 ? " data record, " : " data records, ") +
                                std::to_string(m_deleted) + " deleted on the handheld");
        }
        fact("First record", m_days.any ? CalendarDate(m_days.first) : "none");
        fact("Last record", m_days.any ? CalendarDate(m_days.last) : "none");
        if (!merged) {
            fact("Created", PageTime(header.creationDate));
            fact("Modified", PageTime(header.modificationDate));
            fact("Last backup", PageTime(header.lastBackupDate));
        }
        page += "</dl>\n";
        if (failure != nullptr) {
            page += "<p class=\"failure\">Reading the database failed: " + HtmlEscaped(ValidUtf8(failure->GetErrorMessage())) +
                    " The page shows the records before the failure.</p>\n";
        }
        page += "</header>\n<main>\n" + damage;
        if (m_charts.empty()) page += "<p>The database defines no tracks.</p>\n";
        if (m_allTracks > m_tracks.size()) {
            page += "<p class=\"note\">The database defines " + std::to_string(m_allTracks) + " tracks; the page shows the first " +
                    std::to_string(m_tracks.size()) + ". The csv and json formats hold them all.</p>\n";
        }
        m_out.Append(page);
    }

    // "2026-06-01 to 2026-06-30", "from 2026-06-01", "to 2026-06-30".
    std::string PeriodText() const {
        const std::string from = m_options.fromDay ? DateOfDayNumber(*m_options.fromDay) : "";
        const std::string to = m_options.toDay ? DateOfDayNumber(*m_options.toDay) : "";
        return from.empty() ? "to " + to : to.empty() ? "from " + from : from + " to " + to;
    }

    // A row per track shown, before the charts.
    void WriteSummary() {
        if (m_charts.empty()) return;
        std::string summary = "<section class=\"summary\" id=\"summary\"><h2>Summary</h2>\n";
        if (HasPeriod(m_options)) {
            const std::string before = m_period.BeforeText();
            summary += "<p class=\"period\">Of the data records dated " + PeriodText() + "." + (before.empty() ? "" : " " + before) +
                       "</p>\n";
        }
        if (m_undated != 0) {
            summary += "<p class=\"undated\">The summary and the charts leave out " + RecordsText(m_undated) + " without a calendar date (past the year 9999).</p>\n";
        }
        summary += "<table class=\"summary\"><thead><tr><th>Track</th><th>Type</th><th class=\"number\">Records</th>"
                   "<th>First date</th><th>Last date</th><th>Figures</th><th>Days</th><th>Longest gap</th>" +
                   std::string(m_period.Compares() ? "<th class=\"number\">Records before</th><th>Before</th><th>Change</th>" : "") +
                   "</tr></thead>\n<tbody>\n";
        for (std::size_t index = 0; index < m_charts.size(); ++index) summary += m_charts[index].SummaryRow(m_period.Before(index));
        m_out.Append(summary + "</tbody></table></section>\n");
    }

    void WriteTable() {
        std::string table = "<details class=\"data\"><summary>Data table: " + RecordsText(m_records) + "</summary>\n";
        const bool cut = TableCut();
        const std::size_t left = cut ? m_records - 2 * kTableEnds : 0;
        if (cut) {
            table += "<p>The table holds the first " + std::to_string(kTableEnds) + " and the last " +
                     std::to_string(kTableEnds) + " records; " + std::to_string(left) +
                     " are left out. <code>mavrix-cli export --format=csv</code> writes them all.</p>\n";
        }
        table += "<div class=\"scroll\"><table><thead><tr><th>date</th>";
        for (const ShownColumn& track : m_tracks) {
            const ChartKind kind = TypeRow(track.type).chart;
            table += (kind == ChartKind::number ? "<th class=\"number\">" : "<th>") + HtmlEscaped(track.key) + "</th>";
        }
        table += "</tr></thead>\n<tbody>\n";
        m_out.Append(table);
        m_out.Append(m_firstRows);
        if (cut) {
            m_out.Append("<tr class=\"gap\"><td colspan=\"" + std::to_string(m_tracks.size() + 1) + "\">" +
                         std::to_string(left) + " records left out</td></tr>\n");
        }
        m_out.Append(m_lastRows);
        m_out.Append("</tbody></table></div></details>\n");
    }

    // A column that the page shows, as its table heads it.
    struct ShownColumn {
        std::string key;
        TrackType type;
    };

    const ExportOptions m_options;
    PieceWriter& m_out;
    int m_pass = 0;
    std::vector<TableSource> m_sources;  // as the first walk's table has them
    bool m_merged = false;
    std::vector<ShownColumn> m_tracks;  // those shown
    std::size_t m_allTracks = 0;       // the tracks in force
    ChartMemory m_chartMemory;  // of m_charts' series: declared before them, it outlives them
    std::vector<TrackChart> m_charts;
    PagePeriod m_period;  // of m_options: the period's days, and the period before
    bool m_needBars = false;  // some chart counts by MonthBars
    DayRange m_days;
    MonthBars m_bars;  // of m_days, once the first walk found them
    DayColumns m_columns{0, 0, 0};  // the same
    std::size_t m_records = 0;  // data records, as the first walk counted them
    std::size_t m_deleted = 0;
    std::size_t m_undated = 0;  // data records without a calendar date, which no chart or figure holds
    bool m_cutRows = false;  // some row lost fields: the page needs the style of its mark
    std::size_t m_index = 0;    // of the data record in the walk
    std::string m_firstRows;
    std::string m_lastRows;  // of a cut table
};

}  // namespace

std::unique_ptr<ExportFormatter> MakeHtmlFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<HtmlFormatter>(options, out);
}
