#include "output/export.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <vector>
#include <new>

#include "decode/exact_values.h"
#include "output/formats.h"
#include "output/formatter.h"
#include "database/timeline.h"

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

std::unique_ptr<ExportFormatter> MakeFormatter(const ExportOptions& options, const ExportSubject& subject,
                                               PieceWriter& out) {
    const FormatRow& row = FormatRowOf(options.format);
    if (row.makeFormatter == nullptr) return nullptr;  // a format of a file of its own
    return row.makeFormatter(options, subject, out);
}

namespace {

// Why a format of a file of its own was not written into a FIFO or a device.
constexpr const char* kNotAFileReason = "this format is written into a file, not a FIFO or a device";

// Ends the format after a failure of the walk and writes out what was made; a failing
// write then changes nothing, since the walk's failure is what is reported.
void EndAfterFailure(ExportFormatter& formatter, PieceWriter* writer, const CException& failure) {
    try {
        formatter.End(&failure);
        if (writer != nullptr) writer->WriteOut();
    } catch (const WriteFailure&) {
    }
}

// Passes every event of the walk on to the formatter but the data records outside the
// period, so that each format writes the period without knowing of it.
class PeriodFilter : public RecordVisitor {
public:
    PeriodFilter(const ExportOptions& options, RecordVisitor& formatter) : m_options(options), m_formatter(formatter) {}

    void OnDeleted() override { m_formatter.OnDeleted(); }
    void OnSummary(const CorvelSummary& summary) override { m_formatter.OnSummary(summary); }
    void OnDefinitions(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        m_formatter.OnDefinitions(summary, definitions);
    }
    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        m_formatter.OnDataBegins(summary, definitions);
    }
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions& definitions) override {
        if (InPeriod(record.DayNumber())) m_formatter.OnDataRecord(record, definitions);
    }

private:
    // A record without a calendar date is in no period.
    bool InPeriod(std::uint32_t day) const {
        if (!HasCalendarDate(day)) return false;
        return (!m_options.fromDay || day >= *m_options.fromDay) && (!m_options.toDay || day <= *m_options.toDay);
    }

    const ExportOptions& m_options;
    RecordVisitor& m_formatter;
};

}  // namespace

