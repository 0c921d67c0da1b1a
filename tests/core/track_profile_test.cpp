/*
 * Checks track profiles in two stages. TrackProfile::Parse turns JSON text into entries that carry
 * their line, or throws a ProfileError naming the file and line. FactsOf and TimeColumnOf then
 * match the parsed profile to a table's columns, where a profile that parsed well can still be
 * refused. The tests follow that order: reading, refusing bad text, matching, and refusing
 * profiles that do not suit the columns.
 */
#include "database/track_profile.h"

#include <gtest/gtest.h>

#include "database/table.h"

namespace {

// Key and name are separate arguments so that a test can give two columns one name under different
// keys, which the matching by key and then by name depends on.
TableColumn Column(std::string key, std::string name, TrackType type) {
    TableColumn column;
    column.key = std::move(key);
    column.name = std::move(name);
    column.type = type;
    return column;
}

// The message of the ProfileError that reading `text` gives, or "" when it reads.
std::string ReadError(std::string_view text) {
    try {
        TrackProfile::Parse(text, "tracks.json");
    } catch (const ProfileError& error) {
        return error.what();
    }
    // An empty result fails a refusal case too: searching "" for a message that is not empty gives
    // npos.
    return "";
}

TEST(TrackProfile, ReadsEveryMemberWithItsLine) {
    const TrackProfile profile = TrackProfile::Parse(R"({"tracks": {
  "Weight": {"unit": "kg", "display": "kg",
             "code": {"system": "http://loinc.org", "code": "29463-7", "display": "Body weight"},
             "target": {"low": 60, "high": 80.5}, "decimals": 1},
  "Pill": {"name": "Pill", "type": "yes/no", "unit": "", "display": "",
           "code": {"system": "", "code": "", "display": ""}, "target": {"low": null, "high": null}, "decimals": null}
},
"time": {"track": "Taken", "offset": "-05:00"}})",
                                                     "tracks.json");
    // This is an assertion because the lines below index both entries, and a shorter list would be
    // read past its end.
    ASSERT_EQ(profile.Entries().size(), 2u);
    const ProfileEntry& weight = profile.Entries()[0];
    EXPECT_EQ(weight.name, "Weight");
    EXPECT_EQ(weight.line, 2);
    EXPECT_EQ(weight.facts.unit, "kg");
    ASSERT_TRUE(weight.facts.code);
    EXPECT_EQ(weight.facts.code->code, "29463-7");
    // 80.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(weight.facts.targetHigh, 80.5);
    EXPECT_EQ(weight.facts.decimals, 1);
    // A starting profile's empty members say nothing.
    const ProfileEntry& pill = profile.Entries()[1];
    EXPECT_EQ(pill.line, 5);
    EXPECT_TRUE(pill.facts.unit.empty());
    EXPECT_FALSE(pill.facts.code);
    EXPECT_FALSE(pill.facts.HasTarget());
    EXPECT_FALSE(pill.facts.decimals);
    ASSERT_TRUE(profile.Time());
    EXPECT_EQ(profile.Time()->offset, "-05:00");
}

