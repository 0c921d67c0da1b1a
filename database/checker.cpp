#include "database/checker.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

#include "decode/byte_cursor.h"
#include "decode/database_file.h"
#include "decode/exact_values.h"
#include "decode/terminal_text.h"
#include "platform/file.h"

namespace {

constexpr std::uint8_t kHighestChoice = kChoiceCount - 1;

std::string Number(std::uint64_t value) { return std::to_string(value); }


// One kind of finding: how often it occurs, and the first case for its sentence (and,
// for a finding that makes the load fail, for its detail).
class Tally {
public:
    // `describe` and `detail` are called for the first case alone, so that counting costs
    // no text.
    template <class Describe>
    void Add(Describe describe) {
        Add(describe, [] { return std::string(); });
    }
    template <class Describe, class Detail>
    void Add(Describe describe, Detail detail) {
        if (m_count++ > 0) return;
        m_first = describe();
        m_detail = detail();
    }
    // The same for a case of record (entry) `record`.
    template <class Describe, class Detail>
    void AddRecord(std::size_t record, Describe describe, Detail detail) {
        if (m_count == 0) m_record = record;
        Add(describe, detail);
    }
    template <class Describe>
    void AddRecord(std::size_t record, Describe describe) {
        AddRecord(record, describe, [] { return std::string(); });
    }
    std::uint64_t Count() const { return m_count; }
    const std::string& First() const { return m_first; }
    // The record of the first case, where the cases are records.
    std::optional<std::size_t> Record() const { return m_record; }
    const std::string& Detail() const { return m_detail; }

private:
    std::uint64_t m_count = 0;
    std::string m_first;
    std::string m_detail;
    std::optional<std::size_t> m_record;
};

std::string RecordAt(std::size_t index, std::uint32_t offset) {
    return "record " + Number(index) + " at offset " + Number(offset);
}

// The bytes a record has, and whether the next record, rather than the end of the file,
// ends them.
struct Room {
    std::uint64_t bytes;
    bool endedByNextRecord;
};

}  // namespace

class Checker::Rules {
public:
    Rules(DatabaseSession& session, DatabaseCheck& check)
        : m_session(session),
          m_file(session.File()),
          m_check(check),
          m_header(session.Header()),
          m_entries(session.Records()),
          m_size(m_file.OpenedStatus().size) {}

    bool CheckLayout() {
        m_check.fileSize = m_size;
        if (!CheckHeader()) return NotCorvelLook();
        CheckEntries();
        if (IsNotCorvel()) return NotCorvelLook();
        CheckSummary();
        CheckDefinitions();
        BeginDataRecords();
        return true;
    }

    std::size_t NextIndex() const { return m_next; }
    std::size_t EntryCount() const { return m_entries.size(); }

    // The data record of entry `index`, the next to check: `given` holds its bytes as a
    // walk read them (zeros past the end of the file), or is null for a read here.
    void CheckDataRecord(std::size_t index, const std::span<const std::uint8_t>* given) {
        m_next = index + 1;
        const PdbRecordEntry& entry = m_entries[index];
        if (IsDeleted(entry)) return;
        CheckedData& out = m_check.data;
        ++out.records;
        if (!Reachable(entry) || entry.offset > m_size) return;  // named with the entries
        const Room room = RoomOf(index);
        if (room.bytes < m_recordSize) {
            (room.endedByNextRecord ? m_cutByNext : m_cutByEnd).AddRecord(index, [&] {
                return "record " + Number(index) + ", " + Number(room.bytes) + " bytes";
            });
        }
        if (entry.offset == m_size) return;  // no byte to read
        ++out.read;

        const auto tracks = static_cast<std::uint64_t>(m_check.definitions.tracksInForce);
        const bool checkFields = m_fieldsLeft >= tracks;
        std::span<const std::uint8_t> record;
        if (given != nullptr) {
            record = *given;
        } else {
            const std::uint64_t wanted = std::min<std::uint64_t>(checkFields ? m_recordSize : 4, m_size - entry.offset);
            record = m_session.Bytes(entry.offset, static_cast<std::size_t>(wanted));
        }

        const std::uint32_t day = ByteCursor(record).U32();
        if (day < kDayNumberOf1970 || day > kLastReportDay) {
            m_dayOutside.AddRecord(index, [&] { return "record " + Number(index) + ", day " + Number(day); });
        }
        if (!checkFields) return;
        m_fieldsLeft -= tracks;
        ++out.fieldsChecked;
        for (const ChoicePlace& choice : m_choices) {
            const std::uint8_t number = ByteCursor(record, choice.offset).U8();
            if (number > kHighestChoice) {
                m_choiceAbove.AddRecord(index, [&] {
                    return "record " + Number(index) + ", track " + Number(choice.track + 1u) + ", number " +
                           Number(number);
                });
            }
        }
    }

