// The fhir format: a FHIR R4 Bundle of type collection (JSON, UTF-8), an entry to a line:
//   {"resourceType":"Bundle","id":...,"type":"collection","entry":[
//   {"fullUrl":"urn:uuid:ID","resource":{"resourceType":"Patient","id":ID[,"name":[{"text":...}]]}},
//   {"fullUrl":"urn:uuid:ID","resource":{"resourceType":"Observation",...}},
//   ...
//   {"fullUrl":"urn:uuid:ID","resource":{"resourceType":"Provenance",...}}
//   ]}
// One Observation per value that is not none, record by record and track by track:
//   {"resourceType":"Observation","id":ID,"meta":{"source":PATH},"status":"final",
//    ["category":[vital-signs],]"code":{["coding":[{system, code[, display]}],]"text":NAME},
//    "subject":{"reference":"urn:uuid:PATIENT"},"effectiveDateTime":"YYYY-MM-DD[THH:MM:00+HH:MM]",
//    "valueQuantity":{"value":N[,"unit":...[,"system":"http://unitsofmeasure.org","code":UCUM]]}
//    | "valueBoolean":B | "valueTime":"HH:MM:00" | "valueString":TEXT}
// The ids and what identifies each resource: output/fhir/fhir_ids.h; the Provenance:
// output/fhir/fhir_provenance.h. A record without a calendar date gives no Observation (the
// Provenance counts it); a lost value of a cut record, a choice whose text is blank, and
// every other none give none. Texts are written as output/fhir/fhir_text.h says. Nothing
// is invented: no time or zone that the profile does not give, no code that it does not
// name, no name of the patient unless one is given.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/track_profile.h"
#include "decode/exact_values.h"
#include "output/fhir/fhir_ids.h"
#include "output/fhir/fhir_provenance.h"
#include "output/fhir/fhir_text.h"
#include "output/fhir/vital_signs.h"
#include "output/formatter.h"

namespace {

constexpr std::string_view kVitalSignsCategory =
    ",\"category\":[{\"coding\":[{\"system\":\"http://terminology.hl7.org/CodeSystem/observation-category\","
    "\"code\":\"vital-signs\",\"display\":\"Vital Signs\"}]}]";

// What every Observation of one column says: from "status" to the subject's reference, and
// after the value of a number, the rest of its valueQuantity.
struct ObservationColumn {
    std::string head;
    std::string quantityTail;
};

// The track's name; FHIR has no blank text, so a track without one is known by its key, or
// as "Track N" where that is blank too.
std::string CodeText(const TableColumn& column, std::size_t index) {
    if (HasVisibleText(column.name)) return column.name;
    if (HasVisibleText(column.key)) return column.key;
    return "Track " + std::to_string(index + 1);
}

ObservationColumn ObservationColumnOf(const TableColumn& column, std::size_t index, const std::string& subject) {
    const TrackFacts* facts = column.facts;
    ObservationColumn made;
    made.head = ",\"status\":\"final\"";
    std::string code = "\"code\":{";
    if (facts != nullptr && facts->code) {
        const TrackCode& coding = *facts->code;
        if (IsVitalSignCode(coding.system, coding.code)) made.head += kVitalSignsCategory;
        code += "\"coding\":[{\"system\":" + JsonString(FhirText(coding.system)) +
                ",\"code\":" + JsonString(FhirText(coding.code));
        if (HasVisibleText(coding.display)) code += ",\"display\":" + JsonString(FhirText(coding.display));
        code += "}],";
    }
    code += "\"text\":" + JsonString(FhirText(CodeText(column, index))) + "}";
    made.head += "," + code + ",\"subject\":{\"reference\":\"" + subject + "\"}";
    if (facts != nullptr && !facts->UnitShown().empty()) {
        made.quantityTail = ",\"unit\":" + JsonString(FhirText(facts->UnitShown()));
        if (!facts->unit.empty()) {
            made.quantityTail += ",\"system\":\"http://unitsofmeasure.org\",\"code\":" + JsonString(FhirText(facts->unit));
        }
    }
    made.quantityTail += "}";
    return made;
}

// The records of one database with one unique id and date, counted as they come.
struct OccurrenceKey {
    std::size_t database;  // the index of its identity
    std::uint32_t uniqueID;
    std::uint32_t day;
    bool operator==(const OccurrenceKey&) const = default;
};
struct OccurrenceHash {
    std::size_t operator()(const OccurrenceKey& key) const {
        const std::uint64_t bits = std::uint64_t{key.uniqueID} << 32 | key.day;
        return std::hash<std::uint64_t>()(bits * 0x9E3779B97F4A7C15ull ^ key.database);
    }
};

class FhirFormatter : public ExportFormatter {
public:
    FhirFormatter(const ExportOptions& options, PieceWriter& out) : m_options(options), m_out(out) {}

