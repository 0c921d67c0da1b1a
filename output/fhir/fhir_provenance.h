// The Provenance of the fhir format's Bundle: the backups read and what became of their
// records, written after the Observations that it names as its targets.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/table.h"
#include "output/fhir/name_uuid.h"
#include "output/piece_writer.h"

struct ProvenanceFacts {
    Uuid id;
    std::span<const TableSource> sources;    // as given: the indexes of `changed` and `leftOut`
    std::vector<const TableSource*> ranked;  // the same, first-ranked first
    // Of each source: its records without a calendar date, which give no Observation.
    std::vector<std::size_t> leftOut;
    std::span<const ChangedRecord> changed;  // of a merge: the copies replaced
    std::optional<std::string> failure;      // where the walk of one database stopped
    Uuid patient;
    std::vector<Uuid> observations;
};

// The Provenance's entry of the Bundle, from its line end on: `,\n{"fullUrl":...}`.
//   recorded  the latest header time of the backups read (the Palm epoch,
//             1904-01-01T00:00:00Z, where every one is 0): the data were recorded by
//             then; no clock is read, so the same backups give the same Provenance
//   agent     Mavrix, the assembler of the Bundle
//   entity    each backup read (role source), first-ranked first: its path as given, the
//             database's name, its header times, and what of it is not in the Bundle; then
//             each record of a merge whose copy was replaced (role revision)
//   target    the Patient and every Observation
void WriteProvenanceEntry(const ProvenanceFacts& facts, PieceWriter& out);
