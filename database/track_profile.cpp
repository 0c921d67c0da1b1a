/*
 * Turns the JSON text of a track profile into checked entries, then fits those entries to the
 * columns of a table. Read takes in the file and hands its text to Parse, which first builds the
 * JSON tree together with a map from each member's path to its line. It then walks the tree
 * through a MemberReader, which looks up that line when a check fails. FactsOf and TimeColumnOf
 * run later against given columns and use only the entries, the time and the file name kept in the
 * profile. The first fault a step meets ends the work with a ProfileError.
 */
#include "database/track_profile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "database/table.h"
#include "decode/track_type.h"
#include "decode/ucum.h"

// Keeps the members in the order of the file, so that the first of them at fault is named.
using Json = nlohmann::ordered_json;

namespace {

// A reader of the profile's characters that counts the lines it has passed, so that each
// member's key is known with its line: the parser takes a key's characters up to its
// closing quote and no further before it hands the key on.
class LineCountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The count lives outside the iterator, so copies the parser makes or moves still add to the
    // one count that the callback reads. It must outlive them all.
    LineCountingIterator(const char* at, int* newlines) : m_at(at), m_newlines(newlines) {}
    reference operator*() const { return *m_at; }
    LineCountingIterator& operator++() {
        // A newline counts once it is passed, so the line being read is the count plus 1.
        if (*m_at == '\n') ++*m_newlines;
        ++m_at;
        return *this;
    }
    LineCountingIterator operator++(int) {
        LineCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const LineCountingIterator& other) const { return m_at == other.m_at; }
    bool operator!=(const LineCountingIterator& other) const { return m_at != other.m_at; }

private:
    const char* m_at;
    int* m_newlines;
};