    void EndDataRecords() {
        Damaged("day-out-of-range",
                "Data records with a day number outside 24106 to 48961 (1970-01-01 to 2038-01-19), shown as "
                "??/??/????",
                m_dayOutside);
        Damaged("choice-above-8", "Choice fields holding a number above 8, shown empty", m_choiceAbove);
        Damaged("record-cut-by-next",
                "Data records with fewer than their " + Number(m_recordSize) + " bytes before the next record, "
                "read on into it",
                m_cutByNext);
        Damaged("record-cut-by-end",
                "Data records with fewer than their " + Number(m_recordSize) +
                    " bytes before the end of the file, read as zeros past it",
                m_cutByEnd);
    }

private:
    struct ChoicePlace {
        std::size_t offset;  // from the start of the record
        std::int32_t track;
    };

    // What the file looks like instead, from its first bytes; false, as the layout is not
    // judged further.
    bool NotCorvelLook() {
        std::array<std::uint8_t, kFileLookBytes> head{};
        m_file.Seek(0);
        const std::uint32_t got = m_file.Read(head.data(), static_cast<std::uint32_t>(head.size()));
        m_check.look = LookOfFile(std::span(head.data(), got), m_size);
        return false;
    }

    bool IsNotCorvel() const {
        return std::any_of(m_check.findings.begin(), m_check.findings.end(),
                           [](const CheckFinding& finding) { return finding.notCorvel; });
    }
    void NotCorvel(const char* id, std::string sentence) { m_check.findings.push_back({id, std::move(sentence), true}); }
    void Damaged(const char* id, std::string sentence, std::string detail = {},
                 std::optional<std::size_t> record = std::nullopt) {
        m_check.findings.push_back({id, std::move(sentence), false, std::move(detail), record});
    }
    // "What: count (the first case)."
    void Damaged(const char* id, const std::string& what, const Tally& tally) {
        if (tally.Count() == 0) return;
        Damaged(id,
                what + ": " + Number(tally.Count()) + (tally.Count() == 1 ? " (" : " (the first: ") + tally.First() +
                    ").",
                tally.Detail(), tally.Record());
    }

    // Whether the file holds a header and its entry list, to be judged further.
    bool CheckHeader() {
        const PdbHeader& header = m_header;
        CheckedHeader& out = m_check.header;
        out.name = header.name;
        out.type = header.type;
        out.creator = header.creator;
        out.version = header.version;
        out.created = UtcTimestamp(header.creationDate);
        out.modified = UtcTimestamp(header.modificationDate);
        out.lastBackup = UtcTimestamp(header.lastBackupDate);
        out.numRecords = header.numRecords;

        if (m_size < kPdbHeaderSize) {
            NotCorvel("too-short", "The file has " + Number(m_size) + " bytes, fewer than the 78 of the header.");
            return false;
        }
        if (m_size > kLargestDatabase) {  // judged before any record is read: such a file is not held
            NotCorvel("too-large", "The file has " + Number(m_size) + " bytes, more than the " +
                                       Number(kLargestDatabase) + " that a handheld's database can have.");
            return false;
        }
        if (header.name.size() == 32) {  // Text() stops at the first NUL
            NotCorvel("name-without-end", "The 32-byte name field holds no NUL.");
        } else if (std::any_of(header.name.begin(), header.name.end(), IsControlByteOfAName)) {
            NotCorvel("name-with-control-byte", "The name " + ShownStoredText(header.name) + " holds a control byte.");
        }
        const std::uint64_t listEnd = kPdbHeaderSize + std::uint64_t{kPdbRecordEntrySize} * header.numRecords;
        if (header.numRecords == 0) {
            NotCorvel("no-entries", "The header lists no entry.");
            return false;
        }
        if (listEnd > m_size) {
            NotCorvel("entries-do-not-fit", "The header lists " + Number(header.numRecords) + " entries, " +
                                                Number(listEnd) + " bytes with the header, but the file has " +
                                                Number(m_size) + ".");
            return false;
        }
        return true;
    }

