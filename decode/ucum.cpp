/*
 * Checks a unit code against the UCUM grammar and answers with the first problem found, as a
 * phrase for a message, or with nothing when the code is well formed. An empty code and characters
 * that no code holds are refused first, so the parser meets only printable ASCII. The parser then
 * descends through terms, components and simple units with one shared cursor, and looks each
 * simple unit up in the sorted atom and prefix tables, whole or as a prefix and an atom. The first
 * failure stores its phrase and ends the descent.
 */
#include "decode/ucum.h"

#include <algorithm>
#include <array>
#include <utility>

#include "decode/ucum_atoms.h"

// The case-sensitive grammar of UCUM:
//   main-term   := "/" term | term
//   term        := component (("." | "/") component)*
//   component   := annotatable annotation? | annotation | factor annotation? | "(" term ")"
//   annotatable := simple-unit exponent?      exponent := ("+" | "-")? digits
//   simple-unit := atom | prefix metric-atom  factor   := digits
//   annotation  := "{" ASCII 33 to 126 but "{" and "}" "}"
// A factor takes an annotation because LOINC writes counts per hundred that way
// ("/100{WBCs}").

namespace {

// Both tables are searched by bisection, so a row out of order could hide valid codes; here it
// stops the build instead.
static_assert(std::ranges::is_sorted(kUcumAtoms, {}, &UcumAtom::code));
static_assert(std::ranges::is_sorted(kUcumPrefixes));

// Returns a pointer into the table, or null. The lower bound is merely the first code not less
// than the one sought, hence the comparison after it.
const UcumAtom* FindAtom(std::string_view code) {
    const auto found = std::ranges::lower_bound(kUcumAtoms, code, {}, &UcumAtom::code);
    return found != kUcumAtoms.end() && found->code == code ? &*found : nullptr;
}

bool IsPrefix(std::string_view code) { return std::ranges::binary_search(kUcumPrefixes, code); }

std::string Quoted(std::string_view text) {
    std::string quoted(1, '"');
    quoted.append(text).push_back('"');
    return quoted;
}

// What people write for the units of home monitoring, and UCUM's code for each.
// ("ft" is not among them: it is a femtotonne.)
using Spelling = std::pair<std::string_view, std::string_view>;
// Consulted only after a unit has failed the tables, and compared exactly, case included. The
// search is linear, so the rows may stand in any order.
constexpr std::array<Spelling, 26> kCommonSpellings{{
    {"bpm", "/min"},      {"cc", "mL"},          {"celsius", "Cel"},  {"degC", "Cel"},
    {"degF", "[degF]"},   {"fahrenheit", "[degF]"}, {"feet", "[ft_i]"},
    {"hour", "h"},        {"hours", "h"},        {"hr", "h"},         {"hrs", "h"},
    {"in", "[in_i]"},     {"inch", "[in_i]"},    {"kgs", "kg"},       {"lb", "[lb_av]"},
    {"lbs", "[lb_av]"},   {"mcg", "ug"},         {"mins", "min"},     {"mmHg", "mm[Hg]"},
    {"oz", "[oz_av]"},    {"pound", "[lb_av]"},  {"pounds", "[lb_av]"}, {"sec", "s"},
    {"step", "{steps}"},  {"steps", "{steps}"},  {"stone", "[stone_av]"},
}};

// Each reading method leaves the cursor just past what it read and returns true, or stores a
// phrase through Fail and returns false, which the callers pass straight up. An instance parses
// once, and the viewed code must outlive it.
class UcumParser {
public:
    explicit UcumParser(std::string_view code) : m_code(code) {}

    std::optional<std::string> MainTerm() {
        // The cursor moves only if the slash is there: "/min" goes on at "min", while "/" alone
        // ends here.
        if (Peek() == '/' && ++m_at == m_code.size()) return "a unit missing after \"/\"";
        if (!Term()) return m_problem;
        if (!AtEnd()) return "unbalanced parentheses";  // a term ends at the end or at a ")"
        return std::nullopt;
    }

private:
    // Parentheses recurse through Term and Component, so this bounds the call stack. Only those
    // open at once count: 64 pass, the 65th fails.
    static constexpr int kMostNesting = 64;  // deeper parentheses than any unit needs

