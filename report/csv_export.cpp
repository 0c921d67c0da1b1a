#include "report/csv_export.h"

#include <memory>
#include <new>
#include <string_view>

#include "report/record_walk.h"

namespace {

// Ends the walk at the first write that the stream refuses.
struct WriteFailure {};

// Whether a reader would take `text` for more than one field or more than one line.
bool NeedsQuotes(std::string_view text) {
    for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

// Quotes the text from `from` to the end of `line` where it needs quotes.
void QuoteTextFrom(std::string& line, std::size_t from) {
    if (!NeedsQuotes(std::string_view(line).substr(from))) return;
    std::string quoted = "\"";
    for (std::size_t at = from; at < line.size(); ++at) {
        if (line[at] == '"') quoted.push_back('"');
        quoted.push_back(line[at]);
    }
    quoted.push_back('"');
    line.replace(from, std::string::npos, quoted);
}

void AppendText(std::string& line, std::string_view text) {
    const std::size_t from = line.size();
    line.append(text);
    QuoteTextFrom(line, from);
}

bool IsChoice(const TrackDefinition& track) { return track.typeCode == 4 || track.typeCode == 5; }

// The niner lists that hold a choice text needing quotes, found once per definitions
// rather than looked for in every field.
class ListsNeedingQuotes {
public:
    explicit ListsNeedingQuotes(const CorvelDefinitions& definitions) { Reset(definitions); }

    void Reset(const CorvelDefinitions& definitions) {
        m_lists.assign(static_cast<std::size_t>(definitions.ninerCount), false);
        for (std::int32_t list = 0; list < definitions.ninerCount; ++list) {
            for (std::int32_t choice = 0; choice < kChoiceCount; ++choice) {
                if (NeedsQuotes(definitions.ChoiceText(list, choice))) m_lists[list] = true;
            }
        }
    }

    // A list that the definitions do not hold gives empty texts only.
    bool Contains(std::uint8_t list) const { return list < m_lists.size() && m_lists[list]; }

private:
    std::vector<bool> m_lists;
};

// Builds the lines into one text and hands it to the stream in large pieces: one write
// call per line costs more than making the line.
class CsvVisitor : public RecordVisitor {
public:
    // The definitions in force may come from an earlier walk, when this one has no live record 1.
    explicit CsvVisitor(std::FILE* out) : m_out(out), m_quotedLists(CurrentDefinitions) {
        m_text.reserve(kPieceSize + 4096);
    }

    void OnDeleted() override {}
    void OnSummary(const CorvelSummary&) override { m_fields.Invalidate(); }

    void OnDefinitions(const CorvelDefinitions& definitions) override {
        m_fields.Invalidate();
        m_quotedLists.Reset(definitions);
        const std::int32_t tracks = TracksInForce(CurrentSummary, definitions);
        for (std::int32_t index = 0; index < tracks; ++index) {
            m_text.append(index == 0 ? "Date, " : ", ");
            AppendText(m_text, SlotText(definitions.Track(index).name));
        }
        EndLine();
    }

    void OnDataRecord(std::span<const std::uint8_t> record) override {
        m_text.append(m_dates.Text(DayNumber(record)));
        m_text.push_back(' ');
        for (const FieldPlace& field : m_fields.Places(CurrentSummary, CurrentDefinitions)) {
            m_text.append(", ");
            const std::size_t from = m_text.size();
            AppendFieldValue(m_text, field.track, record.subspan(field.offset), CurrentDefinitions);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (IsChoice(field.track) && m_quotedLists.Contains(field.track.ninerIndex)) {
                QuoteTextFrom(m_text, from);
            }
        }
        EndLine();
    }

    // Hands the lines not yet written to the stream.
    void WriteOut() {
        if (std::fwrite(m_text.data(), 1, m_text.size(), m_out) != m_text.size()) throw WriteFailure{};
        m_text.clear();
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    void EndLine() {
        m_text.append("\r\n");
        if (m_text.size() >= kPieceSize) WriteOut();
    }

    std::FILE* m_out;
    ListsNeedingQuotes m_quotedLists;
    std::string m_text;  // whole lines not yet written
    RecordDateText m_dates;
    FieldLayout m_fields;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

const char* ExportOutcomeMessage(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::couldNotOpen:
            return kExportOpenFailedMessage;
        case ExportOutcome::writeFailed:
            return kExportWriteFailedMessage;
        case ExportOutcome::written:
            break;
    }
    return nullptr;
}

bool WriteCsv(std::FILE* out, const std::vector<PdbRecordEntry>& records) {
    try {
        CsvVisitor visitor(out);
        try {
            WalkRecords(DatabaseFile, records, visitor);
        } catch (const WriteFailure&) {
            throw;
        } catch (...) {  // a failure of the file or of memory: the lines before it stay
            try {
                visitor.WriteOut();
            } catch (const WriteFailure&) {
            }
            throw;
        }
        visitor.WriteOut();
    } catch (const WriteFailure&) {
        return false;
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return true;
}

ExportOutcome ExportCsv(const std::string& path, const std::vector<PdbRecordEntry>& records) {
    // Binary: the lines carry their own CR LF, whatever the C library's text mode does.
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out) return ExportOutcome::couldNotOpen;
    std::setvbuf(out.get(), nullptr, _IONBF, 0);  // the walk writes large pieces itself

    const bool written = WriteCsv(out.get(), records);  // a walk failure closes the file on its way out
    const bool closed = std::fclose(out.release()) == 0;
    return written && closed ? ExportOutcome::written : ExportOutcome::writeFailed;
}
