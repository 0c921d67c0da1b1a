// A table read once and walked again from memory: for a format that needs more than one
// walk of a database (the page reads its days first), so that the file is read once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

#include "database/table.h"
#include "decode/field_value.h"

// The first walk walks `source` and keeps what it hands: the table, the rows' bytes and
// where the deleted entries come; each later walk hands the same again, ending with the
// same failure. The rows' fields and lists stay those of `source`'s walk (a session's
// definitions in force), so `source` must not be walked again meanwhile.
class TableReplay : public TableWalk {
public:
    explicit TableReplay(const TableWalk& source) : m_source(source) {}

    void Walk(TableVisitor& visitor) const override;
    std::span<const TableSource> Sources() const override { return m_source.Sources(); }

private:
    class Recorder;
    struct Row {
        std::size_t offset;  // of its bytes in m_bytes
        std::uint32_t size;
        std::uint32_t uniqueID;
        std::uint32_t source;
        std::uint32_t room;
        std::uint32_t deletedBefore;  // deleted entries met since the row before
        std::uint32_t layout;         // in m_layouts
    };
    struct Layout {
        std::span<const FieldPlace> places;
        const CorvelDefinitions* definitions;
    };

    void Replay(TableVisitor& visitor) const;

    const TableWalk& m_source;
    // What the first walk handed.
    mutable bool m_recorded = false;
    mutable std::optional<Table> m_table;
    mutable std::vector<std::uint8_t> m_bytes;
    mutable std::vector<Row> m_rows;
    mutable std::vector<Layout> m_layouts;  // the rows' fields: one per walk of one database
    mutable std::uint32_t m_deletedAtEnd = 0;
    mutable std::exception_ptr m_failure;
};
