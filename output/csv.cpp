// The csv format (RFC 4180): a header line "date" and the track keys, then one line per
// data record with the date and each value, every line ended by CR LF, in UTF-8. A field
// holding the delimiter, a double quote, a CR or an LF, or beginning or ending with a
// blank, is put between double quotes with each inner double quote doubled: the dates and
// the header word "date" too, so that any delimiter keeps every column in place. A table
// of merged backups adds a column "source": the path of the record's backup. The option
// `status` adds a last column "status": empty for a whole record, "cut" for a record some
// of whose fields were lost (their fields are empty, as they are without the option).
// The option `units` names the unit of each track that the track profile gives one in its
// header: "Weight [kg]" (TrackFacts::UnitShown).
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "database/track_profile.h"
#include "output/csv_quoting.h"
#include "decode/exact_values.h"
#include "output/formatter.h"

namespace {

// The longest field as written: a value of double quotes only, each doubled, between
// double quotes.
constexpr std::size_t kMaxFieldSize = 2 + 2 * kMaxExactValueSize;

class CsvFormatter : public ExportFormatter {
public:
    CsvFormatter(const ExportOptions& options, PieceWriter& out) : m_options(options), m_out(out) {
        m_special.fill(false);
        for (const char c : {options.delimiter, '"', '\r', '\n'}) m_special[static_cast<unsigned char>(c)] = true;
        // Numbers, times and true/false need a look only when the delimiter can be one of
        // their characters.
        m_checkEveryValue = std::string_view("0123456789+-.:eEtrufals").find(options.delimiter) != std::string_view::npos;
        // Dates (YYYY-MM-DD) likewise.
        m_checkDates = std::string_view("0123456789-").find(options.delimiter) != std::string_view::npos;
        if (options.status) m_cutField = QuotedIfNeeded("cut");
    }

    void Begin() override {
        if (m_options.byteOrderMark) m_out.Append("\xEF\xBB\xBF");
    }
    // Where the rows begin: the header line.
    void OnTable(const Table& table) override {
        if (table.merged) {
            for (const TableSource& source : table.sources) {
                m_sources.push_back(QuotedIfNeeded(ValidUtf8(source.path)));
                m_sourceRoom = std::max(m_sourceRoom, 1 + m_sources.back().size());
            }
        }
        if (m_options.header) WriteHeader(table);
        // Most databases hold no choice text that needs quotes: their values then get no
        // look at all.
        m_quoteChoices = table.AnyValueText([this](std::string_view text) { return NeedsQuotes(text.data(), text.data() + text.size()); });
    }

    void OnRow(const TableRow& record) override {
        char* const line =
            m_out.Room(16 + record.ValueCount() * (1 + kMaxFieldSize) + m_sourceRoom + 1 + m_cutField.size() + 2);
        char* at = line;
        if (const auto date = m_dates.Text(record.DayNumber())) {
            char* const field = at;
            at = std::copy(date->begin(), date->end(), field);
            if (m_checkDates) at = QuoteIfNeeded(field, at);
        }
        for (std::size_t index = 0; index < record.ValueCount(); ++index) {
            *at++ = m_options.delimiter;
            const ExactText text = WriteExactValue(at, record.Value(index));
            const bool look = m_checkEveryValue || (m_quoteChoices && text.kind == ExactKind::text);
            at = look ? QuoteIfNeeded(at, text.end) : text.end;
        }
        if (record.Source() < m_sources.size()) {
            *at++ = m_options.delimiter;
            at = std::copy(m_sources[record.Source()].begin(), m_sources[record.Source()].end(), at);
        }
        if (m_options.status) {
            *at++ = m_options.delimiter;
            if (record.Cut()) at = std::copy(m_cutField.begin(), m_cutField.end(), at);
        }
        // A line with no field text would be an empty line, which RFC 4180 readers drop:
        // the row's one empty field is written quoted.
        if (at == line) at = std::copy_n("\"\"", 2, at);
        EndLine(at);
    }

private:
    void WriteHeader(const Table& table) {
        const bool sourceColumn = table.merged;
        std::size_t room = 2 + 2 * 4 + 2 + (sourceColumn ? 1 + 2 + 2 * 6 : 0) + (m_options.status ? 1 + 2 + 2 * 6 : 0);
        std::vector<std::string> headings;
        headings.reserve(table.columns.size());
        for (const TableColumn& column : table.columns) {
            headings.push_back(Heading(column));
            room += 1 + 2 + 2 * headings.back().size();
        }
        char* const first = m_out.Room(room);
        char* at = QuoteIfNeeded(first, std::copy_n("date", 4, first));
        for (const std::string& heading : headings) {
            *at++ = m_options.delimiter;
            char* const field = at;
            at = QuoteIfNeeded(field, std::copy(heading.begin(), heading.end(), field));
        }
        if (sourceColumn) {
            *at++ = m_options.delimiter;
            char* const field = at;
            at = QuoteIfNeeded(field, std::copy_n("source", 6, field));
        }
        if (m_options.status) {
            *at++ = m_options.delimiter;
            char* const field = at;
            at = QuoteIfNeeded(field, std::copy_n("status", 6, field));
        }
        EndLine(at);
    }

    // A column's header: its key, with the unit that the track profile gives it where
    // `units` asks for it.
    std::string Heading(const TableColumn& column) const {
        if (!m_options.units || column.facts == nullptr || column.facts->UnitShown().empty()) return column.key;
        return column.key + " [" + column.facts->UnitShown() + "]";
    }

    // Quotes the field from `start` to `end` when it needs quotes; returns its new end.
    // Room for the quoted form lies after `start`.
    char* QuoteIfNeeded(char* start, char* end) const { return NeedsQuotes(start, end) ? QuoteField(start, end) : end; }

    std::string QuotedIfNeeded(std::string text) const {
        const std::size_t size = text.size();
        text.resize(2 + 2 * size);
        text.resize(static_cast<std::size_t>(QuoteIfNeeded(text.data(), text.data() + size) - text.data()));
        return text;
    }

    static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

    bool NeedsQuotes(const char* start, const char* end) const {
        if (start == end) return false;
        if (IsBlank(*start) || IsBlank(end[-1])) return true;
        return std::any_of(start, end, [this](char c) { return m_special[static_cast<unsigned char>(c)]; });
    }

    void EndLine(char* at) {
        *at++ = '\r';
        *at++ = '\n';
        m_out.Commit(at);
    }

    const ExportOptions m_options;
    PieceWriter& m_out;
    CalendarDateText m_dates;
    std::array<bool, 256> m_special;
    bool m_checkEveryValue = false;
    bool m_checkDates = false;
    bool m_quoteChoices = false;  // some choice text in force needs quotes
    std::vector<std::string> m_sources;  // the source fields of a table of merged backups, by source
    std::size_t m_sourceRoom = 0;
    std::string m_cutField;  // "cut" as the status column writes it, quoted where the delimiter needs it
};

}  // namespace

std::unique_ptr<ExportFormatter> MakeCsvFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<CsvFormatter>(options, out);
}
