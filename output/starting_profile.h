// The starting track profile that mavrix-cli profile writes: every track with its key,
// name and type, and every member a user fills in present and empty, so that the file
// reads back as a profile that says nothing until the user writes a unit or a code
// (database/track_profile.h). Nothing is guessed.
#pragma once

#include <span>

#include "database/table.h"
#include "output/piece_writer.h"

// `{"tracks": {...}}` pretty-printed with two spaces, one member per column in column
// order, named by its key; ends with a line end.
void WriteStartingProfile(std::span<const TableColumn> columns, PieceWriter& out);