// The line, from 1, of the byte at `offset` of `text`.
int LineAt(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// A member's place: its keys from the top, joined by NUL.
using MemberPath = std::string;

MemberPath PathOf(std::initializer_list<std::string_view> keys) {
    MemberPath path;
    for (std::string_view key : keys) {
        if (!path.empty()) path += '\0';
        path += key;
    }
    return path;
}

struct ParsedProfile {
    Json root;
    std::map<MemberPath, int> lines;  // the line of each member's key
};

// Parses `text`, keeping each member's line. Throws ProfileError for text that is not
// JSON, or that gives a member twice (the reader would keep one of them without a word).
ParsedProfile ParseWithLines(std::string_view text, const std::string& fileName) {
    ParsedProfile parsed;
    int newlines = 0;
    std::vector<std::string> keys;  // of the members that enclose the one being read
    std::string duplicate;
    int duplicateLine = 0;
    const auto callback = [&](int depth, Json::parse_event_t event, Json& value) {
        if (event == Json::parse_event_t::key) {
            // The depth is 1 for a key of the top object, so depth - 1 keys enclose this one.
            // After "tracks", "Weight", "unit" (depth 3), a "time" at depth 1 cuts the list to
            // nothing before it is added.
            keys.resize(static_cast<std::size_t>(std::max(depth - 1, 0)));
            keys.push_back(value.get<std::string>());
            MemberPath path;
            for (const std::string& key : keys) {
                if (!path.empty()) path += '\0';
                path += key;
            }
            // emplace leaves an existing path alone, so its failure is the sign of a repeated
            // member. Only the first repeat is noted, and it is thrown after the parse: text that
            // is also broken further down is reported as not JSON instead.
            if (!parsed.lines.emplace(path, newlines + 1).second && duplicate.empty()) {
                duplicate = keys.back();
                duplicateLine = newlines + 1;
            }
        }
        // True keeps the value in the tree; false would drop it.
        return true;
    };
    // parse_error derives from Json::exception, so its handler has to stand first; the general one
    // would otherwise take syntax errors too and lose their byte position.
    try {
        parsed.root = Json::parse(LineCountingIterator(text.data(), &newlines),
                                  LineCountingIterator(text.data() + text.size(), &newlines), callback);
    } catch (const Json::parse_error& error) {
        // The reader's own words begin with its name and numbers; the reason follows the
        // last ": ".
        std::string reason = error.what();
        if (const auto colon = reason.rfind(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        // error.byte counts from 1 and LineAt from 0. A byte of 0 gives no position, and taking 1
        // from it would wrap to a huge offset.
        const int line = error.byte == 0 ? 1 : LineAt(text, error.byte - 1);
        throw ProfileError(fileName + ":" + std::to_string(line) + ": not JSON: " + reason);
    } catch (const Json::exception& error) {  // a number out of a double's range: where the reader stands
        std::string reason = error.what();
        // Cuts the bracketed exception name and number that the library puts in front. The first
        // "] " is taken, since the reason itself may contain another.
        if (const auto bracket = reason.find("] "); bracket != std::string::npos) reason = reason.substr(bracket + 2);
        throw ProfileError(fileName + ":" + std::to_string(newlines + 1) + ": not JSON: " + reason);
    }
    if (!duplicate.empty()) {
        throw ProfileError(fileName + ":" + std::to_string(duplicateLine) + ": \"" + duplicate +
                           "\" is given twice in the same object");
    }
    return parsed;
}

// Reads the members of one profile object, each as its checks say, with the messages
// naming the line of the member at fault.
class MemberReader {
public:
    // Keeps references only: the parsed profile and the file name must outlive the reader.
    MemberReader(const ParsedProfile& parsed, const std::string& fileName) : m_parsed(parsed), m_fileName(fileName) {}

    int LineOf(const MemberPath& path) const {
        const auto found = m_parsed.lines.find(path);
        return found == m_parsed.lines.end() ? 1 : found->second;
    }

    // Never returns, which lets the checks below use the value right after a failed test without a
    // branch of their own.
    [[noreturn]] void Fail(const MemberPath& path, const std::string& reason) const {
        throw ProfileError(m_fileName + ":" + std::to_string(LineOf(path)) + ": " + reason);
    }

    // Refuses a member of `object` whose name is not one of `known`.
    void OnlyMembers(const Json& object, const MemberPath& path, std::initializer_list<std::string_view> known,
                     const std::string& what) const {
        for (const auto& [name, value] : object.items()) {
            (void)value;
            // Stops at the first unknown member in file order, so a misspelt "unti" is reported at
            // its own line with the list of names that would be accepted.
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                std::string names;
                for (std::string_view each : known) names += (names.empty() ? "\"" : ", \"") + std::string(each) + "\"";
                Fail(Child(path, name), "\"" + name + "\" is not a member of " + what + " (it has " + names + ")");
            }
        }
    }

    // A text member, or empty where it is absent or null.
    std::string Text(const Json& object, const MemberPath& path, const char* name, const std::string& what) const {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) return {};
        if (!found->is_string()) Fail(Child(path, name), "the " + std::string(name) + " of " + what + " is not a text");
        return found->get<std::string>();
    }

    // Whole numbers are converted to double as well. Absent and null both give none, which keeps a
    // missing bound distinct from a bound of 0.
    std::optional<double> Number(const Json& object, const MemberPath& path, const char* name,
                                 const std::string& what) const {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) return std::nullopt;
        if (!found->is_number()) Fail(Child(path, name), "the " + std::string(name) + " of " + what + " is not a number");
        const double number = found->get<double>();
        if (!std::isfinite(number)) Fail(Child(path, name), "the " + std::string(name) + " of " + what + " is out of range");
        return number;
    }

    // The result points into the parsed tree and is valid only as long as that tree is. Null
    // stands for a member that is absent or null.
    const Json* Object(const Json& object, const MemberPath& path, const char* name, const std::string& what) const {
        const auto found = object.find(name);
        if (found == object.end() || found->is_null()) return nullptr;
        if (!found->is_object()) Fail(Child(path, name), "the " + std::string(name) + " of " + what + " is not an object");
        return &*found;
    }

    // The top object's path is empty, so its members get no leading NUL: "tracks" stays "tracks",
    // and "Weight" below it becomes "tracks", NUL, "Weight".
    static MemberPath Child(const MemberPath& path, std::string_view name) {
        return path.empty() ? std::string(name) : path + '\0' + std::string(name);
    }

private:
    const ParsedProfile& m_parsed;
    const std::string& m_fileName;
};

