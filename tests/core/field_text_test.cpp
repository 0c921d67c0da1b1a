// The typed values of data records, and the texts of field values, record dates and
// header dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/exact_values.h"
#include "decode/field_text.h"
#include "decode/field_value.h"
#include "decode/header_date.h"
#include "tests/support/test_support.h"

namespace {

using pdb_writer::Bytes;
using test_support::ScopedTimeZone;

// Definitions as the walk leaves them: the block with its three spare bytes, laid out.
CorvelDefinitions Definitions(const std::vector<pdb_writer::Track>& tracks,
                              const std::vector<pdb_writer::NinerList>& niners) {
    CorvelDefinitions definitions;
    definitions.block = pdb_writer::DefinitionsRecord(tracks, niners);
    definitions.block.resize(definitions.block.size() + 3, 0);
    definitions.trackCount = static_cast<std::int32_t>(tracks.size());
    definitions.ninerCount = static_cast<std::int32_t>(niners.size());
    LayOutDataRecords(definitions);
    return definitions;
}

TrackDefinition Track(std::uint8_t typeCode, std::uint8_t ninerIndex = 0) {
    TrackDefinition track{};
    track.typeCode = typeCode;
    track.ninerIndex = ninerIndex;
    return track;
}

std::string FieldText(std::uint8_t typeCode, const Bytes& field, const CorvelDefinitions& definitions = {}) {
    return FormatFieldValue(Track(typeCode), field, definitions);
}

Bytes BigEndian(std::uint32_t value) {
    Bytes bytes;
    pdb_writer::Append32(bytes, value);
    return bytes;
}

// A data record decodes to one value per track in force, in track order, each of its
// type and with its bytes as stored: the texts are made from these values alone.
TEST(FieldValues, OneTypedValuePerTrackInForce) {
    const CorvelDefinitions definitions = Definitions(
        {{pdb_writer::kInteger, 0, "Steps"},
         {pdb_writer::kReal, 0, "Weight"},
         {pdb_writer::kYesNo, 0, "Pill"},
         {77, 0, "Odd"},  // takes no bytes
         {pdb_writer::kTime, 0, "Taken"},
         {pdb_writer::kChoice5, 1, "Mood"},
         {pdb_writer::kChoice, 0, "Sleep"},
         {pdb_writer::kInteger, 0, "Not in force"}},
        {{{"Poor"}}, {{"Low", "Fair", "Good"}}});
    const Bytes record = pdb_writer::DataRecord(24107)
                             .Integer(-7)
                             .RealBits(0x7FC00001)  // a NaN keeps its bits
                             .YesNo(2)
                             .Time(255, 255)
                             .Choice(2)
                             .Choice(9)  // above 8: no text
                             .Integer(5);
    DataRecordDecoder decoder;
    const DataRecord decoded = decoder.Decode(record, {0, 7, 2}, definitions);

    EXPECT_EQ(decoded.DayNumber(), 24107u);
    ASSERT_EQ(decoded.ValueCount(), 7u);
    EXPECT_EQ(std::get<IntegerValue>(decoded.Value(0)).value, -7);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<RealValue>(decoded.Value(1)).value), 0x7FC00001u);
    EXPECT_TRUE(std::get<YesNoValue>(decoded.Value(2)).yes);
    EXPECT_EQ(std::get<UnknownTypeValue>(decoded.Value(3)).typeCode, 77);
    const TimeOfDayValue time = std::get<TimeOfDayValue>(decoded.Value(4));
    EXPECT_EQ(time.hour, 255);
    EXPECT_EQ(time.minute, 255);
    const ChoiceValue mood = std::get<ChoiceValue>(decoded.Value(5));
    EXPECT_EQ(mood.list, 1);
    EXPECT_EQ(mood.number, 2);
    EXPECT_EQ(mood.Text(), "Good");
    const ChoiceValue sleep = std::get<ChoiceValue>(decoded.Value(6));
    EXPECT_EQ(sleep.number, 9);
    EXPECT_FALSE(sleep.HasText());

    // A new summary in force is taken up once the decoder is told of it.
    decoder.Invalidate();
    EXPECT_EQ(decoder.Decode(record, {0, 2, 2}, definitions).ValueCount(), 2u);
}

// An empty choice text is a text; a list the definitions do not hold gives none.
TEST(FieldValues, AChoiceHasATextOnlyWhereItsListIsHeld) {
    const CorvelDefinitions definitions = Definitions({}, {{{"", "One"}}});
    const std::pair<TrackDefinition, bool> cases[] = {
        {Track(4, 0), true}, {Track(5, 0), true}, {Track(4, 1), false}, {Track(4, 255), false}};
    for (const auto& [track, hasText] : cases) {
        const ChoiceValue choice = std::get<ChoiceValue>(DecodeField(track, Bytes{0}, definitions));
        EXPECT_EQ(choice.HasText(), hasText) << int{track.typeCode} << " list " << int{track.ninerIndex};
        EXPECT_EQ(choice.Text(), "");
    }
}