    void OnTable(const Table& table) override {
        m_sources = table.sources;
        m_changed = table.changed;
        m_merged = table.merged;
        for (const TableSource& source : m_sources) m_ranked.push_back(&source);
        std::stable_sort(m_ranked.begin(), m_ranked.end(),
                         [](const TableSource* a, const TableSource* b) { return a->rank < b->rank; });
        m_leftOut.assign(m_sources.size(), 0);
        for (const TableSource& source : m_sources) {
            const std::string identity = DatabaseIdentity(source.header);
            const auto known = std::find(m_identities.begin(), m_identities.end(), identity);
            m_identityOfSource.push_back(static_cast<std::size_t>(known - m_identities.begin()));
            if (known == m_identities.end()) m_identities.push_back(identity);
            m_sourceMembers.push_back(",\"meta\":{\"source\":" + JsonString(PathAsUri(source.path)) + "}");
        }
        m_patient = PatientId(PatientDatabase());
        const std::string subject = UuidUrn(m_patient);
        for (std::size_t index = 0; index < table.columns.size(); ++index) {
            m_columns.push_back(ObservationColumnOf(table.columns[index], index, subject));
        }
        m_keys.reserve(table.columns.size());
        for (const TableColumn& column : table.columns) m_keys.push_back(column.key);
        m_types.reserve(table.columns.size());
        for (const TableColumn& column : table.columns) m_types.push_back(column.type);
        if (m_options.profile != nullptr) {
            m_timeColumn = m_options.profile->TimeColumnOf(table.columns);
            if (m_timeColumn) m_offset = m_options.profile->Time()->offset;
        }
        WriteHead();
    }

    void OnRow(const TableRow& row) override {
        const auto date = m_dates.Text(row.DayNumber());
        if (!date) {
            ++m_leftOut[row.Source()];
            return;
        }
        const std::size_t database = m_identityOfSource[row.Source()];
        const std::uint32_t occurrence = m_occurrences[{database, row.UniqueID(), row.DayNumber()}]++;
        const std::string effective = ",\"effectiveDateTime\":\"" + std::string(*date) + TimeOf(row) + "\",";
        for (std::size_t index = 0; index < row.ValueCount(); ++index) {
            char text[kMaxExactValueSize];
            const ExactText value = WriteExactValue(text, row.Value(index));
            const std::string_view written(text, static_cast<std::size_t>(value.end - text));
            if (value.kind == ExactKind::none) continue;
            if (value.kind == ExactKind::text && !HasVisibleText(written)) continue;  // FHIR has no blank text
            const Uuid id = ObservationId(m_identities[database], row.UniqueID(), *date, occurrence, m_keys[index]);
            m_observations.push_back(id);
            const std::string idText = UuidText(id);
            m_entry.assign(",\n{\"fullUrl\":\"urn:uuid:").append(idText);
            m_entry.append("\",\"resource\":{\"resourceType\":\"Observation\",\"id\":\"").append(idText).append("\"");
            m_entry.append(m_sourceMembers[row.Source()]).append(m_columns[index].head).append(effective);
            switch (m_types[index]) {
                case TrackType::integer:
                case TrackType::real:
                    m_entry.append("\"valueQuantity\":{\"value\":").append(written).append(m_columns[index].quantityTail);
                    break;
                case TrackType::yesNo:
                    m_entry.append("\"valueBoolean\":").append(written);
                    break;
                case TrackType::timeOfDay:
                    m_entry.append("\"valueTime\":\"").append(written).append(":00\"");
                    break;
                case TrackType::choice:
                case TrackType::unknown:
                    m_entry.append("\"valueString\":").append(JsonString(FhirText(written)));
                    break;
            }
            m_out.Append(m_entry.append("}}"));
        }
    }

