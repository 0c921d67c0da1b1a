// The track types and the layout of a data record that the definitions give.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "decode/corvel_layout.h"
#include "decode/field_value.h"
#include "decode/track_type.h"
#include "tests/support/test_support.h"

namespace {

using pdb_writer::Bytes;

CorvelDefinitions Definitions(const std::vector<pdb_writer::Track>& tracks) {
    CorvelDefinitions definitions;
    definitions.block = pdb_writer::DefinitionsRecord(tracks, {{{"Low", "High"}}});
    definitions.trackCount = static_cast<std::int32_t>(tracks.size());
    definitions.ninerCount = 1;
    return definitions;
}

// Every code has one type, and each type one size, one name, one way to be drawn and one
// kind of SQL column.
TEST(TrackTypes, EachCodeHasTheRowOfItsType) {
    struct Case {
        std::uint8_t code;
        TrackType type;
        std::int32_t fieldSize;
        std::string name;
        ChartKind chart;
        SqlColumn sqlColumn;
    };
    const Case cases[] = {
        {0, TrackType::integer, 4, "integer", ChartKind::number, SqlColumn::integer},
        {1, TrackType::real, 4, "real", ChartKind::number, SqlColumn::real},
        {2, TrackType::yesNo, 1, "yesno", ChartKind::yesNo, SqlColumn::integer},
        {3, TrackType::timeOfDay, 2, "time", ChartKind::timeOfDay, SqlColumn::text},
        {4, TrackType::choice, 1, "choice", ChartKind::choice, SqlColumn::text},
        {5, TrackType::choice, 1, "choice", ChartKind::choice, SqlColumn::text},
        {6, TrackType::unknown, 0, "unknown", ChartKind::none, SqlColumn::alwaysNull},
        {255, TrackType::unknown, 0, "unknown", ChartKind::none, SqlColumn::alwaysNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{c.code});
        const TrackType type = TrackTypeOf(c.code);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(TypeRow(type).fieldSize, c.fieldSize);
        EXPECT_EQ(TypeRow(type).name, c.name);
        EXPECT_EQ(TypeRow(type).chart, c.chart);
        EXPECT_EQ(TypeRow(type).sqlColumn, c.sqlColumn);
    }
}

// Each field lies right after the one before, a field of an unknown type taking no bytes;
// laying out new definitions leaves nothing of the old ones.
TEST(RecordLayout, EachFieldFollowsTheOneBefore) {
    using namespace pdb_writer;
    CorvelDefinitions definitions =
        Definitions({{kTime}, {200}, {kChoice5, 0, "Mood"}, {kInteger}, {kYesNo}, {kReal}});
    LayOutDataRecords(definitions);
    struct Expected {
        TrackType type;
        std::int32_t size;
        std::size_t offset;
    };
    const Expected expected[] = {{TrackType::timeOfDay, 2, 4}, {TrackType::unknown, 0, 6}, {TrackType::choice, 1, 6},
                                 {TrackType::integer, 4, 7},   {TrackType::yesNo, 1, 11},  {TrackType::real, 4, 12}};
    ASSERT_EQ(definitions.fields.size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        SCOPED_TRACE(testing::Message() << "track " << index);
        const FieldPlace& field = definitions.fields[index];
        EXPECT_EQ(field.type, expected[index].type);
        EXPECT_EQ(field.size, expected[index].size);
        EXPECT_EQ(field.offset, expected[index].offset);
        EXPECT_EQ(field.track.typeCode, definitions.Track(static_cast<std::int32_t>(index)).typeCode);
    }
    EXPECT_EQ(SlotText(definitions.fields[2].track.name), "Mood");
    EXPECT_EQ(definitions.recordSize, 16);
    EXPECT_EQ(definitions.recordSize, ComputeRecordSize(definitions));

    definitions = Definitions({{kReal}, {kChoice}});
    LayOutDataRecords(definitions);
    LayOutDataRecords(definitions);  // again: the same two fields, not four
    ASSERT_EQ(definitions.fields.size(), 2u);
    EXPECT_EQ(definitions.fields[1].offset, 8u);
    EXPECT_EQ(definitions.recordSize, 9);
}

// The decoder takes the first fields of the layout, as many as tracks are in force, and
// none from definitions that were never laid out.
TEST(RecordLayout, TheDecoderTakesTheTracksInForceFromTheLayout) {
    CorvelDefinitions definitions = Definitions({{pdb_writer::kYesNo}, {pdb_writer::kChoice}, {pdb_writer::kInteger}});
    const Bytes record = pdb_writer::DataRecord(24107).YesNo(1).Choice(1).Integer(-3);

    DataRecordDecoder unlaid;
    EXPECT_EQ(unlaid.Decode(record, {0, 3, 1}, definitions).ValueCount(), 0u);

    LayOutDataRecords(definitions);
    DataRecordDecoder decoder;
    const DataRecord two = decoder.Decode(record, {0, 2, 1}, definitions);  // the summary counts fewer
    ASSERT_EQ(two.ValueCount(), 2u);
    EXPECT_TRUE(std::get<YesNoValue>(two.Value(0)).yes);
    EXPECT_EQ(std::get<ChoiceValue>(two.Value(1)).Text(), "High");

    decoder.Invalidate();
    const DataRecord all = decoder.Decode(record, {0, 40, 1}, definitions);  // more than held: those held
    ASSERT_EQ(all.ValueCount(), 3u);
    EXPECT_EQ(std::get<IntegerValue>(all.Value(2)).value, -3);
}

}  // namespace
