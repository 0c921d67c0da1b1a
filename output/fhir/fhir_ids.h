// The ids of the fhir format's resources: name-based UUIDs (output/fhir/name_uuid.h) of
// what identifies each, so that the same record gets the same id in every export of every
// backup of its database and in every merge, and a health record that imports the Bundle
// again updates its resources instead of doubling them.
//
// Each name is a resource type and the texts that identify it, joined by NUL bytes (no text
// of a database holds one), in the namespace kFhirNamespace:
//   Patient      "Patient", the database's name (UTF-8), its creation time
//   Observation  "Observation", the database's name, its creation time, the record's unique
//                id, its date (YYYY-MM-DD), its occurrence (how many earlier records of the
//                table have that database, id and date), the track's key
//   Provenance   "Provenance", then the name and the creation, modification and last
//                backup times of each backup read, first-ranked first, and the period's
//                first and last date (empty for an open end)
//   Bundle       the same as the Provenance's, with "Bundle" first
// Times are the header's, decimal seconds since 1904-01-01; numbers decimal.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "decode/database_file.h"
#include "output/export_options.h"
#include "output/fhir/name_uuid.h"

struct TableSource;

// 5a1f83b7-0c72-4cd4-a709-188772530468: the fhir format's own.
inline constexpr Uuid kFhirNamespace = {0x5a, 0x1f, 0x83, 0xb7, 0x0c, 0x72, 0x4c, 0xd4,
                                        0xa7, 0x09, 0x18, 0x87, 0x72, 0x53, 0x04, 0x68};

// What identifies a database in every backup of it: its name and creation time.
std::string DatabaseIdentity(const PdbHeader& header);

Uuid PatientId(const std::string& databaseIdentity);

// `date` is the record's "YYYY-MM-DD".
Uuid ObservationId(const std::string& databaseIdentity, std::uint32_t uniqueID, std::string_view date,
                          std::uint32_t occurrence, std::string_view trackKey);

// Of the export of `ranked` (the backups read, first-ranked first) over `options`' period.
Uuid ProvenanceId(std::span<const TableSource* const> ranked, const ExportOptions& options);
Uuid BundleId(std::span<const TableSource* const> ranked, const ExportOptions& options);