    void OnEnd(const CException* failure) override {
        ProvenanceFacts facts{ProvenanceId(m_ranked, m_options), m_sources, m_ranked, std::move(m_leftOut), m_changed,
                              std::nullopt, m_patient, std::move(m_observations)};
        if (failure != nullptr && !m_merged) facts.failure = failure->GetErrorMessage();
        WriteProvenanceEntry(facts, m_out);
        m_out.Append("\n]}\n");
    }

private:
    // Of the Patient: the first-ranked database that could be opened (any, where none could).
    const std::string& PatientDatabase() const {
        static const std::string kNone;
        if (m_ranked.empty()) return kNone;
        const auto opened = std::find_if(m_ranked.begin(), m_ranked.end(),
                                         [](const TableSource* source) { return source->status.known; });
        const TableSource* chosen = opened != m_ranked.end() ? *opened : m_ranked.front();
        return m_identities[m_identityOfSource[static_cast<std::size_t>(chosen - m_sources.data())]];
    }

    // "THH:MM:00" and the profile's offset when it names a time track and the record has a
    // time in it; nothing else.
    std::string TimeOf(const TableRow& row) const {
        if (!m_timeColumn || *m_timeColumn >= row.ValueCount()) return {};
        const FieldValue value = row.Value(*m_timeColumn);
        const auto* time = std::get_if<TimeOfDayValue>(&value);
        if (time == nullptr || !IsSetTime(*time)) return {};
        char text[8];
        char* end = exact_text::WriteClock(text, time->hour * 60u + time->minute);
        return "T" + std::string(text, end) + ":00" + m_offset;
    }

    void WriteHead() {
        std::string head = "{\"resourceType\":\"Bundle\",\"id\":\"" + UuidText(BundleId(m_ranked, m_options)) +
                           "\",\"type\":\"collection\",\"entry\":[\n";
        const std::string patient = UuidText(m_patient);
        head += "{\"fullUrl\":\"urn:uuid:" + patient + "\",\"resource\":{\"resourceType\":\"Patient\",\"id\":\"" + patient + "\"";
        if (HasVisibleText(m_options.patientName)) {
            head += ",\"name\":[{\"text\":" + JsonString(FhirText(m_options.patientName)) + "}]";
        }
        m_out.Append(head + "}}");
    }

    const ExportOptions m_options;
    PieceWriter& m_out;
    std::span<const TableSource> m_sources;
    std::vector<const TableSource*> m_ranked;  // first-ranked first
    std::span<const ChangedRecord> m_changed;
    bool m_merged = false;
    std::vector<std::string> m_identities;       // of the databases, each once
    std::vector<std::size_t> m_identityOfSource;  // the index into m_identities of each source's
    std::vector<std::string> m_sourceMembers;     // ,"meta":{"source":...} of each source
    std::vector<std::size_t> m_leftOut;           // of each source: its records without a calendar date
    std::vector<ObservationColumn> m_columns;
    std::vector<std::string> m_keys;
    std::vector<TrackType> m_types;
    std::optional<std::size_t> m_timeColumn;
    std::string m_offset;
    Uuid m_patient{};
    std::unordered_map<OccurrenceKey, std::uint32_t, OccurrenceHash> m_occurrences;
    std::vector<Uuid> m_observations;
    CalendarDateText m_dates;
    std::string m_entry;  // the one being written
};

}  // namespace

std::unique_ptr<ExportFormatter> MakeFhirFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<FhirFormatter>(options, out);
}
