#include "output/export.h"

#include <algorithm>
#include <exception>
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

// Writes the export of `subject`, whose records `walk` visits, to `out`; false when a
// write failed, or the format is one of a file of its own.
bool WriteSubject(const ExportSubject& subject, const std::function<void(RecordVisitor&)>& walk,
                  const ExportOptions& options, ByteSink& out) {
    try {
        PieceWriter writer(out);
        const std::unique_ptr<ExportFormatter> formatter = MakeFormatter(options, subject, writer);
        if (!formatter) return false;
        RunFormatter(*formatter, walk, options, &writer);
    } catch (const WriteFailure&) {
        return false;
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return true;
}

// The same for a format whose library writes the file at `path` itself.
bool WriteSubjectToFile(const ExportSubject& subject, const std::function<void(RecordVisitor&)>& walk,
                        const ExportOptions& options, const std::string& path) {
    try {
        const std::unique_ptr<ExportFormatter> formatter =
            FormatRowOf(options.format).makeFileFormatter(options, subject, path);
        RunFormatter(*formatter, walk, options, nullptr);
    } catch (const WriteFailure&) {
        return false;
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    return true;
}

// Writes `write`'s bytes as the new version of the file at `path`; `databases` are the
// files read, `changed` tells whether one changed while it was read.
ExportResult ReplaceWith(const std::string& path, std::span<const FileStatus> databases,
                         const std::function<bool(ReplacingFile&)>& write, const std::function<bool()>& changed,
                         ExportGuard* guard, ReplacingFile::Target target) {
    ExportGuard unguarded;
    ExportGuard& front = guard != nullptr ? *guard : unguarded;
    ReplacingFile file;
    auto opened = ReplacingFile::OpenResult::couldNotOpen;
    front.Guard([&] { opened = file.Open(path, databases, target); }, file);
    if (opened == ReplacingFile::OpenResult::isTheDatabase) return {ExportOutcome::isTheDatabase, 0};
    if (opened != ReplacingFile::OpenResult::opened) return {ExportOutcome::couldNotOpen, file.Error()};

    std::exception_ptr walkFailure;
    bool written = false;
    try {
        written = write(file);
    } catch (const CException&) {  // what was made before it is written
        walkFailure = std::current_exception();
        written = true;
    }
    const auto abandon = [&](ExportResult result) {
        front.Guard([&] { file.Abandon(); }, file);
        return result;
    };
    if (!written) return abandon({ExportOutcome::writeFailed, file.Error()});
    if (changed()) return abandon({ExportOutcome::databaseChanged, 0});
    bool committed = false;
    front.Guard([&] { committed = file.Commit(); }, file);
    if (!committed) return {ExportOutcome::writeFailed, file.Error()};
    if (walkFailure) std::rethrow_exception(walkFailure);
    return {ExportOutcome::written, 0};
}

// What writes the export of `subject` into `file`: its bytes, or a file of the format's
// own (which needs a temporary file: a FIFO or a device is not written).
std::function<bool(ReplacingFile&)> WriterInto(const ExportSubject& subject,
                                               const std::function<void(RecordVisitor&)>& walk,
                                               const ExportOptions& options) {
    return [=](ReplacingFile& file) {
        if (FormatRowOf(options.format).makeFileFormatter != nullptr) {
            return file.HandOver() && WriteSubjectToFile(subject, walk, options, file.TemporaryPath());
        }
        ReplacingFileSink sink(file);
        return WriteSubject(subject, walk, options, sink);
    };
}

}  // namespace

bool WriteExport(DatabaseSession& session, const ExportOptions& options, ByteSink& out) {
    return WriteSubject({&session, nullptr}, [&](RecordVisitor& visitor) { session.Walk(visitor); }, options, out);
}

bool WriteExport(DatabaseSession& session, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(session, options, sink);
}

bool WriteExport(const Timeline& timeline, const ExportOptions& options, ByteSink& out) {
    return WriteSubject({nullptr, &timeline}, [&](RecordVisitor& visitor) { timeline.Walk(visitor); }, options, out);
}

bool WriteExport(const Timeline& timeline, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(timeline, options, sink);
}

ExportResult Export(DatabaseSession& session, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard, ReplacingFile::Target target) {
    return ReplaceWith(path, std::span(&session.File().OpenedStatus(), 1),
                       WriterInto({&session, nullptr}, [&](RecordVisitor& visitor) { session.Walk(visitor); }, options),
                       [&] { return session.File().ChangedSinceOpen(); }, guard, target);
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
                       [] { return false; }, guard, ReplacingFile::Target::asNamed);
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
