// What mavrix-cli info shows of one database, as text for a terminal or as json: its
// header and record list, its columns, and the days that a walk of it found.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "database/table.h"
#include "output/page/page_charts.h"
#include "output/piece_writer.h"

struct DatabaseInfo {
    std::string path;
    PdbHeader header;
    std::span<const PdbRecordEntry> entries;
    // Record 0's counts and the columns of the tracks in force, as a walk left them:
    // records 0 and 1 come first in a walk, so they are what the export's head shows.
    // A column's facts, where a track profile gives them, show under its track.
    CorvelSummary summary;
    std::span<const TableColumn> columns;
    DayRange days;            // of the live data records with a calendar date
    std::size_t walked = 0;   // the entries walked: where a failure ended the walk
    bool complete = false;    // the walk reached the end of the record list
};

void WriteInfoText(const DatabaseInfo& info, PieceWriter& out);
// The object of one database: the head of the json format, then "first" and "last"
// (and "incomplete" where the walk failed); no line end.
void WriteInfoJson(const DatabaseInfo& info, PieceWriter& out);