TEST(TrackProfile, RefusesWhatItCannotReadNamingTheLine) {
    const struct {
        const char* text;
        // Only a part of the expected message. The JSON syntax case stops after "not JSON: ",
        // which leaves the parser's own wording free.
        const char* message;
    } cases[] = {
        {"{\"tracks\": {\n\"A\": {\"unit\": \"kg\"},\n}}", "tracks.json:3: not JSON: "},
        {"[1]", "tracks.json:1: a track profile is an object"},
        {"{\"tracks\": {\"A\": {\"target\":\n{\"low\": 1e999}}}}", "tracks.json:2: not JSON: number overflow"},
        {"{\"track\": {}}", "tracks.json:1: \"track\" is not a member of a track profile"},
        {"{\"tracks\": {\n\"A\": {\"unti\": \"kg\"}}}", "tracks.json:2: \"unti\" is not a member of a track"},
        {"{\"tracks\": {\"A\": {},\n\"A\": {}}}", "tracks.json:2: \"A\" is given twice"},
        {"{\"tracks\": {\"A\": 3}}", "tracks.json:1: the track \"A\" is not an object"},
        {"{\"tracks\": {\"A\": {\n\"unit\": 3}}}", "tracks.json:2: the unit of \"A\" is not a text"},
        {"{\"tracks\": {\"A\": {\"code\": {\"code\": \"29463-7\"}}}}", "needs both a system and a code"},
        {"{\"tracks\": {\"A\": {\"code\": {\"system\": \"loinc\", \"code\": \"1\"}}}}", "is not a URL"},
        {"{\"tracks\": {\"A\": {\"target\": {\"low\": 9, \"high\": 1}}}}", "has its low above its high"},
        {"{\"tracks\": {\"A\": {\"target\": {\"low\": \"9\"}}}}", "the low of the target of \"A\" is not a number"},
        {"{\"tracks\": {\"A\": {\"decimals\": 1.5}}}", "not a whole number from 0 to 9"},
        {"{\"tracks\": {\"A\": {\"decimals\": 10}}}", "not a whole number from 0 to 9"},
        {"{\"time\": {\"track\": \"T\"}}", "needs both a track and the offset"},
        {"{\"time\": {\"track\": \"T\", \"offset\": \"+2:00\"}}", "is not an offset from UTC"},
        {"{\"time\": {\"track\": \"T\", \"offset\": \"+15:00\"}}", "is not an offset from UTC"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(ReadError(c.text).find(c.message), std::string::npos) << c.text << "\n -> " << ReadError(c.text);
    }
    // The other side of the refusals: an empty profile and an empty track list both read, and
    // +14:00 is taken where +15:00 above is refused.
    for (const char* good : {"{}", "{\"tracks\": {}}", "{\"time\": {\"track\": \"T\", \"offset\": \"Z\"}}",
                             "{\"time\": {\"track\": \"T\", \"offset\": \"+14:00\"}}"}) {
        EXPECT_EQ(ReadError(good), "") << good;
    }
}

TEST(TrackProfile, MatchesColumnsByKeyThenByName) {
    // The first two columns share the name "Weight", and only the first has it as its key too.
    const std::vector<TableColumn> columns = {
        Column("Weight", "Weight", TrackType::real),
        Column("Weight (2)", "Weight", TrackType::real),
        Column("Pill", "Pill", TrackType::yesNo),
        Column("Taken", "Taken", TrackType::timeOfDay),
    };
    // The delimiter json is needed because the text contains )" after "Weight (2", which would end
    // a plain R"( literal.
    const TrackProfile byName = TrackProfile::Parse(R"json({"tracks": {"Weight (2)": {"unit": "[lb_av]"}, "Pill": {}}})json", "p.json");
    // The result runs parallel to the columns, one pointer for each, null where no entry describes
    // the column.
    const std::vector<const TrackFacts*> facts = byName.FactsOf(columns);
    ASSERT_EQ(facts.size(), columns.size());
    EXPECT_EQ(facts[0], nullptr);  // the key wins over the name
    ASSERT_NE(facts[1], nullptr);
    EXPECT_EQ(facts[1]->unit, "[lb_av]");
    // Pill's entry is empty, yet the pointer is not null: being described is told apart from
    // having something to say.
    EXPECT_NE(facts[2], nullptr);
    EXPECT_EQ(facts[3], nullptr);

    // A name that is no key describes every track of that name.
    std::vector<TableColumn> renamed = columns;
    // Now no key equals "Weight", so the entry falls back to the name and reaches the first two
    // columns. The change is made on a copy, as the time check below still uses the original
    // columns.
    renamed[0].key = "Weight (1)";
    const TrackProfile shared = TrackProfile::Parse(R"({"tracks": {"Weight": {"unit": "kg"}}})", "p.json");
    const std::vector<const TrackFacts*> both = shared.FactsOf(renamed);
    EXPECT_NE(both[0], nullptr);
    // Equal pointers show that both columns share one entry's facts.
    EXPECT_EQ(both[0], both[1]);

    const TrackProfile timed = TrackProfile::Parse(R"({"time": {"track": "Taken", "offset": "Z"}})", "p.json");
    // The result is an index into the columns, and Taken is at index 3.
    EXPECT_EQ(timed.TimeColumnOf(columns), 3u);
}

TEST(TrackProfile, RefusesAProfileThatDoesNotFitTheTracks) {
    const std::vector<TableColumn> columns = {
        Column("Weight", "Weight", TrackType::real),
        Column("Pill", "Pill", TrackType::yesNo),
        Column("Mood", "Mood", TrackType::choice),
    };
    const struct {
        const char* profile;
        const char* message;
    } cases[] = {
        {"{\"tracks\": {\n\"Wieght\": {}}}", "p.json:2: \"Wieght\" matches no track"},
        {"{\"tracks\": {\"Pill\": {\"target\": {\"high\": 1}}}}", "not a number track"},
        {"{\"tracks\": {\"Mood\": {\"decimals\": 1}}}", "not a number track"},
        {"{\"time\": {\"track\": \"Pill\", \"offset\": \"Z\"}}", "is not a time track"},
        {"{\"time\": {\"track\": \"Taken\", \"offset\": \"Z\"}}", "the time track \"Taken\" matches no track"},
    };
    for (const auto& c : cases) {
        // Parsing stays outside the try block, so a ProfileError from here would fail the test
        // instead of passing for a refusal by FactsOf.
        const TrackProfile profile = TrackProfile::Parse(c.profile, "p.json");
        try {
            // The last two cases have no tracks at all, only a time member, so this call must
            // check the time track as well.
            profile.FactsOf(columns);
            // Reached only when nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.profile << " was taken";
        } catch (const ProfileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
