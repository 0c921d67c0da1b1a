// The json and ndjson formats (RFC 8259, UTF-8).
//
// json: one object, a member or a record to a line:
//   {"database":{"name":...,"version":...,"created":...,"modified":...,"lastBackup":...},
//   ["period":{"from":"YYYY-MM-DD"|null,"to":"YYYY-MM-DD"|null},]  (only with a period)
//   "summary":{"recordCount":...,"trackCount":...,"ninerCount":...},
//   "tracks":[{"key":...,"name":...,"type":...[,"choices":[...]][,"unit":...][,"display":...]
//             [,"code":{"system":...,"code":...,"display":...}][,"target":{"low":...,"high":...}]},...],
//   "records":[
//   {"date":"YYYY-MM-DD","<key>":<value>,...},
//   ...
//   ]}
// A walk that ends with a failure adds "incomplete":true after the records before it.
// ndjson: the objects of "records" alone, each on a line ended by LF.
//
// With a track profile, a track carries what the profile says of it: "unit" (the UCUM
// code), "display" (the unit as people write it), "code" (its "display" null where none
// is given) and "target" (an open end null), each only where given; ndjson then has a
// first line {"tracks":[...]} with the tracks as json has them, where the profile says
// something of some track.
//
// A record some of whose fields were lost (a cut record: some of its field bytes are not
// in the file) has "status":"cut" right after its date, its lost values null; a whole
// record has no "status". A damaged database (some live data record cut or left out) has
// "lost" after "summary":
//   "lost":{"cut":N[,"firstCut":ENTRY],"absent":N,"unreachable":N},
// "firstCut" the entry (from 0) of the first cut record, only when "cut" is not 0. A sound
// database has no "lost".
//
// A table of merged backups: "sources" (one object per backup) in place of "database"
// and no "summary"; each record has "source" after its date (json: the index into "sources";
// ndjson: the backup's path); "changed" after the records lists the records that two
// backups hold with different values, each with "values": the track (its key) and the
// kept and the replaced value of each that differs. A source has "cut", "absent", "unreachable" and
// "repaired" (SourceCounts) after "deleted", each only when it is not 0.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "database/track_profile.h"
#include "decode/exact_values.h"
#include "output/formatter.h"
#include "output/json_head.h"

namespace {

constexpr std::string_view kCutMember = ",\"status\":\"cut\"";

// `,"NAME":COUNT`, or nothing for a count of 0.
std::string CountIfAny(std::string_view name, std::size_t count) {
    return count == 0 ? std::string() : std::string(",\"").append(name).append("\":").append(std::to_string(count));
}

// The longest value as written: a text of 16 controls, each escaped in six bytes, between
// double quotes; or the room that WriteValue uses, a double quote and an exact text with
// some spare bytes after it.
constexpr std::size_t kMaxJsonValueSize = std::max<std::size_t>(2 + 6 * kSlotTextSize, 1 + kMaxExactValueSize + 16);

// The longest number or true/false as written ("-2147483648", "-1.17549435e-38").
constexpr std::size_t kMaxNumberSize = 16;

std::string JsonTime(std::uint32_t palmSeconds) {
    const auto time = UtcTimestamp(palmSeconds);
    return time ? JsonString(*time) : "null";
}

// The nine texts of a column's list, or none when the list is not held.
std::string Choices(const TableColumn& column) {
    std::string text = "[";
    for (std::size_t choice = 0; choice < column.choices.size(); ++choice) {
        if (choice != 0) text += ",";
        text += JsonString(Utf8(column.choices[choice]));
    }
    return text + "]";
}

// What the track profile says of a column, as members of its track; nothing where it
// says nothing.
std::string FactsMembers(const TableColumn& column) {
    if (column.facts == nullptr) return {};
    const TrackFacts& facts = *column.facts;
    std::string text;
    if (!facts.unit.empty()) text += ",\"unit\":" + JsonString(facts.unit);
    if (!facts.display.empty()) text += ",\"display\":" + JsonString(facts.display);
    if (facts.code) {
        const TrackCode& code = *facts.code;
        text += ",\"code\":{\"system\":" + JsonString(code.system) + ",\"code\":" + JsonString(code.code) +
                ",\"display\":" + (code.display.empty() ? std::string("null") : JsonString(code.display)) + "}";
    }
    if (facts.HasTarget()) {
        const auto end = [](const std::optional<double>& number) {
            return number ? ShortestDoubleText(*number) : std::string("null");
        };
        text += ",\"target\":{\"low\":" + end(facts.targetLow) + ",\"high\":" + end(facts.targetHigh) + "}";
    }
    return text;
}

// A column as an object of "tracks".
std::string TrackObject(const TableColumn& column) {
    std::string text = "{\"key\":" + JsonString(column.key) + ",\"name\":" + JsonString(column.name) + ",\"type\":\"" +
                       std::string(TypeRow(column.type).name) + "\"";
    if (column.type == TrackType::choice) text += ",\"choices\":" + Choices(column);
    return text + FactsMembers(column) + "}";
}

// ndjson's first line, where the track profile says something of some column that json
// writes (an entry of empty members, as `mavrix-cli profile` writes them, says nothing).
void WriteTracksLine(std::span<const TableColumn> columns, PieceWriter& out) {
    if (std::all_of(columns.begin(), columns.end(), [](const TableColumn& column) { return FactsMembers(column).empty(); })) {
        return;
    }
    out.Append("{\"tracks\":[");
    for (std::size_t index = 0; index < columns.size(); ++index) {
        if (index != 0) out.Append(",");
        out.Append(TrackObject(columns[index]));  // a piece at a time
    }
    out.Append("]}\n");
}

// A value as a record's member has it.
std::string JsonValue(const FieldValue& value) {
    char text[kMaxExactValueSize];
    const ExactText exact = WriteExactValue(text, value);
    const std::string_view written(text, static_cast<std::size_t>(exact.end - text));
    switch (exact.kind) {
        case ExactKind::none:
            return "null";
        case ExactKind::text:
            return JsonString(std::string(written));
        case ExactKind::number:
        case ExactKind::boolean:
            break;
    }
    return std::string(written);
}

class JsonFormatter : public ExportFormatter {
public:
    JsonFormatter(const ExportOptions& options, PieceWriter& out, bool linesOnly)
        : m_options(options), m_out(out), m_linesOnly(linesOnly) {}

