// The names of a batch's outputs: each the first of NAME, NAME-2, NAME-3, ... that no
// earlier output took, letter case aside, however the inputs are named and however many.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/output_names.h"

namespace {

TEST(OutputNames, CountsTakeTheFirstNameNoEarlierOutputTook) {
    struct Case {
        std::vector<std::string> inputs;
        std::vector<std::string> names;
    };
    std::vector<Case> cases = {
        {{"a/X.pdb", "a/X.pdb", "a/X.pdb"}, {"X.csv", "X-2.csv", "X-3.csv"}},
        {{"a/X.pdb", "a/X.pdb", "a/X-2.pdb"}, {"X.csv", "X-2.csv", "X-2-2.csv"}},  // a name that ends in -2
        {{"a/X-2.pdb", "a/X.pdb", "a/X.pdb", "a/X.pdb"}, {"X-2.csv", "X.csv", "X-3.csv", "X-4.csv"}},
        {{"a/X.pdb", "a/X.pdb", "a/X-3.pdb", "a/X.pdb"}, {"X.csv", "X-2.csv", "X-3.csv", "X-4.csv"}},
        {{"a/Db.pdb", "a/DB.pdb", "a/db.PDB"}, {"Db.csv", "DB-2.csv", "db-3.csv"}},  // letter case aside
        {{"a/X.pdb", "a/x-2.pdb", "a/X.pdb", "a/X-2.pdb"}, {"X.csv", "x-2.csv", "X-3.csv", "X-2-2.csv"}},
        {{"Palm/Backup/CorvelDB.pdb", "Palm/CorvelDB.pdb"}, {"CorvelDB.csv", "CorvelDB-2.csv"}},  // Backup left out
        {{"u/JohnDo/Backup/C.pdb", "u/JohnDo/C.pdb", "u/JaneRo/Backup/C.pdb"},
         {"JohnDo-C.csv", "JohnDo-C-2.csv", "JaneRo-C.csv"}},
        {{"a/X.pdb", "b/X.pdb", "a/X.pdb", "b/x.pdb"}, {"a-X.csv", "b-X.csv", "a-X-2.csv", "b-x-2.csv"}},
    };
    // Many copies of one file, after a name that one of their counts would take.
    Case copies{{"a/X-5.pdb"}, {"X-5.csv"}};
    for (int copy = 1; copy <= 20000; ++copy) {
        copies.inputs.push_back("a/X.pdb");
        const int count = copy < 5 ? copy : copy + 1;
        copies.names.push_back(count == 1 ? "X.csv" : "X-" + std::to_string(count) + ".csv");
    }
    cases.push_back(copies);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs.size() > 10 ? "many copies" : testing::PrintToString(c.inputs));
        EXPECT_EQ(OutputNames(c.inputs, ".csv"), c.names);
    }
}

// The rule itself, for inputs of one folder: the first free count, tried from the start.
std::vector<std::string> FirstFreeNames(const std::vector<std::string>& stems) {
    const auto folded = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const std::string& stem : stems) {
        std::string name = stem + ".csv";
        for (int count = 2; taken.contains(folded(name)); ++count) name = stem + "-" + std::to_string(count) + ".csv";
        taken.insert(folded(name));
        names.push_back(name);
    }
    return names;
}

TEST(OutputNames, RandomListsOfLookalikeNamesGetTheFirstFreeCounts) {
    const std::vector<std::string> pool = {"X", "x", "X-2", "x-2", "X-3", "X-2-2", "X-1", "X-02", "Y", "y-2"};
    std::mt19937 random(20260601);
    for (int list = 0; list < 500; ++list) {
        std::vector<std::string> stems(1 + random() % 12);
        for (std::string& stem : stems) stem = pool[random() % pool.size()];
        std::vector<std::string> inputs;
        for (const std::string& stem : stems) inputs.push_back("a/" + stem + ".pdb");
        SCOPED_TRACE(testing::PrintToString(stems));
        ASSERT_EQ(OutputNames(inputs, ".csv"), FirstFreeNames(stems));
    }
}

}  // namespace
