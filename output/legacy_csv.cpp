// The legacy CSV, the export's default format: the header line and one line per live
// data record.
//
//   Date, <track 1>, <track 2>, ...          at record 1 (an empty line with no tracks)
//   MM/DD/YYYY , <value 1>, <value 2>, ...   one per live data record
//
// Every line ends with CR LF on every platform; texts are single-byte, as stored, with no
// byte order mark. A text holding a comma, a double quote, a CR or an LF is written
// between double quotes with each double quote doubled, and the blank before it goes
// inside the quotes (`," a,b"`): the field is then the text with one leading blank, as
// every other field is, and strict and lenient readers alike keep every column in place.
// Every other text is written as it is.
//
// The lines follow the database's own records, not its table: the header line is written
// where record 1 is read, and not at all without it, as the Windows program did.
#include <algorithm>
#include <string_view>

#include "decode/field_text.h"
#include "decode/text_writing.h"
#include "database/record_walk.h"
#include "output/csv_quoting.h"
#include "output/formatter.h"

namespace {

// Whether a reader would take `text` for more than one field or more than one line.
bool NeedsQuotes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// The longest field as written: its blank and a 16-character text of double quotes, each
// doubled, between double quotes.
constexpr std::size_t kMaxCsvFieldSize = 2 + 1 + 2 * kMaxFieldTextSize;

// Quotes the field from `start` to `end` (its leading blank and its text) when it needs
// quotes. Returns the new end; `start` needs kMaxCsvFieldSize of room.
char* QuoteIfNeeded(char* start, char* end) {
    if (!NeedsQuotes(std::string_view(start, static_cast<std::size_t>(end - start)))) return end;
    return QuoteField(start, end);
}

// Room for a line of `fields` fields: "Date" or a date and a blank, then a comma and the
// longest field of each, then CR LF.
std::size_t LineRoom(std::size_t fields) { return 16 + fields * (1 + kMaxCsvFieldSize) + 2; }

// Builds each line in place, in the writer's room for its longest form.
class LegacyCsvLines : public RecordVisitor {
public:
    explicit LegacyCsvLines(PieceWriter& out) : m_out(out) {}

    // The header line, where record 1 replaced the definitions in force.
    void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        const std::int32_t tracks = TracksInForce(summary, definitions);
        char* at = m_out.Room(LineRoom(static_cast<std::size_t>(tracks)));
        for (std::int32_t index = 0; index < tracks; ++index) {
            at = WriteText(at, index == 0 ? "Date," : ",");
            char* const field = at;
            *at++ = ' ';
            const TrackDefinition track = definitions.Track(index);
            at = QuoteIfNeeded(field, WriteText(at, SlotText(track.name)));
        }
        EndLine(at);
    }

    void OnDataBegins(const CorvelSummary&, const CorvelDefinitions& definitions) override {
        m_quoteChoices = definitions.AnyChoiceText(NeedsQuotes);
    }

    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override {
        char* at = WriteText(m_out.Room(LineRoom(record.ValueCount())), m_dates.Text(record.DayNumber()));
        *at++ = ' ';
        for (std::size_t index = 0; index < record.ValueCount(); ++index) {
            const FieldValue value = record.Value(index);
            *at++ = ',';
            char* const field = at;
            *at++ = ' ';
            at = WriteValueText(at, value);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (m_quoteChoices && std::holds_alternative<ChoiceValue>(value)) at = QuoteIfNeeded(field, at);
        }
        EndLine(at);
    }

private:
    void EndLine(char* at) {
        *at++ = '\r';
        *at++ = '\n';
        m_out.Commit(at);
    }

    PieceWriter& m_out;
    RecordDateText m_dates;
    bool m_quoteChoices = false;  // some choice text in force needs quotes
};

class LegacyCsvFormatter : public ExportFormatter {
public:
    explicit LegacyCsvFormatter(PieceWriter& out) : m_lines(out) {}
    RecordVisitor* RecordWalker() override { return &m_lines; }

private:
    LegacyCsvLines m_lines;
};

}  // namespace

std::unique_ptr<ExportFormatter> MakeLegacyCsvFormatter(const ExportOptions&, PieceWriter& out) {
    return std::make_unique<LegacyCsvFormatter>(out);
}
