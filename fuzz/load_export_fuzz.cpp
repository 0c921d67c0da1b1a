// Fuzz target: any bytes as a database file, loaded, exported in every format of the table
// (output/formats.h) and checked, then merged with itself and with the input before it and
// written in every format that merges. The rows of the typed formats' table are checked
// to lie inside the input: a failure aborts, and libFuzzer keeps the input.
//
// As in the program, one open follows another in one session: its file, summary,
// definitions and the record list of the last load are carried from one input to the
// next, so a deleted record 0 or 1 meets whatever an earlier input left in force.
//
// Bounded runs: a tiny file can describe 65535 entries of 32767 fields each, gigabytes
// of report and CSV that take time in proportion to their size, which is correct but
// no use to a fuzzer. The input size is capped by -max_len (the Makefile), and an input
// whose described output (entries × fields per line) is beyond kMaxFieldTexts is
// skipped before anything runs. The benchmark shows the worst files in full.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "decode/byte_cursor.h"
#include "decode/corvel_layout.h"
#include "decode/database_file.h"
#include "tests/support/legacy_csv_export.h"
#include "database/check.h"
#include "database/load.h"
#include "database/record_walk.h"
#include "database/table.h"
#include "database/timeline.h"
#include "output/export.h"
#include "output/formats.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMaxFieldTexts = 1u << 13;

// Stops the run where a property of the walk fails: libFuzzer keeps the input that did it.
void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "mavrix-fuzz: %s\n", what);
    std::abort();
}

// The rows of the table that the typed formats write (the session's walk by the exact
// rule), each beside its entry, which the watcher hears of just before the row: a row's
// entry and date lie inside the input, and so do all the bytes of a row that is not cut.
class RowsInsideTheInput : public TableVisitor, public RecordWatcher {
public:
    explicit RowsInsideTheInput(const DatabaseSession& session) : m_session(session) {}

    void OnEntry(std::size_t index, const std::span<const std::uint8_t>*) override { m_entry = index; }
    void OnRow(const TableRow& row) override {
        const std::uint64_t offset = m_session.Records()[m_entry].offset;
        const std::uint64_t size = m_session.FileSize();
        Require(kPdbHeaderSize + (m_entry + 1) * std::uint64_t{kPdbRecordEntrySize} <= size,
                "a row of an entry that lies past the end of the input");
        Require(offset + 4 <= size, "a row whose date lies past the end of the input");
        const auto recordSize = static_cast<std::uint64_t>(DataRecordReadSize(m_session.Definitions()));
        Require(row.Cut() || offset + recordSize <= size, "a row not marked cut whose bytes lie past the end of the input");
    }

private:
    const DatabaseSession& m_session;
    std::size_t m_entry = 0;
};

void RequireRowsInsideTheInput(DatabaseSession& session) {
    RowsInsideTheInput rows(session);
    session.Watch(&rows);
    try {
        SessionTable(session).Walk(rows);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    session.Watch(nullptr);
}

// The report goes nowhere: its lines are built in full and dropped.
class DiscardingReportList : public ReportList {
public:
    void Clear() override {}
    void Append(std::string_view) override {}
};

struct Scratch {
    fs::path folder;
    std::string databasePath;
    std::string stagingPath;
    std::string previousPath;  // the input before, for the merge
    std::string outputPath;    // the export of a format that writes a file
    std::FILE* discard = nullptr;
    DatabaseSession session;  // the one session of the run, as in the program
};

Scratch* scratch = nullptr;

void RemoveScratch() {
    scratch->session.File().Close();
    std::error_code ignored;
    fs::remove_all(scratch->folder, ignored);
}

// An upper bound of the field texts one walk over this input produces (the load's and
// the export's are alike): every entry gives at most one line, and a data line has at
// most as many fields as the summary in force counts tracks. Data records come after
// record 0, so that summary is this input's record 0, or, when it is deleted, the one
// an earlier input left.
std::uint64_t DescribedFieldTexts(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint64_t entries = ByteCursor(bytes, 76).U16();
    std::int32_t tracks = scratch->session.Summary().trackCount;
    const bool summaryDeleted = (ByteCursor(bytes, 82).U8() & 0x80) != 0;
    if (entries > 0 && !summaryDeleted) {
        const std::uint32_t summaryOffset = ByteCursor(bytes, 78).U32();
        tracks = ByteCursor(bytes, std::size_t{summaryOffset} + 12).S16();
    }
    return entries * (1 + static_cast<std::uint64_t>(std::max(tracks, 0)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "EST5EDT", 1);  // a zone behind UTC, with daylight saving
    scratch = new Scratch;
    char folderTemplate[] = "mavrix-fuzz-XXXXXX";
    const fs::path base = fs::temp_directory_path() / folderTemplate;
    std::string folder = base.string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("mavrix-fuzz: cannot create a scratch folder");
        std::exit(1);
    }
    scratch->folder = folder;
    scratch->databasePath = (scratch->folder / "CorvelDB.pdb").string();
    scratch->stagingPath = (scratch->folder / "CorvelDB.pdb.new").string();
    scratch->previousPath = (scratch->folder / "previous.pdb").string();
    scratch->outputPath = (scratch->folder / "export.out").string();
    scratch->discard = std::fopen("/dev/null", "wb");
    if (scratch->discard == nullptr) {
        std::perror("mavrix-fuzz: cannot open /dev/null");
        std::exit(1);
    }
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DescribedFieldTexts(data, size) > kMaxFieldTexts) return -1;  // not kept in the corpus

    // The new file replaces the path, as a new backup would; the file that the last load
    // still holds is never written, but named as the previous input.
    std::error_code ignored;
    fs::rename(scratch->databasePath, scratch->previousPath, ignored);
    std::FILE* file = std::fopen(scratch->stagingPath.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0 ||
        std::rename(scratch->stagingPath.c_str(), scratch->databasePath.c_str()) != 0) {
        std::perror("mavrix-fuzz: cannot write the input file");
        std::abort();
    }

    DiscardingReportList report;
    try {
        LoadDatabase(scratch->session, scratch->databasePath, report);
    } catch (const CException&) {
        // The program shows the message and goes on; so does the export after it.
    }
    // Every format of the export, and the check, meet the same bytes; a format that a
    // library writes into a file of its own (sqlite) writes the scratch file.
    for (const FormatRow& row : ExportFormats()) {
        ExportOptions options;
        options.format = row.format;
        try {
            if (row.makeFileFormatter != nullptr) {
                (void)Export(scratch->session, scratch->outputPath, options);
            } else {
                WriteExport(scratch->session, options, scratch->discard);
            }
        } catch (const CException&) {
        }
    }
    if (scratch->session.File().IsOpen()) {
        (void)CheckFindings(scratch->session);
        RequireRowsInsideTheInput(scratch->session);
    }

    // The same file twice (every record the same) and beside its predecessor.
    try {
        const std::vector<std::string> paths = {scratch->databasePath, scratch->previousPath, scratch->databasePath};
        const Timeline timeline = Timeline::Merge(paths, [](const std::string&, const CException& failure) {
            return failure.GetErrorMessage();
        });
        for (const FormatRow& row : ExportFormats()) {
            if (!row.merges) continue;
            ExportOptions options;
            options.format = row.format;
            if (row.makeFileFormatter != nullptr) {
                (void)Export(timeline, scratch->outputPath, options);
            } else {
                WriteExport(timeline, options, scratch->discard);
            }
        }
    } catch (const CException&) {  // out of memory: said, not a crash
    }
    return 0;
}