    bool AtEnd() const { return m_at >= m_code.size(); }
    // The NUL at the end cannot be mistaken for a character of the code, because control
    // characters were refused before parsing.
    char Peek() const { return AtEnd() ? '\0' : m_code[m_at]; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    // The characters that end a simple unit outside square brackets.
    static bool EndsUnit(char c) {
        return IsDigit(c) || c == '.' || c == '/' || c == '(' || c == ')' || c == '{' || c == '}' || c == '+' ||
               c == '-';
    }

    // "10*" and "10^": the atoms that begin with digits.
    bool StartsTenPower() const {
        const std::string_view rest = m_code.substr(m_at);
        return rest.starts_with("10*") || rest.starts_with("10^");
    }

    bool Fail(std::string problem) {
        m_problem = std::move(problem);
        return false;
    }

    // Called only with text left, so front() has a character. For "10mL/h" the factor ends after
    // "10" and the phrase names "mL", the text up to the next operator.
    std::string MissingOperator() const {
        const std::string_view rest = m_code.substr(m_at);
        if (rest.front() == '}') return "a \"}\" without its \"{\"";
        return "missing \".\" or \"/\" before " + Quoted(rest.substr(0, rest.find_first_of("./")));
    }

    bool Term() {
        if (!Component()) return false;
        while (Peek() == '.' || Peek() == '/') {
            const char joiner = m_code[m_at++];
            if (AtEnd() || Peek() == '.' || Peek() == '/' || Peek() == ')') {
                return Fail(std::string("a unit missing after \"") + joiner + "\"");
            }
            if (!Component()) return false;
        }
        // A ")" is left unread for the caller: Parenthesized consumes it, MainTerm reports it as
        // unbalanced.
        return AtEnd() || Peek() == ')' || Fail(MissingOperator());
    }

    bool Component() {
        const char first = Peek();
        if (first == '(') return Parenthesized();
        if (first == '{') return Annotation() && NoExponentAfter("an annotation");
        if (first == '.' || first == '/') return Fail(std::string("a unit missing before \"") + first + "\"");
        if (first == ')') return Fail("unbalanced parentheses");
        if (first == '}') return Fail("a \"}\" without its \"{\"");
        if (first == '+' || first == '-') return Fail(std::string("a sign \"") + first + "\" without a unit");
        // Without the second test "10*6" would be read as the factor 10 followed by a stray "*6".
        if (IsDigit(first) && !StartsTenPower()) {
            while (IsDigit(Peek())) ++m_at;
            return Peek() != '{' || Annotation();
        }
        // The order is fixed: "m2{x}" passes, "m{x}2" is an exponent after an annotation.
        return SimpleUnit() && Exponent() && (Peek() != '{' || (Annotation() && NoExponentAfter("an annotation")));
    }

    bool Parenthesized() {
        if (++m_nesting > kMostNesting) return Fail("parentheses nested too deep");
        ++m_at;
        if (Peek() == ')') return Fail("empty parentheses");
        if (AtEnd()) return Fail("unbalanced parentheses");
        if (!Term()) return false;
        if (Peek() != ')') return Fail("unbalanced parentheses");
        ++m_at;
        --m_nesting;
        if (Peek() == '{') return Fail("an annotation after a parenthesis");
        return NoExponentAfter("a parenthesis");
    }

    bool NoExponentAfter(std::string_view what) {
        const char next = Peek();
        if (IsDigit(next) || next == '+' || next == '-') return Fail("an exponent after " + std::string(what));
        return true;
    }

    // Starts on the "{". Spaces and non-ASCII characters were refused earlier, so only braces
    // matter here.
    bool Annotation() {
        const std::size_t open = m_at++;
        for (; !AtEnd(); ++m_at) {
            if (Peek() == '}') {
                ++m_at;
                return true;
            }
            if (Peek() == '{') return Fail("a \"{\" inside the annotation " + Quoted(m_code.substr(open, m_at - open)));
        }
        return Fail("the annotation " + Quoted(m_code.substr(open)) + " without its \"}\"");
    }

    // Optional: with neither sign nor digit it reads nothing and succeeds. The digits are skipped,
    // not converted, so a long run cannot overflow.
    bool Exponent() {
        if (Peek() == '+' || Peek() == '-') {
            const char sign = m_code[m_at++];
            if (!IsDigit(Peek())) return Fail(std::string("a sign \"") + sign + "\" without the digits of an exponent");
        }
        while (IsDigit(Peek())) ++m_at;
        return true;
    }

    bool SimpleUnit() {
        const std::size_t start = m_at;
        if (StartsTenPower()) {
            m_at += 3;
        } else {
            while (!AtEnd() && !EndsUnit(Peek())) {
                // Brackets are skipped whole because they may hold digits: "mm[H2O]" would
                // otherwise end at the 2.
                if (Peek() == '[') {
                    const std::size_t close = m_code.find(']', m_at);
                    if (close == std::string_view::npos) {
                        return Fail("the \"[\" of " + Quoted(m_code.substr(start)) + " without its \"]\"");
                    }
                    m_at = close;
                }
                ++m_at;
            }
        }
        const std::string_view unit = m_code.substr(start, m_at - start);
        // In "k10*3" the scan stops at the 1 and leaves "k". A prefix that is also an atom, such
        // as "m", is instead read as that unit with an exponent.
        if (IsPrefix(unit) && !FindAtom(unit) && StartsTenPower()) {
            return Fail("a prefix on the non-metric unit " + Quoted(m_code.substr(m_at, 3)));
        }
        if (auto problem = SimpleUnitProblem(unit)) return Fail(std::move(*problem));
        return true;
    }

    // The whole unit is tried first, so "min" is the minute. Then every prefix gets its turn,
    // since one may fail where another fits: "dar" is not "da" and "r" but "d" and "ar". A
    // non-metric match is remembered and reported only if no prefix yields a metric atom.
    static std::optional<std::string> SimpleUnitProblem(std::string_view unit) {
        if (FindAtom(unit)) return std::nullopt;
        const UcumAtom* nonMetric = nullptr;
        for (const std::string_view prefix : kUcumPrefixes) {
            if (unit.size() <= prefix.size() || !unit.starts_with(prefix)) continue;
            if (const UcumAtom* atom = FindAtom(unit.substr(prefix.size()))) {
                if (atom->metric) return std::nullopt;
                nonMetric = atom;
            }
        }
        if (nonMetric) return "a prefix on the non-metric unit " + Quoted(nonMetric->code);
        if (IsPrefix(unit)) return "the prefix " + Quoted(unit) + " without a unit";
        return "unknown unit " + Quoted(unit) + Hint(unit);
    }

    static std::string Hint(std::string_view unit) {
        const auto common = std::ranges::find(kCommonSpellings, unit, &Spelling::first);
        if (common != kCommonSpellings.end()) return " (UCUM writes " + Quoted(common->second) + ")";
        std::string lower(unit);
        const auto lowerCase = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        std::ranges::transform(lower, lower.begin(), lowerCase);
        // The inequality also ends the recursion: SimpleUnitProblem may call Hint again, but with
        // text already in lower case. "KG" leads to "kg" this way.
        if (lower != unit && !SimpleUnitProblem(lower)) {
            return " (UCUM codes are case-sensitive: " + Quoted(lower) + ")";
        }
        return "";
    }

    std::string_view m_code;
    std::size_t m_at = 0;
    int m_nesting = 0;
    std::string m_problem;
};

// The first character that no UCUM code holds, in UTF-8 as the profile gives it.
std::optional<std::string> CharacterProblem(std::string_view code) {
    // Annotations are covered too, so a space inside braces is refused.
    for (std::size_t at = 0; at < code.size(); ++at) {
        const auto byte = static_cast<unsigned char>(code[at]);
        if (byte == ' ') return "a space";
        if (byte < 0x20 || byte == 0x7F) return "a control character";
        if (byte < 0x80) continue;
        // Takes the lead byte and up to three continuation bytes, so that the message quotes a
        // whole character.
        std::size_t end = at + 1;
        while (end < code.size() && end - at < 4 && (static_cast<unsigned char>(code[end]) & 0xC0) == 0x80) ++end;
        const std::string_view character = code.substr(at, end - at);
        std::string problem = "the character " + Quoted(character) + ", which is not ASCII";
        if (character == "\u00B5" || character == "\u03BC") problem += " (UCUM writes micro as \"u\": \"ug\")";
        if (character == "\u00B0") problem += " (UCUM writes \"Cel\" and \"[degF]\")";
        return problem;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> UcumProblem(std::string_view code) {
    if (code.empty()) return "an empty unit";
    if (auto problem = CharacterProblem(code)) return problem;
    return UcumParser(code).MainTerm();
}
