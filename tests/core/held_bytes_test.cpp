// The one read of a database: the check and the walks of a command take the records from
// the bytes that the session holds, each read once and no further than the record list
// needs; records that need more than a session holds are read from the file, to the same
// outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/check.h"
#include "database/load.h"
#include "database/session.h"
#include "output/export.h"
#include "platform/file_backend.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using namespace pdb_writer;

// A file's bytes, served as the system would, with how often each byte was delivered.
class CountingFile : public SystemFile {
public:
    CountingFile(Bytes bytes, FileStatus status) : m_bytes(std::move(bytes)), m_status(status), m_reads(m_bytes.size()) {}
    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        const std::uint64_t available = position < m_bytes.size() ? m_bytes.size() - position : 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
        ++m_calls;
        for (std::uint32_t at = 0; at < got; ++at) {
            buffer[at] = m_bytes[position + at];
            ++m_reads[position + at];
        }
        return got;
    }
    FileStatus Status() const override { return m_status; }
    const std::vector<int>& Reads() const { return m_reads; }
    int Calls() const { return m_calls; }

private:
    Bytes m_bytes;
    FileStatus m_status;
    std::vector<int> m_reads;
    int m_calls = 0;
};

// Three tracks, one of them a choice, over 400 data records, every seventh deleted (not the last).
Bytes Database() {
    std::vector<Record> records = {{SummaryRecord(400, 3, 1)},
                                   {DefinitionsRecord({{kInteger, 0, "n"}, {kReal, 0, "r"}, {kChoice, 0, "c"}},
                                                      {{{"low", "high"}}})}};
    for (int i = 0; i < 400; ++i) {
        records.push_back({DataRecord(DayNumber(2001, 1, 1) + static_cast<std::uint32_t>(i))
                               .Integer(i)
                               .Real(static_cast<float>(i) / 4)
                               .Choice(static_cast<std::uint8_t>(i % 2)),
                           static_cast<std::uint8_t>(i % 7 == 3 ? 0x80 : 0)});
    }
    return BuildPdb({}, records);
}

ExportOptions Options(ExportFormat format) {
    ExportOptions options;
    options.format = format;
    return options;
}

// A check made along the page's two walks, or one made first and an export after it (as
// for a damaged layout), reads each byte of the records once, in a few reads (records 0
// and 1, then the rest), and none of the bytes after the last record, which no reader
// needs. The header and the entry list are the open's, read before the counting file is
// attached.
TEST(HeldBytes, TheCheckAndTheWalksOfACommandReadEachByteOnceAndNoFurther) {
    test_support::TempDir dir;
    Bytes bytes = Database();
    const std::size_t needed = bytes.size();
    bytes.resize(needed + 1000, 0x5A);
    const std::string path = dir.Write("CorvelDB.pdb", bytes);
    const std::function<void(DatabaseSession&)> commands[] = {
        [](DatabaseSession& session) {
            CheckAlongWalk along(session);
            test_support::StringSink page;
            ASSERT_TRUE(WriteExport(session, Options(ExportFormat::html), page));
            EXPECT_EQ(along.Finish().verdict, CheckVerdict::sound);
        },
        [](DatabaseSession& session) {
            EXPECT_EQ(CheckFindings(session).verdict, CheckVerdict::sound);
            test_support::StringSink csv;
            ASSERT_TRUE(WriteExport(session, Options(ExportFormat::csv), csv));
        },
    };
    for (const auto& command : commands) {
        DatabaseSession session;
        session.Open(path);
        auto counting = std::make_unique<CountingFile>(bytes, *StatusOfPath(path));
        const CountingFile& file = *counting;
        session.File().Attach(std::move(counting));  // read again from the start, counted
        command(session);
        std::vector<int> once(bytes.size(), 0);
        std::fill(once.begin() + static_cast<std::ptrdiff_t>(session.EntryListEnd()), once.begin() + static_cast<std::ptrdiff_t>(needed), 1);
        EXPECT_EQ(file.Reads(), once);
        EXPECT_LE(file.Calls(), 3);
        session.File().Close();
    }
}

// A session that holds less than the records need reads them from the file one at a time,
// whole or cut short: the report, the typed formats and the check are those of a session
// that holds them, and it holds none of them.
TEST(HeldBytes, RecordsThatNeedMoreThanTheSessionHoldsAreReadFromTheFileAlike) {
    test_support::TempDir dir;
    const Bytes whole = Database();
    // What a session makes of the file: the report, the outputs, the findings; then how
    // many bytes it held. The file is let go after, as Windows holds it without sharing.
    struct Made {
        std::vector<std::string> report;
        std::vector<std::string> outputs;
        std::size_t findings = 0;
        std::size_t held = 0;
    };
    const auto make = [](DatabaseSession& session, const std::string& path) {
        Made made;
        StringReportList report;
        LoadDatabase(session, path, report);
        made.report = report.lines;
        for (const ExportFormat format : {ExportFormat::legacy, ExportFormat::csv, ExportFormat::json, ExportFormat::html}) {
            test_support::StringSink sink;
            WriteExport(session, Options(format), sink);
            made.outputs.push_back(sink.bytes);
        }
        made.findings = CheckFindings(session).findings.size();
        made.held = session.File().Held().size();
        session.File().Close();
        return made;
    };
    for (const std::size_t size : {whole.size(), whole.size() * 2 / 3 + 5}) {
        SCOPED_TRACE(size);
        const std::string path = dir.Write("CorvelDB.pdb", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
        DatabaseSession heldSession;
        DatabaseSession unheldSession(1000);
        const Made held = make(heldSession, path);
        const Made unheld = make(unheldSession, path);
        EXPECT_EQ(unheld.report, held.report);
        EXPECT_EQ(unheld.outputs, held.outputs);
        EXPECT_EQ(unheld.findings, held.findings);
        EXPECT_EQ(unheld.held, 0u);
        EXPECT_EQ(held.held, size - heldSession.EntryListEnd());
    }
}

}  // namespace
