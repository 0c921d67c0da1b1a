/*
 * Writes one Bundle entry as JSON, handing it to the PieceWriter in pieces instead of building it
 * whole. The backups come first, then the replaced copies of a merge, then the targets. The text
 * helpers return plain sentences, which Entity escapes for JSON. The entry opens with a comma, so
 * another must precede it, and the caller closes the Bundle's array afterwards.
 */
#include "output/fhir/fhir_provenance.h"

#include <algorithm>

#include "decode/exact_values.h"
#include "output/damage_text.h"
#include "output/fhir/fhir_text.h"
#include "output/count_text.h"

namespace {

// "1 record", "3 records".

std::string HeaderTime(const char* what, std::uint32_t palmSeconds) {
    const auto time = UtcTimestamp(palmSeconds);
    // A time without a timestamp is still mentioned, as in "no last backup time".
    return time ? std::string(what) + " " + *time : std::string("no ") + what + " time";
}

// What the Provenance says of one backup read.
std::string SourceText(const TableSource& source, std::size_t leftOut, const std::optional<std::string>& failure) {
    const PdbHeader& header = source.header;
    std::string text = ValidUtf8(source.path) + ": the database " + Utf8(header.name) + ", " +
                       HeaderTime("created", header.creationDate) + ", " +
                       HeaderTime("modified", header.modificationDate) + ", " +
                       HeaderTime("last backup", header.lastBackupDate);
    if (leftOut != 0) text += "; " + RecordsText(leftOut) + " without a calendar date left out";
    if (source.counts.Lost()) text += "; damaged copy: " + LostRecordsText(source.counts);
    if (source.failure) text += "; " + ValidUtf8(*source.failure);
    // The failure belongs to the walk of a single database; a merge must leave it unset, or it
    // would be attached to every backup.
    if (failure) text += "; read up to a failure: " + ValidUtf8(*failure);
    return text;
}

std::string ChangedText(const ChangedRecord& record, std::span<const TableSource> sources) {
    const std::string date = CalendarDate(record.day);
    // `replaced` and `kept` are indexes in the order given, so `sources` must not be the ranked
    // list.
    return "the record of " + (date.empty() ? std::string("a day past 9999") : date) + " with unique id " +
           std::to_string(record.uniqueID) + " in " + ValidUtf8(sources[record.replaced].path) +
           ", left out for its copy in " + ValidUtf8(sources[record.kept].path);
}

std::string Entity(const char* role, const std::string& text) {
    return std::string("{\"role\":\"") + role + "\",\"what\":{\"display\":" + JsonString(FhirText(text)) + "}}";
}

std::uint32_t LatestHeaderTime(std::span<const TableSource* const> ranked) {
    // Stays 0 when there are no backups.
    std::uint32_t latest = 0;
    for (const TableSource* source : ranked) {
        const PdbHeader& header = source->header;
        latest = std::max({latest, header.creationDate, header.modificationDate, header.lastBackupDate});
    }
    return latest;
}

}  // namespace

void WriteProvenanceEntry(const ProvenanceFacts& facts, PieceWriter& out) {
    const std::string id = UuidText(facts.id);
    const auto recorded = UtcTimestamp(LatestHeaderTime(facts.ranked));
    std::string text = ",\n{\"fullUrl\":\"urn:uuid:" + id + "\",\"resource\":{\"resourceType\":\"Provenance\",\"id\":\"" +
                       id + "\",\"recorded\":\"" + recorded.value_or("1904-01-01T00:00:00Z") +
                       "\",\"agent\":[{\"type\":{\"coding\":[{\"system\":\"http://terminology.hl7.org/CodeSystem/"
                       "provenance-participant-type\",\"code\":\"assembler\",\"display\":\"Assembler\"}]},"
                       "\"who\":{\"display\":\"Mavrix\"}}]";
    bool first = true;
    const auto add = [&](const std::string& entity) {
        // The first entity also opens the array and carries out the agent text still held in
        // `text`; later ones need only a comma.
        text += first ? ",\n\"entity\":[\n" : ",\n";
        text += entity;
        first = false;
        out.Append(text);
        text.clear();
    };
    for (const TableSource* source : facts.ranked) {
        // `leftOut` follows the order given, not the rank. The subtraction recovers that index, so
        // the ranked pointers must point into the storage of `facts.sources` itself.
        const auto index = static_cast<std::size_t>(source - facts.sources.data());
        add(Entity("source", SourceText(*source, facts.leftOut[index], facts.failure)));
    }
    for (const ChangedRecord& record : facts.changed) add(Entity("revision", ChangedText(record, facts.sources)));
    // While `first` is still true the array was never opened, and a bracket here would be
    // unmatched.
    if (!first) text += "]";  // FHIR has no empty arrays
    // The Patient always opens the target array, so each Observation can start with a comma.
    text += ",\n\"target\":[\n{\"reference\":\"" + UuidUrn(facts.patient) + "\"}";
    for (const Uuid& observation : facts.observations) {
        text += ",\n{\"reference\":\"" + UuidUrn(observation) + "\"}";
        // Keeps the buffer near 4 KB however many Observations there are; what remains goes out
        // with the closing brackets.
        if (text.size() > 4096) {
            out.Append(text);
            text.clear();
        }
    }
    out.Append(text + "]}}");
}
