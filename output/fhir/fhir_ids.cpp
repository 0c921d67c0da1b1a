/*
 * Joins a resource type and its identifying texts into one byte string and hashes that into a
 * UUID. The parts and their order fix the id, so a change to either gives the same record a new id
 * on the next export.
 */
#include "output/fhir/fhir_ids.h"

#include "database/table.h"
#include "decode/exact_values.h"

namespace {

// Keeps neighbouring parts apart: without it, occurrence 1 with key "23" and occurrence 12 with
// key "3" would both read "123".
constexpr char kSeparator = '\0';

Uuid IdOf(const std::string& name) { return NameUuid(kFhirNamespace, name); }

// What follows the resource type in the names of the Provenance and the Bundle.
std::string ExportIdentity(std::span<const TableSource* const> ranked, const ExportOptions& options) {
    // Begins with a separator, so the callers put the resource type directly in front.
    std::string name;
    for (const TableSource* source : ranked) {
        const PdbHeader& header = source->header;
        name.append(1, kSeparator).append(Utf8(header.name));
        for (const std::uint32_t time : {header.creationDate, header.modificationDate, header.lastBackupDate}) {
            name.append(1, kSeparator).append(std::to_string(time));
        }
    }
    // An open end still adds its separator, so a lone first date and the same date as a lone last
    // date give different names.
    for (const auto& end : {options.fromDay, options.toDay}) {
        name.append(1, kSeparator).append(end ? DateOfDayNumber(*end) : std::string());
    }
    return name;
}

}  // namespace

std::string DatabaseIdentity(const PdbHeader& header) {
    return Utf8(header.name) + kSeparator + std::to_string(header.creationDate);
}

Uuid PatientId(const std::string& databaseIdentity) {
    return IdOf(std::string("Patient") + kSeparator + databaseIdentity);
}

Uuid ObservationId(const std::string& databaseIdentity, std::uint32_t uniqueID, std::string_view date,
                          std::uint32_t occurrence, std::string_view trackKey) {
    std::string name = std::string("Observation") + kSeparator + databaseIdentity;
    name.append(1, kSeparator).append(std::to_string(uniqueID));
    name.append(1, kSeparator).append(date);
    name.append(1, kSeparator).append(std::to_string(occurrence));
    name.append(1, kSeparator).append(trackKey);
    return IdOf(name);
}

Uuid ProvenanceId(std::span<const TableSource* const> ranked, const ExportOptions& options) {
    return IdOf("Provenance" + ExportIdentity(ranked, options));
}

Uuid BundleId(std::span<const TableSource* const> ranked, const ExportOptions& options) {
    // Only the leading word keeps this id apart from the Provenance's for the same export.
    return IdOf("Bundle" + ExportIdentity(ranked, options));
}