// `path` serves to find lines and `name` to word the messages. Unknown members are refused before
// any value is looked at.
TrackFacts ReadFacts(const MemberReader& reader, const Json& entry, const MemberPath& path, const std::string& name) {
    const std::string what = "\"" + name + "\"";
    // "name" and "type" say which track the entry is for, as `mavrix-cli profile` writes them.
    reader.OnlyMembers(entry, path, {"name", "type", "unit", "display", "code", "target", "decimals"}, "a track");
    // The results are dropped on purpose: the calls are there to refuse a "name" or "type" that is
    // not a text.
    reader.Text(entry, path, "name", what);
    reader.Text(entry, path, "type", what);

    TrackFacts facts;
    facts.unit = reader.Text(entry, path, "unit", what);
    // An empty unit means none was given, so it is not put to the UCUM check.
    if (!facts.unit.empty()) {
        if (const auto problem = UcumProblem(facts.unit)) {
            reader.Fail(MemberReader::Child(path, "unit"),
                        "the unit \"" + facts.unit + "\" of " + what + " is not a UCUM code: " + *problem);
        }
    }
    facts.display = reader.Text(entry, path, "display", what);

    if (const Json* code = reader.Object(entry, path, "code", what)) {
        const MemberPath codePath = MemberReader::Child(path, "code");
        reader.OnlyMembers(*code, codePath, {"system", "code", "display"}, "a code");
        TrackCode read{reader.Text(*code, codePath, "system", "the code of " + what),
                       reader.Text(*code, codePath, "code", "the code of " + what),
                       reader.Text(*code, codePath, "display", "the code of " + what)};
        // A code object whose three texts are all empty or absent counts as no code and leaves
        // facts.code unset. A display alone is refused, because it identifies nothing without a
        // system and a code.
        if (!read.code.empty() || !read.system.empty() || !read.display.empty()) {
            if (read.code.empty() || read.system.empty()) {
                reader.Fail(codePath, "the code of " + what + " needs both a system and a code");
            }
            if (read.system.find(':') == std::string::npos) {
                reader.Fail(MemberReader::Child(codePath, "system"),
                            "the code system \"" + read.system + "\" of " + what + " is not a URL");
            }
            facts.code = std::move(read);
        }
    }

    if (const Json* target = reader.Object(entry, path, "target", what)) {
        const MemberPath targetPath = MemberReader::Child(path, "target");
        reader.OnlyMembers(*target, targetPath, {"low", "high"}, "a target");
        facts.targetLow = reader.Number(*target, targetPath, "low", "the target of " + what);
        facts.targetHigh = reader.Number(*target, targetPath, "high", "the target of " + what);
        // Either bound may stand alone, and equal bounds are accepted; 80 to 60 is refused.
        if (facts.targetLow && facts.targetHigh && *facts.targetLow > *facts.targetHigh) {
            reader.Fail(targetPath, "the target of " + what + " has its low above its high");
        }
    }

    if (const auto decimals = reader.Number(entry, path, "decimals", what)) {
        // 2.0 passes as 2, while 1.5 differs from its floor and fails. The range is settled here,
        // so the cast to int below always fits.
        if (*decimals != std::floor(*decimals) || *decimals < 0 || *decimals > 9) {
            reader.Fail(MemberReader::Child(path, "decimals"), "the decimals of " + what + " are not a whole number from 0 to 9");
        }
        facts.decimals = static_cast<int>(*decimals);
    }
    return facts;
}