    void CheckEntries() {
        const std::uint64_t listEnd = kPdbHeaderSize + std::uint64_t{kPdbRecordEntrySize} * m_entries.size();
        CheckedEntries& out = m_check.entries;
        Tally pastEnd, unreachable, inHeader, outOfOrder;
        for (std::size_t index = 0; index < m_entries.size(); ++index) {
            const PdbRecordEntry& entry = m_entries[index];
            const std::uint32_t offset = entry.offset;
            IsDeleted(entry) ? ++out.deleted : ++out.live;
            if (offset >= kFirstUnreachableOffset) {
                // The walk positions every entry in order: the first of these is where it stops.
                unreachable.AddRecord(index, [&] { return RecordAt(index, offset); },
                                [&] {
                                    return "entry " + Number(index) + " of " + Number(m_entries.size()) +
                                           " is at offset " + Number(offset) + ", past where the file can be read";
                                });
            } else if (offset > m_size) {
                pastEnd.AddRecord(index, [&] { return RecordAt(index, offset); });
            }
            if (offset < listEnd) {
                inHeader.AddRecord(index, [&] { return RecordAt(index, offset); });
            } else if (index > 0 && offset < m_entries[index - 1].offset) {
                outOfOrder.AddRecord(index, [&] {
                    return RecordAt(index, offset) + ", after " + Number(m_entries[index - 1].offset);
                });
            }
        }
        out.pastEnd = static_cast<std::uint32_t>(pastEnd.Count());
        out.unreachable = static_cast<std::uint32_t>(unreachable.Count());
        out.misplaced = static_cast<std::uint32_t>(inHeader.Count() + outOfOrder.Count());

        const Room summaryRoom = RoomOf(0);
        if (summaryRoom.bytes < kSummarySize) {
            NotCorvel("summary-too-small", "Record 0 has room for " + Number(summaryRoom.bytes) +
                                               " bytes, fewer than the 16 of the summary.");
        }
        if (IsNotCorvel()) return;

        Damaged("entry-past-end", "Entries pointing past the end of the file (" + Number(m_size) + " bytes)",
                pastEnd);
        Damaged("entry-unreachable",
                "Entries at offset 2^31 or more, where the readers cannot position and the report and the "
                "export stop",
                unreachable);
        Damaged("entry-in-header", "Entries pointing into the header or the entry list (its first " +
                                       Number(listEnd) + " bytes)",
                inHeader);
        Damaged("entries-out-of-order", "Entries pointing before the entry ahead of them", outOfOrder);
    }

    Room RoomOf(std::size_t index) const {
        return {m_session.RoomOf(index), m_session.RoomEndedByNextRecord(index)};
    }

    // Whether the readers can position at the record; past the end of the file they read zeros.
    static bool Reachable(const PdbRecordEntry& entry) { return entry.offset < kFirstUnreachableOffset; }

    void CheckSummary() {
        const PdbRecordEntry& entry = m_entries[0];
        if (IsDeleted(entry)) {
            Damaged("summary-deleted", "Record 0, the summary, is deleted: the report shows no counts and no values.");
            return;
        }
        if (!Reachable(entry)) return;  // named with the entries
        m_summary = SummaryOf(m_session.Bytes(entry.offset, kSummarySize));
        m_check.definitions.summaryRead = true;
        m_check.definitions.summary = m_summary;
        if (m_summary.trackCount < 0 || m_summary.ninerCount < 0) {
            Damaged("negative-count", "The summary counts " + std::to_string(m_summary.trackCount) + " tracks and " +
                                          std::to_string(m_summary.ninerCount) + " choice lists, below 0.");
        }
    }

    // The counts of the summary below 0, which make the definitions' size negative:
    // "the summary claims -3 tracks and -2 choice lists".
    std::string NegativeCounts() const {
        std::string counts;
        if (m_summary.trackCount < 0) counts = std::to_string(m_summary.trackCount) + " tracks";
        if (m_summary.ninerCount < 0) {
            counts += (counts.empty() ? "" : " and ") + std::to_string(m_summary.ninerCount) + " choice lists";
        }
        return "the summary claims " + counts;
    }

