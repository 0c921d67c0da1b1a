// The tables of output/sql/sql_tables.h written into a SQLite file through the library: one
// transaction of prepared statements.
#include <cstring>
#include <sqlite3.h>

#include "decode/shortest_real.h"
#include "output/existing_output.h"
#include "output/sql/sql_schema.h"
#include "output/sql/sql_tables.h"
#include "platform/file_status.h"

namespace {

// The default VFS but for a file's full name: the name as it is given. A name through
// /proc/self/fd/N then keeps to the folder held open as N, where the default VFS would
// follow the link to the folder's name, which another user may have changed meanwhile.
const char* AsGivenVfs() {
    static const char* const name = []() -> const char* {
        static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
        vfs.zName = "mavrix-as-given";
        vfs.xFullPathname = [](sqlite3_vfs*, const char* given, int size, char* out) -> int {
            const std::size_t length = std::strlen(given);
            if (length >= static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
            std::memcpy(out, given, length + 1);
            return SQLITE_OK;
        };
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return name;
}

// The system's code behind the last failure on `db`: for an I/O error (File too large),
// the one that the database file kept of its failed call (the process's errno, which
// sqlite3_system_errno takes, may have changed since); for a file that could not be
// opened, the process's. A full disk comes without one.
long SystemCodeOf(sqlite3* db) {
    if (db == nullptr) return 0;
    int kept = 0;
    switch (sqlite3_extended_errcode(db) & 0xff) {
        case SQLITE_IOERR:
            if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &kept) == SQLITE_OK && kept != 0) return kept;
            [[fallthrough]];
        case SQLITE_CANTOPEN:
            return sqlite3_system_errno(db);
        case SQLITE_FULL:
            return DiskFullError();
        default:
            return 0;
    }
}

// Whether the file that `db` opened is `created`. On Windows its handle tells; the unix VFS
// tells whether its name still reaches the file it opened, and the name reaches `created`.
bool HoldsTheFile(sqlite3* db, const std::string& path, const FileIdentity& created) {
#ifdef _WIN32
    (void)path;
    void* handle = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_WIN32_GET_HANDLE, &handle) != SQLITE_OK) return false;
    return IdentityOfHandle(reinterpret_cast<std::intptr_t>(handle)) == created;
#else
    int moved = 1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved != 0) return false;
    const auto status = StatusOfPath(path);
    return status && status->identity == created;
#endif
}

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