// Whether `offset` is "Z" or [+-]HH:MM with HH at most 14 and MM at most 59.
bool IsUtcOffset(std::string_view offset) {
    if (offset == "Z") return true;
    // The length is tested first: the indexes 0 to 5 used here and below exist only in a text of
    // six characters.
    if (offset.size() != 6 || (offset[0] != '+' && offset[0] != '-') || offset[3] != ':') return false;
    for (std::size_t i : {1u, 2u, 4u, 5u}) {
        if (offset[i] < '0' || offset[i] > '9') return false;
    }
    // The digits have been checked by now, so "+05:30" gives 5 and 30.
    const int hours = (offset[1] - '0') * 10 + (offset[2] - '0');
    const int minutes = (offset[4] - '0') * 10 + (offset[5] - '0');
    // 14 hours is the outer limit and takes no minutes: "+14:00" passes and "+14:30" does not,
    // although each of its parts is in range.
    return hours <= 14 && minutes <= 59 && (hours < 14 || minutes == 0);
}

bool IsNumberTrack(TrackType type) { return type == TrackType::integer || type == TrackType::real; }

}  // namespace

TrackProfile TrackProfile::Read(const std::string& path) {
    // A folder opens as a stream that reads as empty, which would pass for text that is not JSON.
    if (std::error_code error; std::filesystem::is_directory(path, error)) {
        throw ProfileError(path + " is a folder, not a track profile");
    }
    // Binary mode keeps the bytes as they are stored, with no translation of line ends on
    // platforms that do so.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ProfileError(path + ": the track profile could not be opened");
    // A profile is a few kilobytes; a device or a pipe that never ends (/dev/zero) is
    // not read past the limit.
    constexpr std::size_t kLargestProfile = 16 * 1024 * 1024;
    std::string text;
    char piece[64 * 1024];
    // The last piece is usually short, which makes read() fail though bytes arrived; gcount()
    // catches it. A file of 100000 bytes comes as 65536, then 34464, then 0, which ends the loop.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(in.gcount()));
        // Tested after each piece, so the text held exceeds the limit by at most one piece of 64
        // KiB. Exactly 16 MiB is still accepted.
        if (text.size() > kLargestProfile) throw ProfileError(path + ": larger than 16 MiB, not a track profile");
    }
    // The end of the file also stops the loop, but only a real read error sets bad(). Without this
    // test a profile read halfway would go on to Parse.
    if (in.bad()) throw ProfileError(path + ": the track profile could not be read");
    return Parse(text, path);
}

// `parsed` stays alive for the whole function because the reader and the Json pointers below refer
// into it. What the profile keeps is copied out of it.
TrackProfile TrackProfile::Parse(std::string_view text, const std::string& fileName) {
    const ParsedProfile parsed = ParseWithLines(text, fileName);
    const MemberReader reader(parsed, fileName);
    // Has to come before the member check: items() of an array yields its indexes as names, so
    // "[1]" would be reported as having an unknown member "0".
    if (!parsed.root.is_object()) {
        throw ProfileError(fileName + ":1: a track profile is an object: {\"tracks\": {...}}");
    }
    reader.OnlyMembers(parsed.root, {}, {"tracks", "time"}, "a track profile");

    TrackProfile profile;
    profile.m_fileName = fileName;
    if (const Json* tracks = reader.Object(parsed.root, {}, "tracks", "the profile")) {
        for (const auto& [name, entry] : tracks->items()) {
            const MemberPath path = PathOf({"tracks", name});
            if (!entry.is_object()) reader.Fail(path, "the track \"" + name + "\" is not an object");
            // The line is stored with the entry because the map of lines is gone by the time
            // FactsOf needs it for a message. Entries keep the order of the file.
            profile.m_entries.push_back({name, reader.LineOf(path), ReadFacts(reader, entry, path, name)});
        }
    }
    if (const Json* time = reader.Object(parsed.root, {}, "time", "the profile")) {
        const MemberPath path = PathOf({"time"});
        reader.OnlyMembers(*time, path, {"track", "offset"}, "the time");
        ProfileTime read{reader.Text(*time, path, "track", "the time"), reader.Text(*time, path, "offset", "the time"),
                         reader.LineOf(path)};
        // Unlike an empty code, an empty time object is an error; leaving "time" out, or null, is
        // the way to give none.
        if (read.track.empty() || read.offset.empty()) {
            reader.Fail(path, "the time needs both a track and the offset from UTC of its times (\"+02:00\")");
        }
        if (!IsUtcOffset(read.offset)) {
            reader.Fail(MemberReader::Child(path, "offset"),
                        "the offset \"" + read.offset + "\" is not an offset from UTC such as \"+02:00\", \"-05:00\" or \"Z\"");
        }
        profile.m_time = std::move(read);
    }
    return profile;
}

