/*
 * Turns the open database of a session into a table: columns from the summary and definitions, one
 * row per data record that the walk hands over. A table is built after the session's open, since
 * its one source copies path, header and file status then. Each walk passes through an adapter
 * that receives the session's records, sends the visitor the finished table first and then wraps
 * each record as a row. Column keys and the counts of damaged records are worked out before the
 * first row.
 */
#include "database/table.h"

#include "database/record_walk.h"
#include "database/session.h"
#include "decode/exact_values.h"

ColumnKeys::ColumnKeys(bool namesSources) : m_taken{"date"} {
    if (namesSources) m_taken.insert("source");
}

std::string ColumnKeys::KeyOf(const std::string& name, std::size_t index) {
    const std::string base = name.empty() ? "Track " + std::to_string(index + 1) : name;
    std::string key = base;
    if (m_taken.contains(key)) {
        // The counter belongs to the base name and survives between calls, while the loop still
        // tests each candidate against the keys taken. With the names "A", "A (2)", "A", the third
        // finds "A (2)" taken and becomes "A (3)", leaving 4 as the next to try.
        int& suffix = m_nextSuffix.try_emplace(base, 2).first->second;
        do {
            key = base + " (" + std::to_string(suffix++) + ")";
        } while (m_taken.contains(key));
    }
    m_taken.insert(key);
    return key;
}

std::vector<TableColumn> ColumnsInForce(const CorvelSummary& summary, const CorvelDefinitions& definitions) {
    const std::int32_t count = TracksInForce(summary, definitions);
    std::vector<TableColumn> columns;
    columns.reserve(static_cast<std::size_t>(count));
    ColumnKeys keys(false);
    for (std::int32_t index = 0; index < count; ++index) {
        const TrackDefinition track = definitions.Track(index);
        std::string name = Utf8(SlotText(track.name));
        std::string key = keys.KeyOf(name, static_cast<std::size_t>(index));
        TableColumn column{std::move(key), std::move(name), TrackTypeOf(track.typeCode), track.typeCode, track.ninerIndex,
                           {}, {}};
        // A list number at or past the count leaves both vectors empty, and the column is still
        // made, so column positions keep matching track indexes.
        if (column.type == TrackType::choice && track.ninerIndex < definitions.ninerCount) {
            for (std::uint32_t choice = 0; choice < static_cast<std::uint32_t>(kChoiceCount); ++choice) {
                column.choices.emplace_back(definitions.ChoiceText(track.ninerIndex, choice));
                column.choiceSlots.push_back(definitions.ChoiceSlot(track.ninerIndex, choice));
            }
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

void CountRecordStatuses(const DatabaseSession& session, std::int32_t readSize, SourceCounts& counts) {
    // The counts are only added to, so the caller passes them at zero; here they stay as they
    // came.
    if (session.AllWhole(readSize)) return;
    const std::vector<PdbRecordEntry>& entries = session.Records();
    // Entries 0 and 1 are the summary and definitions, so data records start at 2.
    for (std::size_t index = 2; index < entries.size(); ++index) {
        if (IsDeleted(entries[index])) continue;
        switch (session.StatusOf(index, readSize)) {
            case RecordStatus::whole:
                break;
            case RecordStatus::cut:
                // The test sees the count before it is raised: with entries 5 and 9 cut, firstCut
                // stays 5 and cut ends at 2.
                if (counts.cut++ == 0) counts.firstCut = index;
                break;
            case RecordStatus::absent:
                ++counts.absent;
                break;
            case RecordStatus::unreachable:
                ++counts.unreachable;
                break;
        }
    }
}

SourceCounts RecordStatusCounts(const DatabaseSession& session) {
    SourceCounts counts;
    CountRecordStatuses(session, DataRecordReadSize(session.Definitions()), counts);
    return counts;
}

namespace {

// The walk of a session as the rows of its table.
class SessionRows : public RecordVisitor {
public:
    SessionRows(const DatabaseSession& session, std::span<const TableSource> sources, TableVisitor& visitor)
        : m_session(session), m_visitor(visitor) {
        // A copy for this walk: the status counts are added to it, so a second walk starts from
        // zero again.
        m_table.sources.assign(sources.begin(), sources.end());
    }

    void OnDeleted() override { m_visitor.OnDeleted(); }
    void OnDataBegins(const CorvelSummary& summary, const CorvelDefinitions& definitions) override {
        // Counted only here because the record size depends on the definitions.
        CountRecordStatuses(m_session, DataRecordReadSize(definitions), m_table.sources.front().counts);
        m_table.columns = ColumnsInForce(summary, definitions);
        m_table.summary = summary;
        m_table.valueLists = {&definitions};
        m_visitor.OnTable(m_table);
    }
    void OnDataRecord(const DataRecord& record, const CorvelDefinitions&) override { m_visitor.OnRow(TableRow(record)); }

private:
    const DatabaseSession& m_session;
    TableVisitor& m_visitor;
    Table m_table;  // alive until the visitor's OnEnd
};

}  // namespace

SessionTable::SessionTable(DatabaseSession& session, const std::vector<CheckFinding>* findings) : m_session(session) {
    TableSource source;
    source.findings = findings;
    source.path = session.Path();
    source.rank = 1;
    source.header = session.Header();
    source.status = session.File().OpenedStatus();
    const std::vector<PdbRecordEntry>& entries = session.Records();
    for (std::size_t index = 2; index < entries.size(); ++index) source.counts.records += IsDeleted(entries[index]) ? 0 : 1;
    m_sources.push_back(std::move(source));
}

std::vector<TableColumn> SessionTable::Columns() const {
    m_session.ReadHeadRecords();
    return ColumnsInForce(m_session.Summary(), m_session.Definitions());
}

void SessionTable::Walk(TableVisitor& visitor) const {
    // Declared outside the lambda because it owns the table, which must outlive the visitor's
    // OnEnd.
    SessionRows rows(m_session, m_sources, visitor);
    EndTableWalk(visitor, [&] { m_session.Walk(rows, WalkRule::exact); });
}
