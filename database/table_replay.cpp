/*
 * Hands the first walk of a table on to its visitor while copying it into flat buffers, and serves
 * each later walk from those buffers. Recorder stands between the source and the visitor and fills
 * the mutable members of its TableReplay; Replay rebuilds the records from them. Deleted entries
 * are kept only as counts between rows.
 */
#include "database/table_replay.h"


class TableReplay::Recorder : public TableVisitor {
public:
    Recorder(const TableReplay& replay, TableVisitor& visitor) : m_replay(replay), m_visitor(visitor) {}

    void OnTable(const Table& table) override {
        m_replay.m_table = table;
        m_visitor.OnTable(table);
    }
    void OnDeleted() override {
        ++m_deleted;
        m_visitor.OnDeleted();
    }
    void OnRow(const TableRow& row) override {
        const DataRecord& record = row.Record();
        const std::span<const FieldPlace> places = record.Places();
        std::vector<Layout>& layouts = m_replay.m_layouts;
        // Compares the places by address and length, not content, so consecutive rows with the
        // same places and definitions share one layout.
        if (layouts.empty() || layouts.back().places.data() != places.data() ||
            layouts.back().places.size() != places.size() || layouts.back().definitions != &record.Definitions()) {
            layouts.push_back({places, &record.Definitions()});
        }
        const std::span<const std::uint8_t> bytes = record.Bytes();
        // The offset is read before the bytes are appended: rows of 20 and 30 bytes get offsets 0
        // and 20. Offsets stay valid when the vector reallocates, as pointers would not.
        m_replay.m_rows.push_back({m_replay.m_bytes.size(), static_cast<std::uint32_t>(bytes.size()), record.UniqueID(),
                                   record.Source(), static_cast<std::uint32_t>(record.Room()), m_deleted,
                                   static_cast<std::uint32_t>(layouts.size() - 1)});
        m_replay.m_bytes.insert(m_replay.m_bytes.end(), bytes.begin(), bytes.end());
        // Two deleted entries, a row, one more and the end give deletedBefore 2 and m_deletedAtEnd
        // 1.
        m_deleted = 0;
        m_visitor.OnRow(row);
    }
    void OnEnd(const CException* failure) override {
        m_replay.m_deletedAtEnd = m_deleted;
        m_visitor.OnEnd(failure);
    }

private:
    const TableReplay& m_replay;
    TableVisitor& m_visitor;
    std::uint32_t m_deleted = 0;
};

void TableReplay::Walk(TableVisitor& visitor) const {
    if (m_recorded) {
        Replay(visitor);
        return;
    }
    m_recorded = true;
    Recorder recorder(*this, visitor);
    try {
        m_source.Walk(recorder);
    } catch (...) {
        m_failure = std::current_exception();
        throw;
    }
}

void TableReplay::Replay(TableVisitor& visitor) const {
    EndTableWalk(visitor, [&] {
        // Empty when the first walk failed before it handed a table.
        if (m_table) visitor.OnTable(*m_table);
        for (std::size_t index = 0; index < m_rows.size(); ++index) {
            const Row& row = m_rows[index];
            for (std::uint32_t deleted = 0; deleted < row.deletedBefore; ++deleted) visitor.OnDeleted();
            const Layout& layout = m_layouts[row.layout];
            const DataRecord record(std::span<const std::uint8_t>(m_bytes).subspan(row.offset, row.size), layout.places,
                                    *layout.definitions,
                                    row.uniqueID, row.source, row.room);
            visitor.OnRow(TableRow(record));
        }
        for (std::uint32_t deleted = 0; deleted < m_deletedAtEnd; ++deleted) visitor.OnDeleted();
        // Thrown last, so the visitor first gets every row and deleted entry recorded before the
        // failure.
        if (m_failure) std::rethrow_exception(m_failure);
    });
}