namespace {

// Runs `formatter` over the walks it needs, `walk` visiting the records; `writer`, where
// it writes to one, is written out at the end. WriteFailure and the walk's failures
// propagate (after what was made before a walk's failure was written out).
void RunFormatter(ExportFormatter& formatter, const std::function<void(RecordVisitor&)>& walk,
                  const ExportOptions& options, PieceWriter* writer) {
    PeriodFilter period(options, formatter);
    RecordVisitor& visitor = HasPeriod(options) ? static_cast<RecordVisitor&>(period) : formatter;
    formatter.Begin();
    for (int pass = 0; pass < formatter.Passes(); ++pass) {
        const bool last = pass + 1 == formatter.Passes();
        formatter.BeginPass(pass);
        try {
            walk(visitor);
        } catch (const CException& failure) {  // what was made before it stays
            if (!last) continue;  // the next walk ends at the same record
            EndAfterFailure(formatter, writer, failure);
            throw;
        } catch (const std::bad_alloc&) {
            const CMemoryException failure;
            if (!last) continue;
            EndAfterFailure(formatter, writer, failure);
            throw failure;
        }
    }
    formatter.End(nullptr);
    if (writer != nullptr) writer->WriteOut();
}

// Writes the export of `subject`, whose records `walk` visits, to `out`; nothing when it
// was written, else why not (also for a format of a file of its own).
std::optional<WriteFailure> WriteSubject(const ExportSubject& subject, const std::function<void(RecordVisitor&)>& walk,
                                         const ExportOptions& options, ByteSink& out) {
    try {
        PieceWriter writer(out);
        const std::unique_ptr<ExportFormatter> formatter = MakeFormatter(options, subject, writer);
        if (!formatter) return WriteFailure{0, kNotAFileReason};
        RunFormatter(*formatter, walk, options, &writer);
    } catch (WriteFailure& failure) {
        return std::move(failure);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return std::nullopt;
}

// The same as a yes or no, with the reason of a failure where it has one.
bool Written(const std::optional<WriteFailure>& failure, std::string* reason) {
    if (failure && reason != nullptr) *reason = failure->reason;
    return !failure;
}

// The same for a format whose library writes `file` itself; nothing when it was written,
// else why not.
std::optional<WriteFailure> WriteSubjectToFile(const ExportSubject& subject,
                                               const std::function<void(RecordVisitor&)>& walk,
                                               const ExportOptions& options, const NamedNewFile& file) {
    try {
        const std::unique_ptr<ExportFormatter> formatter =
            FormatRowOf(options.format).makeFileFormatter(options, subject, file);
        RunFormatter(*formatter, walk, options, nullptr);
    } catch (WriteFailure& failure) {
        return std::move(failure);
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return std::nullopt;
}

// What writes the new version into `file`: nothing when it was written, else why not.
using NewVersionWriter = std::function<std::optional<WriteFailure>(ReplacingFile&)>;

// Writes `write`'s bytes as the new version of the file at `path`; `databases` are the
// files read, `changed` tells whether one changed while it was read. A change is what is
// told, also when the output failed after it: what the writer met was not the database.
ExportResult ReplaceWith(const std::string& path, std::span<const FileStatus> databases, const NewVersionWriter& write,
                         ReplacingFile::Writer writer, const std::function<bool()>& changed, ExportGuard* guard,
                         ReplacingFile::Target target) {
    ExportGuard unguarded;
    ExportGuard& front = guard != nullptr ? *guard : unguarded;
    ReplacingFile file;
    auto opened = ReplacingFile::OpenResult::couldNotOpen;
    front.Guard([&] { opened = file.Open(path, databases, target, writer); }, file);
    if (opened == ReplacingFile::OpenResult::isTheDatabase) return {ExportOutcome::isTheDatabase};
    if (opened != ReplacingFile::OpenResult::opened) return {ExportOutcome::couldNotOpen, file.Error()};

    std::exception_ptr walkFailure;
    std::optional<WriteFailure> failure;
    try {
        failure = write(file);
    } catch (const CException&) {  // what was made before it is written
        walkFailure = std::current_exception();
    }
    const auto abandon = [&](ExportResult result) {
        front.Guard([&] { file.Abandon(); }, file);
        return result;
    };
    if (changed()) return abandon({ExportOutcome::databaseChanged});
    if (failure) return abandon({ExportOutcome::writeFailed, failure->osError, failure->reason});
    bool committed = false;
    front.Guard([&] { committed = file.Commit(); }, file);
    if (!committed) return {ExportOutcome::writeFailed, file.Error()};
    if (walkFailure) std::rethrow_exception(walkFailure);
    return {ExportOutcome::written};
}

// Who writes the new version in `options`' format: a library that opens a file of its own,
// or this program's bytes.
ReplacingFile::Writer WriterOf(const ExportOptions& options) {
    return FormatRowOf(options.format).makeFileFormatter != nullptr ? ReplacingFile::Writer::library
                                                                    : ReplacingFile::Writer::bytes;
}

// What writes the export of `subject` into `file`: its bytes, or a file of the format's
// own (which needs a file: a FIFO or a device is not written).
NewVersionWriter WriterInto(const ExportSubject& subject, const std::function<void(RecordVisitor&)>& walk,
                            const ExportOptions& options) {
    return [=](ReplacingFile& file) -> std::optional<WriteFailure> {
        if (WriterOf(options) == ReplacingFile::Writer::library) {
            if (!file.ForLibrary()) return WriteFailure{0, kNotAFileReason};
            return WriteSubjectToFile(subject, walk, options, *file.ForLibrary());
        }
        ReplacingFileSink sink(file);
        std::optional<WriteFailure> failure = WriteSubject(subject, walk, options, sink);
        if (failure && failure->osError == 0 && failure->reason.empty()) failure->osError = file.Error();
        return failure;
    };
}

}  // namespace

bool WriteExport(DatabaseSession& session, const ExportOptions& options, ByteSink& out, std::string* reason) {
    return Written(
        WriteSubject({&session, nullptr}, [&](RecordVisitor& visitor) { session.Walk(visitor); }, options, out), reason);
}

bool WriteExport(DatabaseSession& session, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(session, options, sink);
}

bool WriteExport(const Timeline& timeline, const ExportOptions& options, ByteSink& out, std::string* reason) {
    return Written(
        WriteSubject({nullptr, &timeline}, [&](RecordVisitor& visitor) { timeline.Walk(visitor); }, options, out), reason);
}

bool WriteExport(const Timeline& timeline, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(timeline, options, sink);
}

ExportResult Export(DatabaseSession& session, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard, ReplacingFile::Target target) {
    return ReplaceWith(path, std::span(&session.File().OpenedStatus(), 1),
                       WriterInto({&session, nullptr}, [&](RecordVisitor& visitor) { session.Walk(visitor); }, options),
                       WriterOf(options), [&] { return session.File().ChangedSinceOpen(); }, guard, target);
}

ExportResult Export(const Timeline& timeline, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard) {
    // The replacement compares the target with the files it was given open; a backup
    // whose open failed is known by its path alone.
    std::vector<FileIdentity> identities;
    for (const TimelineSource& source : timeline.Sources()) {
        if (const auto identity = IdentityOf(source)) identities.push_back(*identity);
    }
    if (IsOneOfFiles(path, identities)) return {ExportOutcome::isTheDatabase, 0};
    std::vector<FileStatus> inputs;
    for (const TimelineSource& source : timeline.Sources()) inputs.push_back(source.status);
    return ReplaceWith(path, inputs,
                       WriterInto({nullptr, &timeline}, [&](RecordVisitor& visitor) { timeline.Walk(visitor); }, options),
                       WriterOf(options), [] { return false; }, guard, ReplacingFile::Target::asNamed);
}

std::optional<FileIdentity> IdentityOf(const TimelineSource& source) {
    if (source.status.known) return source.status.identity;
    if (const auto status = StatusOfPath(source.path)) return status->identity;
    return std::nullopt;
}

bool IsOneOfFiles(const std::string& path, std::span<const FileIdentity> files) {
    const auto target = StatusOfPath(path);
    return target && std::find(files.begin(), files.end(), target->identity) != files.end();
}
