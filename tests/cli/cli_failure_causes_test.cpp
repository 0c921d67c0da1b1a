// What the message of a failed load says about the damage behind it: report, export and
// a batch export keep the sentence and add, from the check of the same open file, what is
// damaged and where; a failure that no finding explains keeps its message as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/messages.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

namespace fs = std::filesystem;
using namespace pdb_writer;
using test_support::RunCli;

// Three tracks and two data records, counted by `summary`.
std::vector<Record> Records(const Bytes& summary) {
    return {
        {summary},
        {DefinitionsRecord({{kInteger, 0, "Pulse"}, {kYesNo, 0, "Walked"}, {kTime, 0, "Pill"}}, {})},
        {DataRecord(35527).Integer(182).YesNo(1).Time(8, 30)},
        {DataRecord(35528).Integer(90).YesNo(0).Time(9, 5)},
    };
}

std::vector<Record> WithOffsets(std::vector<Record> records,
                                const std::vector<std::pair<std::size_t, std::uint32_t>>& offsets) {
    for (const auto& [index, offset] : offsets) records[index].offset = offset;
    return records;
}

// The lines of standard error, without their line ends.
std::vector<std::string> Lines(const std::string& err) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = err.find('\n'); end != std::string::npos; end = err.find('\n', start)) {
        std::string line = err.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

TEST(CliFailureCauses, TheMessageOfAFailedLoadSaysWhatIsDamagedAndWhere) {
    test_support::TempDir dir;
    const Bytes sound = SummaryRecord(2, 3, 0);
    Header unnamed;
    unnamed.name = std::string(32, 'n');  // no NUL: not a Corvel database, so no finding names the entry
    struct Case {
        const char* name;
        Bytes database;
        std::string message;  // after "mavrix-cli: ", FILE standing for the file's path
        // The typed formats fail too: they skip an unreachable data record (and refuse a
        // file that is not a Corvel database), not records 0 and 1.
        bool typedFails;
    };
    const Case cases[] = {
        // The walk stops at the first of them, in entry order.
        {"two-unreachable.pdb", BuildPdb({}, WithOffsets(Records(sound), {{2, 0x80000000u}, {3, 0xFFFFFFF0u}})),
         "Seek failed on FILE (damaged: entry 2 of 4 is at offset 2147483648, past where the file can be read)", false},
        {"definitions-unreachable.pdb", BuildPdb({}, WithOffsets(Records(sound), {{1, 0x90000000u}})),
         "Seek failed on FILE (damaged: entry 1 of 4 is at offset 2415919104, past where the file can be read)", true},
        {"negative-tracks.pdb", BuildPdb({}, Records(SummaryRecord(2, -3, 0))),
         "FILE: Out of memory. (damaged: the summary claims -3 tracks)", true},
        // 3 x 18 - 192: the one negative count outweighs the tracks.
        {"negative-lists.pdb", BuildPdb({}, Records(SummaryRecord(2, 3, -1))),
         "FILE: Out of memory. (damaged: the summary claims -1 choice lists)", true},
        {"negative-both.pdb", BuildPdb({}, Records(SummaryRecord(2, -3, -2))),
         "FILE: Out of memory. (damaged: the summary claims -3 tracks and -2 choice lists)", true},
        // The definitions stop the load before it reaches the entry.
        {"negative-then-unreachable.pdb",
         BuildPdb({}, WithOffsets(Records(SummaryRecord(2, -3, 0)), {{3, 0x80000000u}})),
         "FILE: Out of memory. (damaged: the summary claims -3 tracks)", true},
        {"not-corvel.pdb", BuildPdb(unnamed, WithOffsets(Records(sound), {{3, 0x80000000u}})),
         "Seek failed on FILE", false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(c.name, c.database);
        std::string message = c.message;
        message.replace(message.find("FILE"), 4, path);
        const std::string out = dir.File("out.csv");
        const std::string folder = dir.File("batch");
        std::vector<std::vector<std::string>> runs = {{"report", path},
                                                      {"export", "--format=legacy", path, out},
                                                      {"export", "--format=legacy", path, "-"},
                                                      {"export", "--format=legacy", "--output-dir", folder, path}};
        if (c.typedFails) {
            runs.insert(runs.end(), {{"export", path, out}, {"export", path, "-"}, {"export", "--output-dir", folder, path}});
        }
        for (const std::vector<std::string>& args : runs) {
            SCOPED_TRACE(testing::PrintToString(args));
            const auto result = RunCli(args);
            EXPECT_EQ(result.status, 1);
            const std::vector<std::string> lines = Lines(result.err);
            ASSERT_EQ(lines.size(), 2u) << result.err;
            EXPECT_EQ(lines[0].rfind("mavrix-cli: " + path + ": warning: ", 0), 0u) << lines[0];
            EXPECT_EQ(lines[1], "mavrix-cli: " + message);
        }
        EXPECT_FALSE(fs::exists(out));
        EXPECT_TRUE(fs::is_empty(folder));
    }
}

// Only the finding of the failure's own cause is added; every other failure keeps its
// message byte for byte, whatever the check found.
TEST(CliFailureCauses, OnlyTheFindingOfTheCauseIsAdded) {
    const std::string path = "db.pdb";
    const std::vector<CheckFinding> findings = {
        {"negative-count", "The summary counts -3 tracks and 0 choice lists, below 0."},
        {"negative-definitions-size", "The definitions' size ...", false, "the summary claims -3 tracks"},
        {"entry-unreachable", "Entries at offset 2^31 or more ...", false, "entry 5 of 6 is at offset 2147483648, ..."},
    };
    const std::vector<CheckFinding> entryAlone = {findings[2]};
    const std::vector<CheckFinding> sizeAlone = {findings[1]};

    EXPECT_EQ(DatabaseFailure(path, CFileException(CFileException::badSeek), findings),
              "Seek failed on db.pdb (damaged: entry 5 of 6 is at offset 2147483648, ...)");
    EXPECT_EQ(DatabaseFailure(path, CMemoryException(), findings),
              "db.pdb: Out of memory. (damaged: the summary claims -3 tracks)");

    struct Case {
        const char* name;
        std::shared_ptr<CException> failure;
        std::vector<CheckFinding> findings;
    };
    const Case unexplained[] = {
        {"a read the system refused", std::make_shared<CFileException>(CFileException::hardIO, "", 5), findings},
        {"a file not found", std::make_shared<CFileException>(CFileException::fileNotFound, path), findings},
        {"a seek without an unreachable entry", std::make_shared<CFileException>(CFileException::badSeek), sizeAlone},
        {"memory without a negative size", std::make_shared<CMemoryException>(), entryAlone},
    };
    for (const Case& c : unexplained) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DatabaseFailure(path, *c.failure, c.findings), DatabaseFailure(path, *c.failure));
    }
    EXPECT_EQ(DatabaseFailure(path, CMemoryException(), entryAlone), "Out of memory.");
}

}  // namespace
