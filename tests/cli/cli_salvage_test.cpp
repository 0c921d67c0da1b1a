// mavrix-cli export of damaged copies of the sample (tests/support/salvage_corpus.h), as csv
// and json: what the core makes of each copy, byte for byte, on every platform (the
// Windows build runs these under Wine), and the rows of its whole records exactly the
// lines of the sample's exports that were written on Linux.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/check.h"
#include "database/session.h"
#include "output/export.h"
#include "output/formats.h"
#include "tests/support/salvage_corpus.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"

namespace {

using test_support::RunCli;
using test_support::SalvageCase;

// The core's export of the database at `path`, with the check along it as the command has.
std::string CoreExport(const std::string& path, const std::string& format) {
    DatabaseSession session;
    session.Open(path);
    const DatabaseCheck check = CheckFindings(session);
    ExportOptions options;
    options.format = *ExportFormatNamed(format);
    options.checkFindings = &check.findings;
    test_support::StringSink sink;
    WriteExport(session, options, sink);
    return sink.bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// The lines of a format that hold a record (csv: but its first; json: those of one record
// each), each without the comma that may follow it.
std::vector<std::string> RecordLines(const std::string& text, const std::string& format) {
    std::vector<std::string> records;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string line = lines[index];
        if (format == "csv" ? index == 0 : line.rfind("{\"date\":", 0) != 0) continue;
        if (format == "json" && !line.empty() && line.back() == ',') line.pop_back();
        records.push_back(line);
    }
    return records;
}

class CliSalvage : public testing::TestWithParam<SalvageCase> {};

TEST_P(CliSalvage, TheExportIsTheCoresAndItsWholeRowsTheBundledOnes) {
    const SalvageCase& c = GetParam();
    test_support::TempDir dir;
    const std::string path = dir.Write("CorvelDB.pdb", c.bytes);
    for (const std::string format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const std::string expected = [&] {
            test_support::ScopedTimeZone zone("UTC0");  // as RunCli's
            return CoreExport(path, format);
        }();
        const auto streamed = RunCli({"export", "--format=" + format, path, "-"});
        EXPECT_TRUE(streamed.out == expected) << "standard output differs from the core's export:\n" << streamed.out;
        const std::string out = dir.File("out." + format);
        (void)RunCli({"export", "--format=" + format, path, out});
        EXPECT_TRUE(test_support::ReadWholeFile(out) == expected) << "the file differs from the core's export";

        // Each row is the bundled export's row of its date, but for the cut ones.
        std::map<std::string, std::string> bundled;  // by the row's date, its first field
        for (const std::string& line :
             RecordLines(test_support::ReadWholeFile(MAVRIX_SOURCE_DIR "/examples/CorvelDB." + format), format)) {
            bundled.emplace(line.substr(0, line.find(',')), line);
        }
        const std::vector<std::string> rows = RecordLines(streamed.out, format);
        EXPECT_EQ(rows.size(), c.counts.Rows());
        std::size_t others = 0;
        for (const std::string& row : rows) {
            const auto own = bundled.find(row.substr(0, row.find(',')));
            ASSERT_NE(own, bundled.end()) << "a row of a date the sample has not: " << row;
            others += own->second == row ? 0 : 1;
        }
        EXPECT_EQ(others, c.counts.cut) << "rows other than the bundled ones";
    }
}

// The copies of the sample that are Corvel databases. Not the one with an entry at 2^31:
// the command loads a database whose layout is damaged by the designed walk before it
// exports (cli/export_command.cpp), and that walk stops at the entry with "Seek failed",
// so the command writes no output where the core's export writes the other rows.
std::vector<SalvageCase> SampleCopies() {
    std::vector<SalvageCase> copies;
    for (const SalvageCase& c : test_support::SalvageCorpus()) {
        if (!c.notCorvel && c.name.rfind("sample-", 0) == 0 && c.counts.unreachable == 0) copies.push_back(c);
    }
    return copies;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CliSalvage, testing::ValuesIn(SampleCopies()),
                         [](const testing::TestParamInfo<SalvageCase>& info) {
                             std::string name;
                             for (const char c : info.param.name) name += c == '-' ? '_' : c;
                             return name;
                         });

}  // namespace
