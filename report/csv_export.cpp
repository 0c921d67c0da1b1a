#include "report/csv_export.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "report/record_walk.h"

namespace {

// Ends the walk at the first write that the stream refuses.
struct WriteFailure {};

// Whether a reader would take `text` for more than one field or more than one line.
bool NeedsQuotes(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

// The longest field text as written: a 16-character text of double quotes, each doubled,
// between double quotes.
constexpr std::size_t kMaxCsvTextSize = 2 + 2 * kMaxFieldTextSize;

// Quotes the text from `start` to `end` when it needs quotes: between double quotes, each
// double quote inside doubled. Returns the new end; `start` needs kMaxCsvTextSize of room.
char* QuoteIfNeeded(char* start, char* end) {
    const std::string_view text(start, static_cast<std::size_t>(end - start));
    if (!NeedsQuotes(text)) return end;
    char original[kMaxFieldTextSize];
    const std::size_t size = text.copy(original, sizeof original);
    char* at = start;
    *at++ = '"';
    for (std::size_t i = 0; i < size; ++i) {
        if (original[i] == '"') *at++ = '"';
        *at++ = original[i];
    }
    *at++ = '"';
    return at;
}

bool IsChoice(const TrackDefinition& track) { return track.typeCode == 4 || track.typeCode == 5; }

// Builds each line in place, into room for its longest form, and hands the lines to the
// stream in large pieces: one write call per line costs more than making the line.
class CsvVisitor : public RecordVisitor {
public:
    explicit CsvVisitor(std::FILE* out) : m_out(out) { m_pending.reserve(kPieceSize + 4096); }

    void OnDeleted() override {}
    void OnSummary(const CorvelSummary&) override { Invalidate(); }

    void OnDefinitions(const CorvelDefinitions& definitions) override {
        Invalidate();
        const std::int32_t tracks = TracksInForce(CurrentSummary, definitions);
        char* at = LineRoom(static_cast<std::size_t>(tracks));
        for (std::int32_t index = 0; index < tracks; ++index) {
            at = WriteText(at, index == 0 ? "Date, " : ", ");
            const TrackDefinition track = definitions.Track(index);
            at = QuoteIfNeeded(at, WriteText(at, SlotText(track.name)));
        }
        EndLine(at);
    }

    void OnDataRecord(std::span<const std::uint8_t> record) override {
        const std::vector<FieldPlace>& fields = m_fields.Places(CurrentSummary, CurrentDefinitions);
        if (!m_quotingKnown) {
            m_quoteChoices = AnyChoiceNeedsQuotes(CurrentDefinitions);
            m_quotingKnown = true;
        }
        char* at = WriteText(LineRoom(fields.size()), m_dates.Text(DayNumber(record)));
        *at++ = ' ';
        for (const FieldPlace& field : fields) {
            *at++ = ',';
            *at++ = ' ';
            char* const value = at;
            at = WriteFieldValue(at, field.track, record.subspan(field.offset), CurrentDefinitions);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (m_quoteChoices && IsChoice(field.track)) at = QuoteIfNeeded(value, at);
        }
        EndLine(at);
    }

    // Hands the lines not yet written to the stream.
    void WriteOut() {
        if (std::fwrite(m_pending.data(), 1, m_pending.size(), m_out) != m_pending.size()) throw WriteFailure{};
        m_pending.clear();
    }

private:
    static constexpr std::size_t kPieceSize = 64 * 1024;

    static char* WriteText(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

    // The summary or the definitions changed: the field places and the quoting follow.
    void Invalidate() {
        m_fields.Invalidate();
        m_quotingKnown = false;
    }

    // Whether any choice text of the lists held needs quotes: most databases have none,
    // and then no value is looked at for it.
    static bool AnyChoiceNeedsQuotes(const CorvelDefinitions& definitions) {
        for (std::int32_t list = 0; list < definitions.ninerCount; ++list) {
            for (std::int32_t choice = 0; choice < kChoiceCount; ++choice) {
                if (NeedsQuotes(definitions.ChoiceText(static_cast<std::uint32_t>(list), choice))) return true;
            }
        }
        return false;
    }

    // Room for a line of `fields` fields: "Date, " or a date and a blank, then ", " and
    // the longest text of each, then CR LF.
    char* LineRoom(std::size_t fields) {
        const std::size_t room = 16 + fields * (2 + kMaxCsvTextSize) + 2;
        if (m_line.size() < room) m_line.resize(room);
        return m_line.data();
    }

    void EndLine(char* at) {
        *at++ = '\r';
        *at++ = '\n';
        m_pending.append(m_line.data(), at);
        if (m_pending.size() >= kPieceSize) WriteOut();
    }

    std::FILE* m_out;
    std::vector<char> m_line;  // the line being built
    std::string m_pending;     // whole lines not yet written
    RecordDateText m_dates;
    FieldLayout m_fields;
    bool m_quotingKnown = false;
    bool m_quoteChoices = false;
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
