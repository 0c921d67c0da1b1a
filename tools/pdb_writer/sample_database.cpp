// The bundled sample database: four months of daily entries over six tracks, a few of
// them deleted. The bytes are the same on every run and every platform.
#include "tools/pdb_writer/sample_database.h"

namespace pdb_writer {

// Lays out the summary record, the definitions record and then one record per day, and passes them
// with a header to BuildPdb. One seeded Sequence supplies the varying values, so adding or
// removing a draw shifts those after it.
Bytes SampleDatabase() {
    // The order here must match the order of the field calls on DataRecord below. The second value
    // picks a list in niners: Mood uses 0, Sleep uses 1.
    const std::vector<Track> tracks = {
        {kReal, 0, "Weight"},   {kInteger, 0, "Steps"}, {kYesNo, 0, "Exercised"},
        {kTime, 0, "Pill"},     {kChoice, 0, "Mood"},   {kChoice5, 1, "Sleep"},
    };
    const std::vector<NinerList> niners = {
        {{"Great", "Good", "Fair", "Low", "Poor", "", "", "", ""}},
        {{"Restful", "Light", "Broken", "Short", "None", "", "", "", ""}},
    };
    // 30 + 31 + 31 + 30 days, so the last entry falls on 30 September.
    constexpr int kDays = 122;  // June to September 2026
    const std::uint32_t firstDay = DayNumber(2026, 6, 1);

    Sequence random(20260601);
    std::vector<Record> records;
    records.push_back({SummaryRecord(kDays, static_cast<std::int16_t>(tracks.size()),
                                     static_cast<std::int16_t>(niners.size()))});
    records.push_back({DefinitionsRecord(tracks, niners)});
    int weightTenths = 824;
    for (int day = 0; day < kDays; ++day) {
        // Drifts by -4 to +4 tenths a day from 82.4; the cast precedes the subtraction so that the
        // step can be negative.
        weightTenths += static_cast<int>(random.Next(9)) - 4;
        const bool exercised = random.Next(3) != 0;
        const std::uint32_t steps = (exercised ? 7000 : 2500) + random.Next(5000);
        const bool pillTaken = random.Next(8) != 0;
        DataRecord data(firstDay + static_cast<std::uint32_t>(day));
        data.Real(static_cast<float>(weightTenths) / 10.0f)
            .Integer(static_cast<std::int32_t>(steps))
            .YesNo(exercised ? 1 : 0)
            .Time(pillTaken ? static_cast<std::uint8_t>(7 + random.Next(3)) : 0,
                  pillTaken ? static_cast<std::uint8_t>(1 + random.Next(59)) : 0)
            .Choice(static_cast<std::uint8_t>(random.Next(5)))
            .Choice(static_cast<std::uint8_t>(random.Next(5)));
        // Day indexes count from 0, so 17 is 18 June. Deleted days keep their data and still count
        // in the summary's kDays.
        const bool deleted = day == 17 || day == 58 || day == 93;
        records.push_back({data, static_cast<std::uint8_t>(deleted ? 0x80 : 0x40),
                           static_cast<std::uint32_t>(0x6F0000 + day)});
    }

    Header header;
    header.version = 3;
    header.creationDate = PalmSeconds(2026, 6, 1, 8, 12, 0);
    header.modificationDate = PalmSeconds(2026, 9, 30, 21, 40, 13);
    header.lastBackupDate = PalmSeconds(2026, 9, 30, 21, 45, 2);
    header.modificationNumber = 131;
    // One past the last ID given, 0x6F0000 + 121.
    header.uniqueIDSeed = 0x6F0000 + kDays;
    return BuildPdb(header, records);
}


}  // namespace pdb_writer