// The stored bits of a real field and its text.
struct RealCase {
    std::uint32_t bits;
    const char* text;
};

TEST(RealText, EveryWorkedExample) {
    const RealCase cases[] = {
        {0x00000000, "0"},         {0x80000000, "0"},          {0x7FC00000, "0"},
        {0x3F800000, "1"},         {0xC0200000, "-2.5000"},    {0x40E80000, "7.2500"},
        {0x40490FD0, "3.1415"},    {0x449A522B, "1234.5677"},  {0x3A83126F, "0.0010"},
        {0x461C4000, "10000"},     {0x461C4200, "1e4"},        {0x4640E400, "1.2345e4"},
        {0x47C35000, "10e4"},      {0x3851B717, "4.9999e-5"},  {0xB851B717, "-4.9999e-5"},
        {0x38D1B717, "9.9999e-5"}, {0x00000001, "1.4012e-45"}, {0x7F7FFFFF, "3.4028e38"},
        // beyond the examples: infinities, a negative NaN, the smallest normal single
        {0x7F800000, "inf"},       {0xFF800000, "-inf"},       {0xFFC00001, "0"},
        {0x00800000, "1.1754e-38"},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        EXPECT_EQ(FormatReal(std::bit_cast<float>(c.bits)), c.text);
        // A real field holds the same bits big-endian.
        EXPECT_EQ(FieldText(1, BigEndian(c.bits)), c.text);
    }
}