namespace {

// The columns that an entry or the time names: the one whose key it is, else every one
// whose track has that name.
std::vector<std::size_t> ColumnsNamed(std::span<const TableColumn> columns, const std::string& name) {
    // All keys are tried before any name, so a column whose key is "Weight" is chosen alone, even
    // when an earlier column has the name "Weight" under a different key.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].key == name) return {i};
    }
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Several columns may share a name, and each of them is returned. An empty result means
        // that nothing matched; the callers turn that into an error.
        if (columns[i].name == name) named.push_back(i);
    }
    return named;
}

std::string At(const std::string& fileName, int line) { return fileName + ":" + std::to_string(line) + ": "; }

}  // namespace

// The pointers lead into m_entries, so they hold only while this profile keeps its entries.
// `givenBy` runs parallel to the result and remembers which entry filled each column, for the line
// in the message.
std::vector<const TrackFacts*> TrackProfile::FactsOf(std::span<const TableColumn> columns) const {
    std::vector<const TrackFacts*> facts(columns.size(), nullptr);
    std::vector<const ProfileEntry*> givenBy(columns.size(), nullptr);
    for (const ProfileEntry& entry : m_entries) {
        const std::vector<std::size_t> named = ColumnsNamed(columns, entry.name);
        if (named.empty()) throw ProfileError(At(m_fileName, entry.line) + "\"" + entry.name + "\" matches no track");
        for (std::size_t i : named) {
            // Two entries can reach one column when one gives its key and the other the name it
            // shares. That is refused, so the order of the entries never decides which facts hold.
            if (givenBy[i]) {
                throw ProfileError(At(m_fileName, entry.line) + "\"" + entry.name + "\" describes the track \"" +
                                   columns[i].key + "\" again (line " + std::to_string(givenBy[i]->line) + ")");
            }
            // `decimals` is tested for being present, not for its value: 0 decimals counts as
            // given.
            const bool saysOfNumbers = entry.facts.HasTarget() || entry.facts.decimals;
            if (saysOfNumbers && !IsNumberTrack(columns[i].type)) {
                throw ProfileError(At(m_fileName, entry.line) + "\"" + entry.name +
                                   "\" gives a target or decimals, but the track is not a number track");
            }
            givenBy[i] = &entry;
            facts[i] = &entry.facts;
        }
    }
    // Called for its checks alone, so a time track that does not fit the columns is reported even
    // to a caller that asks only for the facts.
    TimeColumnOf(columns);
    return facts;
}

std::optional<std::size_t> TrackProfile::TimeColumnOf(std::span<const TableColumn> columns) const {
    if (!m_time) return std::nullopt;
    const std::vector<std::size_t> named = ColumnsNamed(columns, m_time->track);
    if (named.empty()) throw ProfileError(At(m_fileName, m_time->line) + "the time track \"" + m_time->track + "\" matches no track");
    // An entry of "tracks" may describe several columns at once, but the time must come from a
    // single one, so a shared name is not enough here.
    if (named.size() > 1) {
        throw ProfileError(At(m_fileName, m_time->line) + "the time track \"" + m_time->track +
                           "\" names several tracks: give its key");
    }
    // Exactly one column is left at this point, which makes front() the match.
    if (columns[named.front()].type != TrackType::timeOfDay) {
        throw ProfileError(At(m_fileName, m_time->line) + "the time track \"" + m_time->track + "\" is not a time track");
    }
    return named.front();
}
