// The members of the json format before its records: what the export writes first and
// what mavrix-cli info gives of a database, from one writer.
#pragma once

#include <span>

#include "database/table.h"
#include "output/piece_writer.h"

// `{"database":{"name":...,"version":...,"created":...,"modified":...,"lastBackup":...},`
// and a line end: the object's start and the header, times in UTC (null for a stored 0).
void WriteJsonDatabase(const PdbHeader& header, PieceWriter& out);

// `"summary":{"recordCount":...,"trackCount":...,"ninerCount":...},` and a line end.
void WriteJsonSummary(const CorvelSummary& summary, PieceWriter& out);

// WriteJsonSummary, then `"tracks":[`, each of `columns` on a line of
// its own (a choice column with the nine texts of its list, [] when the list is not held),
// and `]`: the rest of the head, without what follows it.
void WriteJsonTracks(const CorvelSummary& summary, std::span<const TableColumn> columns, PieceWriter& out);

// `"tracks":[...]` alone, as WriteJsonTracks writes it.
void WriteJsonTrackList(std::span<const TableColumn> columns, PieceWriter& out);