    void CheckDefinitions() {
        CheckedDefinitions& out = m_check.definitions;
        if (m_entries.size() < 2) {
            Damaged("definitions-missing", "There is no record 1, the definitions: the data records show their dates alone.");
            return;
        }
        const PdbRecordEntry& entry = m_entries[1];
        if (IsDeleted(entry)) {
            Damaged("definitions-deleted",
                    "Record 1, the definitions, is deleted: the data records show their dates alone.");
            return;
        }
        if (!Reachable(entry)) return;
        out.blockSize = DefinitionsSize(m_summary);
        if (out.blockSize < 0) {
            Damaged("negative-definitions-size", "The definitions' size, " + std::to_string(m_summary.trackCount) +
                                                     " x 18 + " + std::to_string(m_summary.ninerCount) + " x 192, is " +
                                                     std::to_string(out.blockSize) +
                                                     ": the report ends with \"Out of memory.\".",
                    NegativeCounts());
            return;
        }
        m_definitions = DefinitionsOf(m_session.Bytes(entry.offset, static_cast<std::size_t>(out.blockSize)), m_summary);
        LayOutDataRecords(m_definitions);
        out.definitionsRead = true;
        out.recordSize = DataRecordReadSize(m_definitions);
        out.tracksInForce = TracksInForce(m_summary, m_definitions);

        const Room room = RoomOf(1);
        out.blockRoom = room.bytes;
        if (static_cast<std::uint64_t>(out.blockSize) > room.bytes) {
            Damaged("definitions-too-big",
                    "The definitions need " + Number(static_cast<std::uint64_t>(out.blockSize)) + " bytes (" +
                        std::to_string(m_summary.trackCount) + " tracks, " + std::to_string(m_summary.ninerCount) +
                        " choice lists), but record 1 has " + Number(room.bytes) + " before " +
                        (room.endedByNextRecord ? "the next record." : "the end of the file."));
        }

        Tally unknownType, listMissing;
        for (std::int32_t index = 0; index < m_definitions.trackCount; ++index) {
            const TrackDefinition track = m_definitions.Track(index);
            if (TrackTypeOf(track.typeCode) == TrackType::unknown) {
                unknownType.Add([&] { return "track " + Number(index + 1u) + ", code " + Number(track.typeCode); });
            } else if (IsChoice(track) && track.ninerIndex >= m_definitions.ninerCount) {
                listMissing.Add([&] {
                    return "track " + Number(index + 1u) + ", list " + Number(track.ninerIndex) + " of " +
                           Number(static_cast<std::uint32_t>(m_definitions.ninerCount)) + " held";
                });
            }
        }
        Damaged("unknown-track-type", "Tracks of a type code above 5, which hold no values", unknownType);
        Damaged("choice-list-missing", "Choice tracks naming a choice list the definitions do not hold (list numbers from 0)",
                listMissing);
    }

    void BeginDataRecords() {
        const std::int32_t tracks = m_check.definitions.tracksInForce;
        const std::span<const FieldPlace> fields = std::span(m_definitions.fields)
                                                       .first(std::min(m_definitions.fields.size(), static_cast<std::size_t>(tracks)));
        for (std::size_t index = 0; index < fields.size(); ++index) {
            if (fields[index].type == TrackType::choice) {
                m_choices.push_back({fields[index].offset, static_cast<std::int32_t>(index)});
            }
        }
        m_recordSize = static_cast<std::uint64_t>(m_check.definitions.recordSize);
    }

    DatabaseSession& m_session;
    CFile& m_file;  // for the look of a file that is not a Corvel database
    DatabaseCheck& m_check;
    const PdbHeader& m_header;
    const std::vector<PdbRecordEntry>& m_entries;  // as the session read them, right after the header
    const std::uint64_t m_size;
    CorvelSummary m_summary;                // zeros until record 0 is read, as in the readers
    CorvelDefinitions m_definitions;
    // The check of the data records, entry by entry from 2.
    std::size_t m_next = 2;
    std::vector<ChoicePlace> m_choices;
    std::uint64_t m_recordSize = 4;
    std::uint64_t m_fieldsLeft = kCheckFieldBudget;
    Tally m_dayOutside, m_choiceAbove, m_cutByNext, m_cutByEnd;
};

Checker::Checker(DatabaseSession& session, DatabaseCheck& check) : m_rules(std::make_unique<Rules>(session, check)) {
    m_dataLeft = m_rules->CheckLayout();
}

Checker::~Checker() = default;

void Checker::OnEntry(std::size_t index, const std::span<const std::uint8_t>* dataRecord) {
    if (!m_dataLeft || index < m_rules->NextIndex() || index >= m_rules->EntryCount()) return;
    for (std::size_t earlier = m_rules->NextIndex(); earlier < index; ++earlier) m_rules->CheckDataRecord(earlier, nullptr);
    m_rules->CheckDataRecord(index, dataRecord);
    // The walk's last entry: the findings are whole before the walk ends, for the formats
    // that list them.
    if (index + 1 == m_rules->EntryCount()) Finish();
}

void Checker::Finish() {
    if (!m_dataLeft) return;
    for (std::size_t index = m_rules->NextIndex(); index < m_rules->EntryCount(); ++index) {
        m_rules->CheckDataRecord(index, nullptr);
    }
    m_rules->EndDataRecords();
    m_dataLeft = false;
}

void CollectFindings(DatabaseSession& session, DatabaseCheck& check) { Checker(session, check).Finish(); }