    // Where the rows begin: for json the head (the database or the sources, the period,
    // the summary and the tracks), and the members of every row.
    void OnTable(const Table& table) override {
        if (table.merged) {
            for (std::size_t index = 0; index < table.sources.size(); ++index) {
                const std::string path = JsonString(ValidUtf8(table.sources[index].path));
                m_sourceMembers.push_back(",\"source\":" + (m_linesOnly ? path : std::to_string(index)));
                m_sourceRoom = std::max(m_sourceRoom, m_sourceMembers.back().size());
            }
        }
        // ",\n", {"date":, the date in quotes, ,"status":"cut", "}\n"
        m_recordRoom = 2 + 8 + 12 + kCutMember.size() + 2 + m_sourceRoom;
        for (const TableColumn& column : table.columns) {
            const std::string name = std::string(",").append(JsonString(column.key)).append(":");
            const std::size_t padded = (name.size() + kNameBlock - 1) / kNameBlock * kNameBlock;
            m_memberNames.push_back({m_memberBytes.size(), name.size(), padded});
            m_memberBytes.append(name).append(padded - name.size(), '\0');
            m_recordRoom += padded + kMaxJsonValueSize;
        }
        // The times' texts are digits and a colon; only a choice text may need an escape.
        m_escapeTexts = table.AnyValueText([](std::string_view text) {
            return std::any_of(text.begin(), text.end(), [](char c) { return NeedsJsonEscape(c); });
        });
        if (m_linesOnly) {
            WriteTracksLine(table.columns, m_out);
            return;
        }
        if (table.merged) {
            WriteSources(table.sources);
        } else if (!table.sources.empty()) {
            WriteJsonDatabase(table.sources.front().header, m_out);
        }
        if (HasPeriod(m_options)) {
            const auto end = [](const std::optional<std::int64_t>& day) {
                return day ? std::string("\"").append(DateOfDayNumber(*day)).append("\"") : std::string("null");
            };
            m_out.Append("\"period\":{\"from\":" + end(m_options.fromDay) + ",\"to\":" + end(m_options.toDay) + "},\n");
        }
        if (table.summary) WriteJsonSummary(*table.summary, m_out);
        if (!table.merged && !table.sources.empty()) WriteLost(table.sources.front().counts);
        WriteJsonTrackList(table.columns, m_out);
        m_out.Append(",\n\"records\":[\n");
        m_changed = table.changed;
        m_writesChanged = table.merged;
    }