class SqliteTableWriter : public SqlTableWriter {
public:
    // `created`: the file that `path` must lead to once open; `asGiven`: `path` is used as
    // it is (NamedNewFile::throughHeldFolder).
    SqliteTableWriter(const std::string& path, const std::optional<FileIdentity>& created, bool asGiven) {
        // Before the library's first use: no count of its memory, which takes a lock at
        // every allocation. Later calls are refused by the library, and change nothing.
        static const int memoryStatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        (void)memoryStatus;
        // One thread uses the connection: no mutex around each call. No symbolic link is
        // followed to the file.
        constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
        sqlite3* db = nullptr;
        const int opened = sqlite3_open_v2(path.c_str(), &db, kFlags, asGiven ? AsGivenVfs() : nullptr);
        m_connection.reset(db);
        m_db = db;
        if (opened != SQLITE_OK) {
            throw SqlTableError(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened), SystemCodeOf(db));
        }
        if (created && !HoldsTheFile(db, path, *created)) {
            throw SqlTableError("the file opened is not the one created for the export");
        }
        // The file is new and is renamed over its target once whole; a failure discards it.
        // So no rollback journal and no waits for the disk; pages of 16 KiB, which split
        // less often as the rows go in (a tenth less time than 4 KiB), up to 16 MiB of them
        // in memory, and the index's sort in memory too.
        Execute("PRAGMA page_size = 16384");
        Execute("PRAGMA locking_mode = EXCLUSIVE");
        Execute("PRAGMA journal_mode = OFF");
        Execute("PRAGMA synchronous = OFF");
        Execute("PRAGMA cache_size = -16384");
        Execute("PRAGMA temp_store = MEMORY");
        Execute("PRAGMA application_id = " + std::to_string(kMavrixSqliteApplicationId));  // ours to replace
        Execute("BEGIN");
    }

    void Begin(std::span<const SqlTrackRow> tracks, bool withFacts) override {
        CheckSqlTrackCount(tracks.size());
        for (const std::string& statement : SqlCreateStatements(tracks, SqlDialect::sqlite, withFacts)) Execute(statement);

        m_sources = Prepare("INSERT INTO \"sources\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        m_changes = Prepare("INSERT INTO \"changes\" VALUES (?, ?, ?, ?, ?, ?, ?)");
        m_choices = Prepare("INSERT INTO \"choices\" VALUES (?, ?, ?)");
        m_findings = Prepare("INSERT INTO \"findings\" VALUES (?, ?, ?, ?)");
        std::string records = "INSERT INTO \"records\" VALUES (?, ?, ?, ?, ?";
        for (std::size_t index = 0; index < tracks.size(); ++index) records += ", ?";
        m_records = Prepare(records + ")");
        m_texts.resize(tracks.size() * kMaxExactValueSize);
        m_trackCount = tracks.size();

        std::string tracksInsert = "INSERT INTO \"tracks\" VALUES (?, ?, ?, ?, ?, ?";
        if (withFacts) {
            for (std::size_t column = 0; column < kSqlTrackFactsColumns; ++column) tracksInsert += ", ?";
        }
        sqlite3_stmt* insert = Prepare(tracksInsert + ")");
        for (const SqlTrackRow& track : tracks) {
            BindInteger(insert, 1, track.id);
            BindText(insert, 2, track.key);
            BindText(insert, 3, track.column);
            BindText(insert, 4, track.name);
            BindText(insert, 5, TypeRow(track.type).name);
            BindInteger(insert, 6, track.position);
            if (withFacts) BindFacts(insert, 7, SqlTrackFactsOf(track.facts));
            Step(insert);
        }
    }

    void AddSource(const SqlSourceRow& row) override {
        sqlite3_stmt* insert = m_sources;
        BindInteger(insert, 1, row.id);
        BindText(insert, 2, row.path);
        BindInteger(insert, 3, row.rank);
        BindText(insert, 4, row.name);
        BindInteger(insert, 5, row.version);
        BindOptionalText(insert, 6, row.created);
        BindOptionalText(insert, 7, row.modified);
        BindOptionalText(insert, 8, row.lastBackup);
        BindInteger(insert, 9, row.records);
        BindInteger(insert, 10, row.taken);
        BindInteger(insert, 11, row.same);
        BindInteger(insert, 12, row.changed);
        BindInteger(insert, 13, row.duplicates);
        BindInteger(insert, 14, row.deleted);
        BindOptionalText(insert, 15, row.failed);
        Step(insert);
    }

    void AddChange(const SqlChangeRow& row) override {
        sqlite3_stmt* insert = m_changes;
        if (const auto date = m_dates.Text(row.dayNumber)) {
            BindText(insert, 1, *date);
        } else {
            Check(sqlite3_bind_null(insert, 1));
        }
        BindInteger(insert, 2, row.uniqueId);
        BindOptionalText(insert, 3, row.track);
        BindValue(insert, 4, row.kept);
        BindValue(insert, 5, row.replaced);
        BindInteger(insert, 6, row.keptSourceId);
        BindInteger(insert, 7, row.replacedSourceId);
        Step(insert);
    }

    void AddChoice(const SqlChoiceRow& row) override {
        BindInteger(m_choices, 1, row.trackId);
        BindInteger(m_choices, 2, row.number);
        BindText(m_choices, 3, row.text);
        Step(m_choices);
    }

    void AddRecord(const SqlRecordRow& row) override {
        sqlite3_stmt* insert = m_records;
        BindInteger(insert, 1, row.id);
        // The texts are bound without a copy: every parameter is bound again for each row,
        // but the date where it is that of the row before (records of one day come together).
        if (!m_boundDay || *m_boundDay != row.dayNumber) {
            if (const auto date = m_recordDates.Text(row.dayNumber)) {
                Check(sqlite3_bind_text(insert, 2, date->data(), static_cast<int>(date->size()), SQLITE_STATIC));
            } else {
                Check(sqlite3_bind_null(insert, 2));
            }
            m_boundDay = row.dayNumber;
        }
        BindInteger(insert, 3, row.sourceId);
        BindInteger(insert, 4, row.uniqueId);
        if (row.cut != m_boundCut) {  // a binding stays until it is replaced: most rows are whole
            Check(row.cut ? sqlite3_bind_text(insert, 5, "cut", 3, SQLITE_STATIC) : sqlite3_bind_null(insert, 5));
            m_boundCut = row.cut;
        }
        for (std::size_t index = 0; index < m_trackCount; ++index) {
            const int parameter = static_cast<int>(kRecordOwnColumns + 1 + index);
            char* buffer = m_texts.data() + index * kMaxExactValueSize;
            const bool has = index < row.values.size() && row.values.Has(index);
            const SqlValue value = has ? SqlValueOf(row.values.Value(index), buffer) : SqlValue{};
            BindSqlValue(insert, parameter, value, SQLITE_STATIC);
        }
        Step(insert);
    }

    void AddFinding(const SqlFindingRow& row) override {
        BindInteger(m_findings, 1, row.sourceId);
        BindText(m_findings, 2, row.code);
        BindText(m_findings, 3, row.text);
        if (row.record) {
            BindInteger(m_findings, 4, *row.record);
        } else {
            Check(sqlite3_bind_null(m_findings, 4));
        }
        Step(m_findings);
    }

    void Finish() override {
        Execute(SqlIndexStatement());
        Execute("COMMIT");
        m_statements.clear();
        if (sqlite3_close(m_db) != SQLITE_OK) throw Failure();
        m_connection.release();
        m_db = nullptr;
    }

