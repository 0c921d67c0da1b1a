// The fhir format's parts: SHA-1 on the FIPS 180 examples and across its padding, the
// name-based UUIDs against Python's uuid.uuid5, and the Bundle of small databases: which
// values give an Observation and how, the codes, units and category from a track profile,
// the time of a profile's time track, and what the Provenance says of records left out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "database/load.h"
#include "database/report_list.h"
#include "database/session.h"
#include "database/track_profile.h"
#include "output/export.h"
#include "output/fhir/fhir_ids.h"
#include "output/fhir/name_uuid.h"
#include "output/fhir/sha1.h"
#include "tests/support/string_sink.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/pdb_writer.h"

namespace {

using namespace pdb_writer;
using Json = nlohmann::json;

std::string Hex(const Sha1Digest& digest) {
    std::string text;
    for (const std::uint8_t byte : digest) {
        constexpr char kDigits[] = "0123456789abcdef";
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

TEST(Sha1, FipsExamplesAndEveryPaddingCase) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},  // FIPS 180 examples
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // The length just fits the last block, just does not, and whole blocks (Python's hashlib).
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(Sha1(c.message)), c.digest) << c.message.size() << " bytes";
}

// Each expected UUID is Python's uuid.uuid5 of the same namespace and name.
TEST(NameUuid, AsPythonsUuid5) {
    constexpr Uuid kDnsNamespace = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                    0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
    EXPECT_EQ(UuidText(NameUuid(kDnsNamespace, "python.org")), "886313e1-3b8a-5372-9b90-0c9aee199e5d");
    EXPECT_EQ(UuidText(NameUuid(kFhirNamespace, "")), "0a089266-3744-5317-9245-632feec0334c");
    EXPECT_EQ(UuidText(NameUuid(kFhirNamespace, std::string(200, 'x'))), "2a609cd3-e584-5101-8531-d5d0f9ff7edb");

    PdbHeader header;
    header.name = "CorvelDB";
    header.creationDate = 3851245920;
    // uuid5(ns, "\x00".join(["Patient", "CorvelDB", "3851245920"]))
    EXPECT_EQ(UuidText(PatientId(DatabaseIdentity(header))), "51da9aea-a573-596d-92ec-2ec497c2a729");
    header.name = "Caf\xE9";  // Windows-1252: the name's UTF-8 is hashed
    header.creationDate = 0;
    // uuid5(ns, "\x00".join(["Observation", "Café", "0", "7", "2026-06-02", "1", "Weight"]))
    EXPECT_EQ(UuidText(ObservationId(DatabaseIdentity(header), 7, "2026-06-02", 1, "Weight")),
              "d02f2ae6-1a0e-531a-9c7a-9cdce815fa36");
}

// A database of five tracks, one of each kind, with records whose values are set, unset,
// blank or of no calendar date.
class FhirBundle : public testing::Test {
protected:
    FhirBundle() {
        const std::vector<Track> tracks = {
            {kReal, 0, "Weight"}, {kInteger, 0, "Pulse"}, {kTime, 0, "Taken"}, {kChoice, 0, "Mood"}, {kYesNo, 0, "Done"}};
        std::vector<Record> records = {{SummaryRecord(6, 5, 1)}, {DefinitionsRecord(tracks, {{{"Good", " ", ""}}})}};
        const auto record = [&](std::uint32_t day, std::uint32_t realBits, int pulse, std::uint8_t hour,
                                std::uint8_t minute, std::uint8_t mood, std::uint8_t done) {
            records.push_back(
                {pdb_writer::DataRecord(day).RealBits(realBits).Integer(pulse).Time(hour, minute).Choice(mood).YesNo(done)});
        };
        record(DayNumber(2026, 6, 2), 0x42A50000, 61, 9, 35, 0, 1);     // 82.5, all set
        record(DayNumber(2026, 6, 3), 0x7FC00000, 0, 255, 255, 1, 0);  // NaN, unset time, blank choice
        record(0xFFFFFFFF, 0x42A00000, 70, 8, 0, 0, 1);                  // no calendar date
        record(DayNumber(2026, 6, 4), 0x42A00000, 72, 0, 0, 2, 1);       // 80, zero time, empty choice
        StringReportList report;
        LoadDatabase(m_session, m_dir.Write("CorvelDB.pdb", BuildPdb({}, records)), report);
    }

    // The Bundle, parsed; `profile` the text of a track profile, or none.
    Json Bundle(const std::string& profile = "") {
        std::optional<TrackProfile> read;
        ExportOptions options;
        options.format = ExportFormat::fhir;
        if (!profile.empty()) {
            read = TrackProfile::Parse(profile, "tracks.json");
            options.profile = &*read;
        }
        test_support::StringSink sink;
        EXPECT_TRUE(WriteExport(m_session, options, sink));
        return Json::parse(sink.bytes);
    }