    void OnRow(const TableRow& record) override {
        char* at = m_out.Room(m_recordRoom);
        if (m_records++ != 0 && !m_linesOnly) at = WriteText(at, ",\n");
        at = WriteText(at, "{\"date\":");
        if (const auto date = m_dates.Text(record.DayNumber())) {
            *at++ = '"';
            at = WriteText(at, *date);
            *at++ = '"';
        } else {
            at = WriteText(at, "null");
        }
        if (record.Cut()) at = WriteText(at, kCutMember);
        if (record.Source() < m_sourceMembers.size()) at = WriteText(at, m_sourceMembers[record.Source()]);
        for (std::size_t index = 0; index < record.ValueCount(); ++index) {
            // The member's name in whole blocks of its padded copy, the end moved by its size.
            const MemberName& name = m_memberNames[index];
            std::memcpy(at, m_memberBytes.data() + name.offset, name.paddedSize);
            at += name.size;
            at = WriteValue(at, record.Value(index));
        }
        *at++ = '}';
        if (m_linesOnly) *at++ = '\n';
        m_out.Commit(at);
    }

    // A value as a member has it, written in place after a double quote put there first:
    // a text that needs no escape is then already quoted, and a number or true/false is
    // moved back over it by a copy of fixed size.
    char* WriteValue(char* at, const FieldValue& value) const {
        *at = '"';
        const ExactText text = WriteExactValue(at + 1, value);
        switch (text.kind) {
            case ExactKind::none:
                return WriteText(at, "null");
            case ExactKind::text:
                if (m_escapeTexts) {
                    char bytes[kMaxExactValueSize];
                    const std::size_t size = static_cast<std::size_t>(std::copy(at + 1, text.end, bytes) - bytes);
                    return WriteJsonString(at, std::string_view(bytes, size));
                }
                *text.end = '"';
                return text.end + 1;
            case ExactKind::number:
            case ExactKind::boolean:
                break;
        }
        std::memmove(at, at + 1, kMaxNumberSize);
        return text.end - 1;
    }

    void OnEnd(const CException* failure) override {
        if (m_linesOnly) return;
        // The records read before a failure stay a whole document, marked as not all.
        m_out.Append(std::string(m_records != 0 ? "\n]" : "]") + (failure != nullptr ? ",\"incomplete\":true" : ""));
        if (m_writesChanged) WriteChanged();
        m_out.Append("}\n");
    }

private:
    void WriteSources(const std::vector<TableSource>& sources) {
        m_out.Append("{\"sources\":[");
        for (std::size_t index = 0; index < sources.size(); ++index) {
            const TableSource& source = sources[index];
            const SourceCounts& counts = source.counts;
            const PdbHeader& header = source.header;
            m_out.Append(std::string(index == 0 ? "\n" : ",\n") + "{\"path\":" + JsonString(ValidUtf8(source.path)) +
                         ",\"rank\":" + std::to_string(source.rank) + ",\"name\":" + JsonString(Utf8(header.name)) +
                         ",\"version\":" + std::to_string(header.version) + ",\"created\":" +
                         JsonTime(header.creationDate) + ",\"modified\":" + JsonTime(header.modificationDate) +
                         ",\"lastBackup\":" + JsonTime(header.lastBackupDate) +
                         ",\"records\":" + std::to_string(counts.records) + ",\"taken\":" + std::to_string(counts.taken) +
                         ",\"same\":" + std::to_string(counts.same) + ",\"changed\":" + std::to_string(counts.changed) +
                         ",\"duplicates\":" + std::to_string(counts.duplicates) +
                         ",\"deleted\":" + std::to_string(counts.deleted) + CountIfAny("cut", counts.cut) +
                         CountIfAny("absent", counts.absent) + CountIfAny("unreachable", counts.unreachable) +
                         CountIfAny("repaired", counts.repaired) + ",\"failed\":" +
                         (source.failure ? JsonString(ValidUtf8(*source.failure)) : std::string("null")) + "}");
        }
        m_out.Append(sources.empty() ? "],\n" : "\n],\n");
    }

