#include "output/export.h"

#include "database/track_profile.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <span>
#include <vector>
#include <new>

#include "decode/exact_values.h"
#include "output/export_period.h"
#include "output/formats.h"
#include "output/formatter.h"
#include "database/record_walk.h"
#include "database/table.h"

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

std::unique_ptr<ExportFormatter> MakeFormatter(const ExportOptions& options, PieceWriter& out) {
    const FormatRow& row = FormatRowOf(options.format);
    if (row.makeFormatter == nullptr) return nullptr;  // a format of a file of its own
    return row.makeFormatter(options, out);
}

namespace {

// Why a format of a file of its own was not written into a FIFO or a device.
constexpr const char* kNotAFileReason = "this format is written into a file, not a FIFO or a device";

// Passes every call of the walk on to the formatter but the rows outside the period, so
// that each format writes the period without knowing of it; a format that asks for them
// is handed the rows dated before the period apart.
class PeriodFilter : public TableVisitor {
public:
    PeriodFilter(const ExportOptions& options, ExportFormatter& formatter)
        : m_options(options), m_formatter(formatter), m_rowsBefore(options.fromDay && formatter.WantsRowsBefore()) {}

    void OnTable(const Table& table) override { m_formatter.OnTable(table); }
    void OnDeleted() override { m_formatter.OnDeleted(); }
    void OnRow(const TableRow& row) override {
        const std::uint32_t day = row.DayNumber();
        if (KeepsDay(m_options, day)) {
            m_formatter.OnRow(row);
        } else if (m_rowsBefore && HasCalendarDate(day) && day < *m_options.fromDay) {
            m_formatter.OnRowBefore(row);
        }
    }
    void OnEnd(const CException* failure) override { m_formatter.OnEnd(failure); }

private:

    const ExportOptions& m_options;
    ExportFormatter& m_formatter;
    const bool m_rowsBefore;
};

// Hands the formatter the table with each column's facts from the track profile, which
// the formats write beside the values.
class ProfileFacts : public TableVisitor {
public:
    ProfileFacts(const TrackProfile& profile, TableVisitor& formatter) : m_profile(profile), m_formatter(formatter) {}

    void OnTable(const Table& table) override {
        m_table = table;
        const std::vector<const TrackFacts*> facts = m_profile.FactsOf(m_table.columns);
        for (std::size_t i = 0; i < facts.size(); ++i) m_table.columns[i].facts = facts[i];
        m_formatter.OnTable(m_table);
    }
    void OnDeleted() override { m_formatter.OnDeleted(); }
    void OnRow(const TableRow& row) override { m_formatter.OnRow(row); }
    void OnEnd(const CException* failure) override { m_formatter.OnEnd(failure); }

private:
    const TrackProfile& m_profile;
    TableVisitor& m_formatter;
    Table m_table;  // the walk's, with the facts
};

}  // namespace