TEST(TimeText, TheTimeRule) {
    struct Case {
        std::uint8_t hour, minute;
        const char* text;
    };
    const Case cases[] = {
        {9, 5, "9:05AM"},    {11, 10, "11:10AM"}, {14, 30, "2:30PM"}, {23, 59, "11:59PM"},
        {12, 15, "0:15PM"},  {0, 45, " "},        {10, 0, " "},       {255, 255, " "},
        {30, 75, "18:75PM"}, {1, 1, "1:01AM"},    {255, 30, " "},     {254, 9, "242:09PM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldText(3, {c.hour, c.minute}), c.text) << int{c.hour} << ":" << int{c.minute};
    }
}

TEST(IntegerAndYesNoText, SignedDecimalAndYesOrNo) {
    auto stored = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    const std::pair<std::uint32_t, const char*> integers[] = {
        {0xFFFFFFFF, "-1"}, {0x80000000, "-2147483648"}, {0x00000100, "256"},
        {0x7FFFFFFF, "2147483647"}, {0, "0"},
        // the edges of the writer's paths: up to four digits, up to eight, more
        {9999, "9999"}, {10000, "10000"}, {10005, "10005"},
        {99999999, "99999999"}, {100000000, "100000000"}, {999999999, "999999999"},
        {stored(-99999999), "-99999999"}, {stored(-100000000), "-100000000"}, {stored(-999999999), "-999999999"},
    };
    for (const auto& [bits, text] : integers) EXPECT_EQ(FieldText(0, BigEndian(bits)), text) << text;

    const std::pair<std::uint8_t, const char*> flags[] = {{0, "No"}, {1, "Yes"}, {255, "Yes"}};
    for (const auto& [byte, text] : flags) EXPECT_EQ(FieldText(2, {byte}), text) << int{byte};
}

TEST(ChoiceText, LooksUpTheTracksNinerList) {
    const CorvelDefinitions definitions = Definitions(
        {{pdb_writer::kChoice, 0, "Mood"}},
        {{{"First", "Second", "Third", "", "", "", "", "", "Ninth"}},
         {{"Zero", "One", "Two", "ABCDEFGHIJKLMNOP", "Next", "", "", "", "Last"}}});
    struct Case {
        std::uint8_t typeCode, ninerIndex, choice;
        std::string text;
    };
    const Case cases[] = {
        {4, 0, 0, "First"},  {4, 0, 8, "Ninth"},  // the first and the last slot
        {4, 1, 2, "Two"},    {5, 1, 2, "Two"},    // type 5 reads as type 4
        {4, 0, 3, ""},       {5, 1, 8, "Last"},
        {4, 1, 3, "ABCDEFGHIJKLMNOP"},            // a slot without NUL: all 16, not into the next
        {4, 2, 0, ""},       {4, 255, 0, ""},     // a list the block does not hold
        {4, 0, 9, ""},       {5, 1, 255, ""},     // a choice above 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.typeCode} << " list " << int{c.ninerIndex} << " choice " << int{c.choice});
        EXPECT_EQ(FormatFieldValue(Track(c.typeCode, c.ninerIndex), Bytes{c.choice, 0, 0, 0}, definitions), c.text);
    }
}

// A slot's text ends at its first NUL wherever that lies, whatever bytes follow it; in
// UTF-8 each byte of it is converted, a slot of ASCII alone or not.
TEST(SlotText, EndsAtTheFirstNulAndConvertsEveryByteOfIt) {
    struct Case {
        std::string slot;  // its 16 bytes, NUL-filled past these
        std::string text;
        std::string utf8;
    };
    const Case cases[] = {
        {"", "", ""},
        {"Craving", "Craving", "Craving"},
        {"ABCDEFGH", "ABCDEFGH", "ABCDEFGH"},                      // a NUL that starts the second half
        {"ABCDEFGHI", "ABCDEFGHI", "ABCDEFGHI"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOP"},  // no NUL at all
        {std::string("\x01\0Later", 8), "\x01", "\x01"},           // a byte just above NUL, then NUL
        {std::string("ab\0\xE9\xFF", 5), "ab", "ab"},              // high bytes after the NUL only
        {"Caf\xE9", "Caf\xE9", "Caf\xC3\xA9"},
        {"\xFF\x80\x81", "\xFF\x80\x81", "\xC3\xBF\xE2\x82\xAC\xC2\x81"},
    };
    for (const Case& c : cases) {
        char slot[kSlotTextSize] = {};
        std::copy(c.slot.begin(), c.slot.end(), slot);
        EXPECT_EQ(SlotText(slot), c.text) << c.text;
        char utf8[kMaxExactValueSize];
        EXPECT_EQ(std::string(utf8, WriteSlotUtf8(utf8, slot)), c.utf8) << c.text;
    }
}

TEST(ChoiceText, NoListsHeldGivesTheEmptyText) {
    EXPECT_EQ(FormatFieldValue(Track(4, 0), Bytes{0, 0, 0, 0}, CorvelDefinitions{}), "");
}

TEST(FieldSizes, TypeCodesAboveFiveTakeNoBytesAndHaveNoText) {
    const std::pair<std::uint8_t, std::int32_t> sizes[] = {{0, 4}, {1, 4}, {2, 1}, {3, 2}, {4, 1},
                                                            {5, 1}, {6, 0}, {99, 0}, {255, 0}};
    for (const auto& [typeCode, size] : sizes) {
        EXPECT_EQ(FieldSize(typeCode), size) << int{typeCode};
        if (typeCode > 5) {
            EXPECT_EQ(FieldText(typeCode, {0x41, 0x42, 0x43, 0x44}), "");
        }
    }
}

TEST(FieldSizes, RecordSizeIsFourPlusTheFields) {
    using namespace pdb_writer;
    EXPECT_EQ(ComputeRecordSize(Definitions({}, {})), 4);
    EXPECT_EQ(ComputeRecordSize(Definitions({{kInteger}, {kReal}, {kYesNo}, {kTime}, {kChoice}, {kChoice5}, {6}, {200}}, {{}})),
              4 + 4 + 4 + 1 + 2 + 1 + 1);
    EXPECT_EQ(ComputeRecordSize(CorvelDefinitions{}), 4);
}

struct DateCase {
    const char* zone;
    std::uint32_t day;
    const char* text;
};

TEST(RecordDate, LocalCalendarDateOfTheDayNumber) {
    const DateCase cases[] = {
        {"UTC0", 35527, "04/09/2001"},
        {"EST5EDT", 35527, "04/08/2001"},  // midnight UTC is the evening before
        {"JST-9", 35527, "04/09/2001"},
        {"UTC0", 24106, "01/01/1970"},
        {"EST5EDT", 24106, "12/31/1969"},
        {"UTC0", 48961, "01/19/2038"},
        {"UTC0", 24107, "01/02/1970"},
        {"UTC0", 24105, "??/??/????"},
        {"UTC0", 48962, "??/??/????"},
        {"UTC0", 0, "??/??/????"},
        {"UTC0", 0xFFFFFFFF, "??/??/????"},
        {"EST5EDT", 48962, "??/??/????"},
    };
    for (const DateCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatRecordDate(c.day), c.text) << c.zone << " day " << c.day;
    }
}

struct HeaderDateCase {
    const char* zone;
    std::uint32_t stored;
    const char* text;
};

TEST(HeaderDate, LocalTimeTextOrNull) {
    const HeaderDateCase cases[] = {
        {"UTC0", 2082844799, "(null)"},
        {"UTC0", 2082844800, "Thu Jan 01 00:00:00 1970\n"},
        {"UTC0", 4230328447u, "Tue Jan 19 03:14:07 2038\n"},
        {"UTC0", 4230328448u, "(null)"},
        {"UTC0", 0, "(null)"},
        {"UTC0", 0xFFFFFFFF, "(null)"},
        {"UTC0", pdb_writer::PalmSeconds(2001, 4, 9, 10, 15, 0), "Mon Apr 09 10:15:00 2001\n"},
        {"UTC0", pdb_writer::PalmSeconds(2024, 12, 31, 23, 59, 59), "Tue Dec 31 23:59:59 2024\n"},
        {"EST5EDT", 2082844800, "Wed Dec 31 19:00:00 1969\n"},
        {"JST-9", pdb_writer::PalmSeconds(2001, 4, 9, 18, 2, 41), "Tue Apr 10 03:02:41 2001\n"},
    };
    for (const HeaderDateCase& c : cases) {
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatHeaderDate(c.stored), c.text) << c.zone << " stored " << c.stored;
    }
}

}  // namespace