    static std::vector<Json> Observations(const Json& bundle) {
        std::vector<Json> found;
        for (const Json& entry : bundle["entry"]) {
            if (entry["resource"]["resourceType"] == "Observation") found.push_back(entry["resource"]);
        }
        return found;
    }

    test_support::TempDir m_dir;
    DatabaseSession m_session;
};

TEST_F(FhirBundle, EachSetValueIsAnObservationOfItsKind) {
    const Json bundle = Bundle();
    std::vector<std::string> seen;  // date, track, the value member and its value
    for (const Json& observation : Observations(bundle)) {
        for (const auto& [member, value] : observation.items()) {
            if (member.rfind("value", 0) == 0) {
                seen.push_back(observation["effectiveDateTime"].get<std::string>() + " " +
                               observation["code"]["text"].get<std::string>() + " " + member + " " + value.dump());
            }
        }
        EXPECT_FALSE(observation.contains("category"));  // no code, no category
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2026-06-02 Weight valueQuantity {\"value\":82.5}",
                        "2026-06-02 Pulse valueQuantity {\"value\":61}",
                        "2026-06-02 Taken valueTime \"09:35:00\"",
                        "2026-06-02 Mood valueString \"Good\"",
                        "2026-06-02 Done valueBoolean true",
                        "2026-06-03 Pulse valueQuantity {\"value\":0}",
                        "2026-06-03 Done valueBoolean false",
                        "2026-06-04 Weight valueQuantity {\"value\":80}",
                        "2026-06-04 Pulse valueQuantity {\"value\":72}",
                        "2026-06-04 Done valueBoolean true",
                    }));
    const Json& provenance = bundle["entry"].back()["resource"];
    ASSERT_EQ(provenance["resourceType"], "Provenance");
    const std::string source = provenance["entity"][0]["what"]["display"];
    EXPECT_NE(source.find("; 1 record without a calendar date left out"), std::string::npos) << source;
    EXPECT_EQ(provenance["target"].size(), 1 + seen.size());
    EXPECT_EQ(provenance["recorded"], "1904-01-01T00:00:00Z");  // every header time is 0
}

TEST_F(FhirBundle, TheProfileGivesCodesUnitsTheCategoryAndTheTime) {
    struct Case {
        const char* entry;    // the profile's member for Weight
        const char* code;     // the Observation's, as JSON
        const char* quantity; // its valueQuantity
        bool vitalSign;
    };
    const Case cases[] = {
        {R"({"unit":"kg","code":{"system":"http://loinc.org","code":"29463-7","display":"Body weight"}})",
         R"({"coding":[{"code":"29463-7","display":"Body weight","system":"http://loinc.org"}],"text":"Weight"})",
         R"({"code":"kg","system":"http://unitsofmeasure.org","unit":"kg","value":82.5})", true},
        {R"({"unit":"[lb_av]","display":"lb","code":{"system":"http://loinc.org","code":"29463-7"}})",
         R"({"coding":[{"code":"29463-7","system":"http://loinc.org"}],"text":"Weight"})",
         R"({"code":"[lb_av]","system":"http://unitsofmeasure.org","unit":"lb","value":82.5})", true},
        // LOINC, but no vital sign; a vital sign's number in another system.
        {R"({"code":{"system":"http://loinc.org","code":"55423-8"}})",
         R"({"coding":[{"code":"55423-8","system":"http://loinc.org"}],"text":"Weight"})", R"({"value":82.5})", false},
        {R"({"display":"stone","code":{"system":"http://example.org/tracks","code":"29463-7"}})",
         R"({"coding":[{"code":"29463-7","system":"http://example.org/tracks"}],"text":"Weight"})",
         R"({"unit":"stone","value":82.5})", false},
        {"{}", R"({"text":"Weight"})", R"({"value":82.5})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Json bundle =
            Bundle(std::string(R"({"tracks":{"Weight":)") + c.entry + R"(},"time":{"track":"Taken","offset":"-05:00"}})");
        const std::vector<Json> observations = Observations(bundle);
        ASSERT_EQ(observations.size(), 10u);
        const Json& weight = observations.front();
        EXPECT_EQ(weight["code"].dump(), c.code);
        EXPECT_EQ(weight["valueQuantity"].dump(), c.quantity);
        EXPECT_EQ(weight.contains("category"), c.vitalSign);
        if (c.vitalSign) {
            EXPECT_EQ(weight["category"][0]["coding"][0]["code"], "vital-signs");
        }
        EXPECT_FALSE(observations[1].contains("category"));  // Pulse: the profile says nothing of it
        // The time track's time with the profile's offset; a record without a time keeps its date alone.
        EXPECT_EQ(weight["effectiveDateTime"], "2026-06-02T09:35:00-05:00");
        EXPECT_EQ(observations[5]["effectiveDateTime"], "2026-06-03");
        EXPECT_EQ(observations[7]["effectiveDateTime"], "2026-06-04");
    }
}

}  // namespace
