/*
 * Builds the JSON text by hand, one piece per column, and appends it to the writer in column
 * order.
 */
#include "output/starting_profile.h"

#include <string>

#include "decode/exact_values.h"
#include "decode/track_type.h"

void WriteStartingProfile(std::span<const TableColumn> columns, PieceWriter& out) {
    if (columns.empty()) {
        out.Append("{\n  \"tracks\": {}\n}\n");
        return;
    }
    out.Append("{\n  \"tracks\": {\n");
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const TableColumn& column = columns[index];
        // JSON allows no comma after the last member: of 3 columns, 0 and 1 end in a comma and 2
        // does not. Key and name pass through JsonString, while the type's name goes in as it is
        // and so must need no escaping.
        out.Append("    " + JsonString(column.key) + ": {\n"
                   "      \"name\": " + JsonString(column.name) + ", \"type\": \"" + TypeRow(column.type).name + "\",\n"
                   "      \"unit\": \"\", \"display\": \"\",\n"
                   "      \"code\": {\"system\": \"\", \"code\": \"\", \"display\": \"\"},\n"
                   "      \"target\": {\"low\": null, \"high\": null},\n"
                   "      \"decimals\": null\n"
                   "    }" + (index + 1 == columns.size() ? "\n" : ",\n"));
    }
    out.Append("  }\n}\n");
}