private:
    // The library's last failure, with the system's code behind it.
    SqlTableError Failure() const { return SqlTableError(sqlite3_errmsg(m_db), SystemCodeOf(m_db)); }

    void Check(int result) {
        if (result != SQLITE_OK) throw Failure();
    }

    void Execute(const std::string& sql) { Check(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr)); }

    sqlite3_stmt* Prepare(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                 &statement, nullptr));
        m_statements.emplace_back(statement);
        return statement;
    }

    void Step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            const SqlTableError failure = Failure();
            sqlite3_reset(statement);
            throw failure;
        }
        sqlite3_reset(statement);
    }

    void BindInteger(sqlite3_stmt* statement, int parameter, std::int64_t value) {
        Check(sqlite3_bind_int64(statement, parameter, value));
    }
    void BindText(sqlite3_stmt* statement, int parameter, std::string_view text) {
        Check(sqlite3_bind_text(statement, parameter, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    // The columns of `facts` from `parameter` on.
    void BindFacts(sqlite3_stmt* statement, int parameter, const SqlTrackFacts& facts) {
        for (const auto& text : facts.texts) {
            Check(text ? sqlite3_bind_text(statement, parameter, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT)
                       : sqlite3_bind_null(statement, parameter));
            ++parameter;
        }
        for (const auto& number : facts.numbers) {
            Check(number ? sqlite3_bind_double(statement, parameter, *number) : sqlite3_bind_null(statement, parameter));
            ++parameter;
        }
    }
    // `destructor`: SQLITE_STATIC where the value's text outlives the statement's step.
    void BindSqlValue(sqlite3_stmt* statement, int parameter, const SqlValue& value, sqlite3_destructor_type destructor) {
        switch (value.kind) {
            case SqlValue::Kind::null:
                Check(sqlite3_bind_null(statement, parameter));
                break;
            case SqlValue::Kind::integer:
                Check(sqlite3_bind_int64(statement, parameter, value.integer));
                break;
            case SqlValue::Kind::real:
                Check(sqlite3_bind_double(statement, parameter, ShortestRealAsDouble(value.real)));
                break;
            case SqlValue::Kind::text:
                Check(sqlite3_bind_text(statement, parameter, value.text.data(), static_cast<int>(value.text.size()),
                                        destructor));
                break;
        }
    }
    void BindValue(sqlite3_stmt* statement, int parameter, const std::optional<FieldValue>& field) {
        char buffer[kMaxExactValueSize];
        BindSqlValue(statement, parameter, SqlValueOf(field, buffer), SQLITE_TRANSIENT);
    }
    void BindOptionalText(sqlite3_stmt* statement, int parameter, const std::optional<std::string>& text) {
        if (text) {
            BindText(statement, parameter, *text);
        } else {
            Check(sqlite3_bind_null(statement, parameter));
        }
    }

    std::unique_ptr<sqlite3, DatabaseCloser> m_connection;
    sqlite3* m_db = nullptr;
    std::vector<Statement> m_statements;  // finalized before the connection closes
    sqlite3_stmt* m_sources = nullptr;
    sqlite3_stmt* m_choices = nullptr;
    sqlite3_stmt* m_findings = nullptr;
    sqlite3_stmt* m_changes = nullptr;
    bool m_boundCut = false;  // what the records' status parameter holds: NULL until a cut row
    std::optional<std::uint32_t> m_boundDay;  // the day whose date the records' date parameter holds
    sqlite3_stmt* m_records = nullptr;
    std::size_t m_trackCount = 0;
    std::vector<char> m_texts;  // each track's value text while its row is stepped
    CalendarDateText m_dates;
    CalendarDateText m_recordDates;  // the records' alone: their date parameter holds its text
};

}  // namespace

std::unique_ptr<SqlTableWriter> MakeSqliteTableWriter(const std::string& path) {
    return std::make_unique<SqliteTableWriter>(path, std::nullopt, false);
}

std::unique_ptr<SqlTableWriter> MakeSqliteTableWriter(const NamedNewFile& file) {
    return std::make_unique<SqliteTableWriter>(file.path, file.identity, file.throughHeldFolder);
}
