/*
 * Tests UcumProblem, which gives no value for a valid unit code and a reason for a refused one.
 * One test compares it with a shared list of codes, one builds codes from each atom in kUcumAtoms,
 * and one checks the limit on nested parentheses.
 */
#include "decode/ucum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "decode/ucum_atoms.h"
#include "tests/support/test_support.h"

namespace {

// One line of the shared list, with its line number kept so that a failure can point to it.
struct CodeCase {
    bool valid;
    std::string code;
    std::string reason;
    int line;
};

// Our column of tests/core/ucum_codes.txt, which the cross-check with ucum-lhc reads too.
std::vector<CodeCase> SharedCodes() {
    std::istringstream lines(test_support::ReadWholeFile(MAVRIX_SOURCE_DIR "/tests/core/ucum_codes.txt"));
    std::vector<CodeCase> cases;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before comment lines are skipped, so the number agrees with the file as an
        // editor shows it.
        ++number;
        if (line.starts_with("#")) continue;
        std::vector<std::string> fields;
        std::istringstream tabbed(line);
        for (std::string field; std::getline(tabbed, field, '\t');) fields.push_back(field);
        // getline yields no field after a final tab, and a valid code may have no reason, so short
        // lines are filled up to make fields[3] exist.
        fields.resize(4);
        cases.push_back({fields[0] == "valid", fields[2], fields[3], number});
    }
    return cases;
}

TEST(Ucum, GivesTheSharedListsVerdictAndReason) {
    const std::vector<CodeCase> cases = SharedCodes();
    // Without this, a list that yielded no cases would pass the loop unchecked.
    ASSERT_FALSE(cases.empty());
    for (const CodeCase& c : cases) {
        const std::optional<std::string> problem = UcumProblem(c.code);
        if (c.valid) {
            EXPECT_FALSE(problem) << "ucum_codes.txt:" << c.line << " \"" << c.code << "\": " << problem.value_or("");
        } else {
            // "(valid)" stands in when no problem is reported, so a code wrongly accepted shows up
            // plainly in the failure message.
            EXPECT_EQ(problem.value_or("(valid)"), c.reason) << "ucum_codes.txt:" << c.line << " \"" << c.code << "\"";
        }
    }
}

// Every atom read whole by the grammar, brackets, dots and quotes inside it included.
TEST(Ucum, TakesEveryAtomAloneWithAnExponentAnAnnotationAndOnTheMetricOnesAPrefix) {
    for (const UcumAtom& atom : kUcumAtoms) {
        const std::string code(atom.code);
        for (const std::string& used : {code, code + "2", code + "-1", code + "{x}", "/" + code, "(" + code + ").m"}) {
            EXPECT_FALSE(UcumProblem(used)) << used << ": " << UcumProblem(used).value_or("");
        }
        if (atom.code == "10*" || atom.code == "10^") continue;  // no prefix reads before their digits
        for (const std::string_view prefix : {"k", "da", "u"}) {
            const std::string prefixed = std::string(prefix) + code;
            // A prefixed code that is itself an atom is valid whether or not the shorter atom is
            // metric, so it says nothing about prefixes.
            if (std::ranges::find(kUcumAtoms, prefixed, &UcumAtom::code) != kUcumAtoms.end()) continue;  // "cd"
            // Checks both directions: a metric atom must take the prefix, and one that is not
            // metric must refuse it.
            EXPECT_EQ(UcumProblem(prefixed).has_value(), !atom.metric)
                << prefixed << ": " << UcumProblem(prefixed).value_or("");
        }
    }
}

TEST(Ucum, RefusesParenthesesDeeperThanAnyUnitWithoutRunningOutOfStack) {
    const std::string deep = std::string(100000, '(') + "m" + std::string(100000, ')');
    EXPECT_EQ(UcumProblem(deep).value_or(""), "parentheses nested too deep");
    // Twenty levels must still read, which keeps the depth limit from being set too low.
    EXPECT_FALSE(UcumProblem(std::string(20, '(') + "m" + std::string(20, ')')));
}

}  // namespace
