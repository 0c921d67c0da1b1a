#include "output/existing_output.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "decode/byte_cursor.h"
#include "decode/database_file.h"
#include "platform/file.h"

namespace {

constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::size_t kSqliteApplicationIdAt = 68;

bool IsSqlite(std::span<const std::uint8_t> head) {
    return head.size() >= kSqliteMagic.size() && std::equal(kSqliteMagic.begin(), kSqliteMagic.end(), head.begin());
}

// Bytes past the end read as zero: a SQLite file cut short before its application_id is
// not one of Mavrix's.
bool HasMavrixApplicationId(std::span<const std::uint8_t> head) {
    return ByteCursor(head, kSqliteApplicationIdAt).U32() == kMavrixSqliteApplicationId;
}

}  // namespace

ExistingOutput ExistingOutputAt(const std::string& path) {
    using Kind = ExistingOutput::Kind;
    ExistingOutput existing;
    // A FIFO or a device is written directly and keeps nothing; nor does an empty file.
    const auto status = StatusOfPath(path);
    if (!status || !status->regular || status->size == 0) return existing;
    std::array<std::uint8_t, kPdbHeaderSize> bytes{};
    std::uint32_t got = 0;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead, &existing.failure)) {
            existing.kind = Kind::unreadable;
            return existing;
        }
        got = file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } catch (const CFileException& failure) {
        existing.kind = Kind::unreadable;
        existing.failure = failure;
        return existing;
    }
    const std::span<const std::uint8_t> head(bytes.data(), got);
    if (IsSqlite(head)) {
        if (!HasMavrixApplicationId(head)) existing.kind = Kind::otherSqlite;
    } else if (IsPalmDatabaseHeader(head)) {
        existing.kind = Kind::palmDatabase;
    }
    return existing;
}
