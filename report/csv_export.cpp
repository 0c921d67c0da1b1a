#include "report/csv_export.h"

#include <algorithm>
#include <exception>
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

// The longest field as written: its blank and a 16-character text of double quotes, each
// doubled, between double quotes.
constexpr std::size_t kMaxCsvFieldSize = 2 + 1 + 2 * kMaxFieldTextSize;

// Quotes the field from `start` to `end` (its leading blank and its text) when it needs
// quotes: between double quotes, each double quote inside doubled. Returns the new end;
// `start` needs kMaxCsvFieldSize of room.
char* QuoteIfNeeded(char* start, char* end) {
    const std::string_view text(start, static_cast<std::size_t>(end - start));
    if (!NeedsQuotes(text)) return end;
    char original[1 + kMaxFieldTextSize];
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

// Builds each line in place, into room for its longest form, and hands the lines to the
// stream in large pieces: one write call per line costs more than making the line.
class CsvVisitor : public RecordVisitor {
public:
    explicit CsvVisitor(ByteSink& out) : m_out(out) { m_pending.reserve(kPieceSize + 4096); }

    void OnDeleted() override {}
    void OnSummary(const CorvelSummary&) override { Invalidate(); }

    void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        Invalidate();
        const std::int32_t tracks = TracksInForce(summary, definitions);
        char* at = LineRoom(static_cast<std::size_t>(tracks));
        for (std::int32_t index = 0; index < tracks; ++index) {
            at = WriteText(at, index == 0 ? "Date," : ",");
            char* const field = at;
            *at++ = ' ';
            const TrackDefinition track = definitions.Track(index);
            at = QuoteIfNeeded(field, WriteText(at, SlotText(track.name)));
        }
        EndLine(at);
    }

    void OnDataRecord(std::span<const std::uint8_t> record, const CorvelSummary& summary,
                      const CorvelDefinitions& definitions) override {
        const std::vector<FieldPlace>& fields = m_fields.Places(summary, definitions);
        if (!m_quotingKnown) {
            m_quoteChoices = definitions.AnyChoiceText(NeedsQuotes);
            m_quotingKnown = true;
        }
        char* at = WriteText(LineRoom(fields.size()), m_dates.Text(DayNumber(record)));
        *at++ = ' ';
        for (const FieldPlace& field : fields) {
            *at++ = ',';
            char* const value = at;
            *at++ = ' ';
            at = WriteFieldValue(at, field.track, record.subspan(field.offset), definitions);
            // Only a choice text comes from the database; the other texts are digits,
            // signs and fixed words.
            if (m_quoteChoices && IsChoice(field.track)) at = QuoteIfNeeded(value, at);
        }
        EndLine(at);
    }

    // Hands the lines not yet written to the stream.
    void WriteOut() {
        if (!m_out.Write(m_pending.data(), m_pending.size())) throw WriteFailure{};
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


    // Room for a line of `fields` fields: "Date" or a date and a blank, then a comma and
    // the longest field of each, then CR LF.
    char* LineRoom(std::size_t fields) {
        const std::size_t room = 16 + fields * (1 + kMaxCsvFieldSize) + 2;
        if (m_line.size() < room) m_line.resize(room);
        return m_line.data();
    }

    void EndLine(char* at) {
        *at++ = '\r';
        *at++ = '\n';
        m_pending.append(m_line.data(), at);
        if (m_pending.size() >= kPieceSize) WriteOut();
    }

    ByteSink& m_out;
    std::vector<char> m_line;  // the line being built
    std::string m_pending;     // whole lines not yet written
    RecordDateText m_dates;
    FieldLayout m_fields;
    bool m_quotingKnown = false;
    bool m_quoteChoices = false;
};

}  // namespace

const char* ExportOutcomeMessage(ExportOutcome outcome) {
    switch (outcome) {
        case ExportOutcome::couldNotOpen:
        case ExportOutcome::isTheDatabase:
            return kExportOpenFailedMessage;
        case ExportOutcome::writeFailed:
        case ExportOutcome::databaseChanged:
            return kExportWriteFailedMessage;
        case ExportOutcome::written:
            break;
    }
    return nullptr;
}

bool WriteCsv(DatabaseSession& session, ByteSink& out) {
    try {
        CsvVisitor visitor(out);
        try {
            session.Walk(visitor);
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

bool WriteCsv(DatabaseSession& session, std::FILE* out) {
    StreamSink sink(out);
    return WriteCsv(session, sink);
}

ExportResult ExportCsv(DatabaseSession& session, const std::string& path, ExportGuard* guard) {
    ExportGuard unguarded;
    ExportGuard& front = guard != nullptr ? *guard : unguarded;
    ReplacingFile file;
    auto opened = ReplacingFile::OpenResult::couldNotOpen;
    front.Guard([&] { opened = file.Open(path, session.File().OpenedStatus()); }, file);
    if (opened == ReplacingFile::OpenResult::isTheDatabase) return {ExportOutcome::isTheDatabase, 0};
    if (opened != ReplacingFile::OpenResult::opened) return {ExportOutcome::couldNotOpen, file.Error()};

    ReplacingFileSink sink(file);
    std::exception_ptr walkFailure;
    bool written = false;
    try {
        written = WriteCsv(session, sink);
    } catch (const CException&) {  // the lines before it are written
        walkFailure = std::current_exception();
        written = true;
    }
    const auto abandon = [&](ExportResult result) {
        front.Guard([&] { file.Abandon(); }, file);
        return result;
    };
    if (!written) return abandon({ExportOutcome::writeFailed, file.Error()});
    if (session.File().ChangedSinceOpen()) return abandon({ExportOutcome::databaseChanged, 0});
    bool committed = false;
    front.Guard([&] { committed = file.Commit(); }, file);
    if (!committed) return {ExportOutcome::writeFailed, file.Error()};
    if (walkFailure) std::rethrow_exception(walkFailure);
    return {ExportOutcome::written, 0};
}
