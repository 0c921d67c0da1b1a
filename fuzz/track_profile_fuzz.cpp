// Fuzz target: the track profile's reader over any text, and its matching of the tracks
// of a small database (a number, a yes/no, a time and a choice track, two of the same
// name). Besides not crashing, every refusal is a ProfileError that names the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "database/table.h"
#include "database/track_profile.h"
#include "decode/ucum.h"

namespace {

TableColumn Column(const char* key, const char* name, TrackType type) {
    TableColumn column;
    column.key = key;
    column.name = name;
    column.type = type;
    return column;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const std::vector<TableColumn> columns = {
        Column("Weight", "Weight", TrackType::real),     Column("Weight (2)", "Weight", TrackType::integer),
        Column("Pill", "Pill", TrackType::yesNo),        Column("Taken", "Taken", TrackType::timeOfDay),
        Column("Mood", "Mood", TrackType::choice),
    };
    try {
        const TrackProfile profile = TrackProfile::Parse(text, "tracks.json");
        profile.FactsOf(columns);
        profile.TimeColumnOf(columns);
    } catch (const ProfileError& error) {
        if (std::string_view(error.what()).substr(0, 11) != "tracks.json") std::abort();
    }
    UcumProblem(text);  // the unit check alone, over the same text
    return 0;
}