    // What a damaged database lost; nothing of a sound one.
    void WriteLost(const SourceCounts& counts) {
        if (!counts.Lost()) return;
        std::string text = "\"lost\":{\"cut\":" + std::to_string(counts.cut);
        if (counts.cut != 0) text += ",\"firstCut\":" + std::to_string(counts.firstCut);
        text += ",\"absent\":" + std::to_string(counts.absent) + ",\"unreachable\":" + std::to_string(counts.unreachable);
        m_out.Append(text + "},\n");
    }

    void WriteChanged() {
        m_out.Append(",\n\"changed\":[");
        bool first = true;
        for (const ChangedRecord& record : m_changed) {
            std::string text = first ? "\n{\"date\":" : ",\n{\"date\":";
            if (const auto date = m_dates.Text(record.day)) {
                text.append("\"").append(*date).append("\"");
            } else {
                text.append("null");
            }
            text.append(",\"uniqueId\":").append(std::to_string(record.uniqueID));
            text.append(",\"kept\":").append(std::to_string(record.kept));
            text.append(",\"replaced\":").append(std::to_string(record.replaced));
            text.append(",\"values\":[");
            for (std::size_t at = 0; at < record.values.size(); ++at) {
                const ChangedValue& value = record.values[at];
                const MemberName& member = m_memberNames[value.column];  // ,"<key>":
                text.append(at == 0 ? "{\"track\":" : ",{\"track\":").append(m_memberBytes, member.offset + 1, member.size - 2);
                text.append(",\"kept\":").append(JsonValue(value.kept));
                text.append(",\"replaced\":").append(JsonValue(value.replaced)).append("}");
            }
            m_out.Append(text.append("]}"));
            first = false;
        }
        m_out.Append(first ? "]" : "\n]");
    }

    const ExportOptions m_options;
    PieceWriter& m_out;
    const bool m_linesOnly;  // ndjson
    bool m_writesChanged = false;  // the table is of merged backups: "changed" follows the records
    std::span<const ChangedRecord> m_changed;
    CalendarDateText m_dates;
    // ,"<key>": of each track in force, each padded with NULs to whole blocks of
    // kNameBlock bytes in m_memberBytes.
    struct MemberName {
        std::size_t offset;
        std::size_t size;
        std::size_t paddedSize;
    };
    static constexpr std::size_t kNameBlock = 16;
    std::vector<MemberName> m_memberNames;
    std::string m_memberBytes;
    bool m_escapeTexts = false;  // some choice text in force needs an escape
    std::size_t m_recordRoom = 0;
    std::size_t m_records = 0;
    std::vector<std::string> m_sourceMembers;  // ,"source":... of each source of merged backups
    std::size_t m_sourceRoom = 0;
};

}  // namespace

void WriteJsonDatabase(const PdbHeader& header, PieceWriter& out) {
    out.Append("{\"database\":{\"name\":" + JsonString(Utf8(header.name)) +
               ",\"version\":" + std::to_string(header.version) +
               ",\"created\":" + JsonTime(header.creationDate) +
               ",\"modified\":" + JsonTime(header.modificationDate) +
               ",\"lastBackup\":" + JsonTime(header.lastBackupDate) + "},\n");
}

void WriteJsonSummary(const CorvelSummary& summary, PieceWriter& out) {
    out.Append("\"summary\":{\"recordCount\":" + std::to_string(summary.recordCount) +
               ",\"trackCount\":" + std::to_string(summary.trackCount) +
               ",\"ninerCount\":" + std::to_string(summary.ninerCount) + "},\n");
}

void WriteJsonTracks(const CorvelSummary& summary, std::span<const TableColumn> columns, PieceWriter& out) {
    WriteJsonSummary(summary, out);
    WriteJsonTrackList(columns, out);
}

void WriteJsonTrackList(std::span<const TableColumn> columns, PieceWriter& out) {
    out.Append("\"tracks\":[");
    std::string text;
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const TableColumn& column = columns[index];
        text += index == 0 ? "\n" : ",\n";
        text += TrackObject(column);
        out.Append(text);  // a piece at a time: a database may hold 32767 tracks
        text.clear();
    }
    out.Append(columns.empty() ? "]" : "\n]");
}

std::unique_ptr<ExportFormatter> MakeJsonFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<JsonFormatter>(options, out, false);
}

std::unique_ptr<ExportFormatter> MakeNdjsonFormatter(const ExportOptions& options, PieceWriter& out) {
    return std::make_unique<JsonFormatter>(options, out, true);
}