namespace {

// What an export walks: a table, and where it is of one database, its session, whose
// records a format may walk itself (ExportFormatter::RecordWalker).
struct ExportSubject {
    const TableWalk& table;
    DatabaseSession* session = nullptr;
};

// Runs `formatter` over the walks it needs; `writer`, where it writes to one, is written
// out at the end. WriteFailure and the walk's failures propagate (after what was made
// before a walk's failure was written out).
void RunFormatter(ExportFormatter& formatter, const ExportSubject& subject, const ExportOptions& options,
                  PieceWriter* writer) {
    PeriodFilter period(options, formatter);
    TableVisitor& inPeriod = HasPeriod(options) ? static_cast<TableVisitor&>(period) : formatter;
    std::optional<ProfileFacts> profiled;
    if (options.profile != nullptr) profiled.emplace(*options.profile, inPeriod);
    TableVisitor& visitor = profiled ? static_cast<TableVisitor&>(*profiled) : inPeriod;
    // A format of several walks reads the database once: the later walks are of memory.
    if (formatter.Passes() > 1 && subject.session != nullptr) subject.session->HoldRecords();
    formatter.Begin();
    for (int pass = 0; pass < formatter.Passes(); ++pass) {
        const bool last = pass + 1 == formatter.Passes();
        formatter.BeginPass(pass);
        try {
            RecordVisitor* const records = formatter.RecordWalker();
            if (records != nullptr && subject.session != nullptr) {
                EndTableWalk(formatter, [&] { subject.session->Walk(*records); });
            } else {
                subject.table.Walk(visitor);
            }
        } catch (const CException&) {  // what was made before it stays
            if (!last) continue;  // the next walk ends at the same record
            try {
                if (writer != nullptr) writer->WriteOut();
            } catch (const WriteFailure&) {  // the walk's failure is what is reported
            }
            throw;
        }
    }
    if (writer != nullptr) writer->WriteOut();
}

// Writes the export of `subject` to `out`; nothing when it was written, else why not
// (also for a format of a file of its own).
std::optional<WriteFailure> WriteSubject(const ExportSubject& subject, const ExportOptions& options, ByteSink& out) {
    try {
        PieceWriter writer(out);
        const std::unique_ptr<ExportFormatter> formatter = MakeFormatter(options, writer);
        if (!formatter) return WriteFailure{0, kNotAFileReason};
        RunFormatter(*formatter, subject, options, &writer);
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
std::optional<WriteFailure> WriteSubjectToFile(const ExportSubject& subject, const ExportOptions& options,
                                               const NamedNewFile& file) {
    try {
        const std::unique_ptr<ExportFormatter> formatter = FormatRowOf(options.format).makeFileFormatter(options, file);
        RunFormatter(*formatter, subject, options, nullptr);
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
NewVersionWriter WriterInto(const ExportSubject& subject, const ExportOptions& options) {
    return [=](ReplacingFile& file) -> std::optional<WriteFailure> {
        if (WriterOf(options) == ReplacingFile::Writer::library) {
            if (!file.ForLibrary()) return WriteFailure{0, kNotAFileReason};
            return WriteSubjectToFile(subject, options, *file.ForLibrary());
        }
        ReplacingFileSink sink(file);
        std::optional<WriteFailure> failure = WriteSubject(subject, options, sink);
        if (failure && failure->osError == 0 && failure->reason.empty()) failure->osError = file.Error();
        return failure;
    };
}

// Throws ProfileError when the export's track profile does not fit the columns that
// `table` will have: before anything is created or written.
void CheckProfileFits(const TableWalk& table, const ExportOptions& options) {
    if (options.profile != nullptr) options.profile->FactsOf(table.Columns());
}

}  // namespace

bool WriteExport(DatabaseSession& session, const ExportOptions& options, ByteSink& out, std::string* reason) {
    const SessionTable table(session, options.checkFindings);
    CheckProfileFits(table, options);
    return Written(WriteSubject({table, &session}, options, out), reason);
}

bool WriteExport(DatabaseSession& session, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(session, options, sink);
}

bool WriteExport(const TableWalk& merged, const ExportOptions& options, ByteSink& out, std::string* reason) {
    CheckProfileFits(merged, options);
    return Written(WriteSubject({merged}, options, out), reason);
}

bool WriteExport(const TableWalk& merged, const ExportOptions& options, std::FILE* out) {
    StreamSink sink(out);
    return WriteExport(merged, options, sink);
}

ExportResult Export(DatabaseSession& session, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard, ReplacingFile::Target target) {
    const SessionTable table(session, options.checkFindings);
    CheckProfileFits(table, options);
    return ReplaceWith(path, std::span(&session.File().OpenedStatus(), 1), WriterInto({table, &session}, options),
                       WriterOf(options), [&] { return session.File().ChangedSinceOpen(); }, guard, target);
}

ExportResult Export(const TableWalk& merged, const std::string& path, const ExportOptions& options,
                    ExportGuard* guard) {
    CheckProfileFits(merged, options);
    // The replacement compares the target with the files it was given open; a backup
    // whose open failed is known by its path alone.
    std::vector<FileIdentity> identities;
    for (const TableSource& source : merged.Sources()) {
        if (const auto identity = IdentityOf(source)) identities.push_back(*identity);
    }
    if (IsOneOfFiles(path, identities)) return {ExportOutcome::isTheDatabase, 0};
    std::vector<FileStatus> inputs;
    for (const TableSource& source : merged.Sources()) inputs.push_back(source.status);
    return ReplaceWith(path, inputs, WriterInto({merged}, options), WriterOf(options), [] { return false; }, guard,
                       ReplacingFile::Target::asNamed);
}

std::optional<FileIdentity> IdentityOf(const TableSource& source) {
    if (source.status.known) return source.status.identity;
    if (const auto status = StatusOfPath(source.path)) return status->identity;
    return std::nullopt;
}

std::vector<FileIdentity> IdentitiesOfFiles(std::span<const std::string> paths) {
    std::vector<FileIdentity> identities;
    for (const std::string& path : paths) {
        if (const auto status = StatusOfPath(path)) identities.push_back(status->identity);
    }
    return identities;
}

bool IsOneOfFiles(const std::string& path, std::span<const FileIdentity> files) {
    const auto target = StatusOfPath(path);
    return target && std::find(files.begin(), files.end(), target->identity) != files.end();
}
