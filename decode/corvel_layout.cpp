/*
 * Turns the first two Corvel records into counts, definitions and the field layout of a data
 * record. The summary comes first, since its counts give the size of the definitions block; the
 * block is then filled and the counts cut to what it holds. KeepWithinRoom may cut them further,
 * and LayOutDataRecords has to follow that, because it places one field for each track still
 * counted.
 */
#include "decode/corvel_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "decode/byte_cursor.h"
#include "decode/database_file.h"

std::string_view CorvelDefinitions::ChoiceText(std::uint32_t list, std::uint32_t choice) const {
    // The text is a view into `block`, so it lasts only as long as that storage stays unchanged.
    const char* slot = ChoiceSlot(list, choice);
    return slot ? SlotText(slot) : std::string_view();
}

namespace {

// Negative counts whose block size is not negative hold no tracks or lists; no count may
// promise more than the block holds.
void CountWithinBlock(CorvelDefinitions& definitions, const CorvelSummary& summary) {
    // `size` must not be negative here, as std::clamp needs an upper bound of at least 0; both
    // callers have thrown by then. With 20 tracks and -1 lists it is 360 - 192 = 168, so 9 tracks
    // are kept, 6 bytes remain and the list count becomes 0.
    const std::int32_t size = DefinitionsSize(summary);
    definitions.trackCount = std::clamp(summary.trackCount, 0, size / kTrackDefinitionSize);
    const std::int32_t listBytes = size - definitions.trackCount * kTrackDefinitionSize;
    definitions.ninerCount = std::clamp(summary.ninerCount, 0, listBytes / kNinerListSize);
}

}  // namespace

CorvelSummary SummaryOf(std::span<const std::uint8_t> record) {
    ByteCursor cursor(record, 10);  // the first five words are not used; past the record they are zero
    CorvelSummary summary;
    summary.recordCount = cursor.S16();
    summary.trackCount = cursor.S16();
    summary.ninerCount = cursor.S16();
    return summary;
}

CorvelSummary ReadSummary(CFile& file) {
    std::uint8_t bytes[kSummarySize] = {};  // eight words; past the end of the file they are zero
    file.Read(bytes, sizeof bytes);
    return SummaryOf(bytes);
}

std::int32_t DefinitionsSize(const CorvelSummary& summary) {
    // Counts from SummaryOf are 16-bit values, so the sum is at most 32767 × 210 = 6881070 and
    // cannot overflow.
    return summary.trackCount * kTrackDefinitionSize + summary.ninerCount * kNinerListSize;
}

CorvelDefinitions DefinitionsOf(std::span<const std::uint8_t> record, const CorvelSummary& summary) {
    const std::int32_t size = DefinitionsSize(summary);
    if (size < 0) throw CMemoryException();
    CorvelDefinitions definitions;
    try {
        definitions.block.assign(static_cast<std::size_t>(size) + 3, 0);  // as ReadBlock gives it
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
    std::copy_n(record.begin(), std::min(record.size(), static_cast<std::size_t>(size)), definitions.block.begin());
    CountWithinBlock(definitions, summary);
    return definitions;
}

CorvelDefinitions ReadDefinitions(CFile& file, const CorvelSummary& summary) {
    CorvelDefinitions definitions;
    definitions.block = ReadBlock(file, DefinitionsSize(summary));
    CountWithinBlock(definitions, summary);
    return definitions;
}

void KeepWithinRoom(CorvelDefinitions& definitions, std::uint64_t room) {
    const std::uint64_t trackBytes = static_cast<std::uint64_t>(definitions.trackCount) * kTrackDefinitionSize;
    // ChoiceSlot finds the lists from trackCount, so a lower track count would shift their
    // lookups; the lists therefore go too. With 3 tracks (54 bytes) and 2 lists, a room of 40
    // keeps 2 tracks and no list; a room of 300 keeps 3 tracks and (300 - 54) / 192 = 1 list.
    if (room < trackBytes) {
        definitions.trackCount = static_cast<std::int32_t>(room / kTrackDefinitionSize);
        definitions.ninerCount = 0;
        return;
    }
    const std::uint64_t lists = (room - trackBytes) / kNinerListSize;
    if (lists < static_cast<std::uint64_t>(definitions.ninerCount)) definitions.ninerCount = static_cast<std::int32_t>(lists);
}

namespace {

// Hands `place` the place of each track's field in turn; returns the record size.
template <class Place>
std::int32_t ForEachField(const CorvelDefinitions& definitions, Place place) {
    std::int32_t offset = 4;  // after the day number
    for (std::int32_t index = 0; index < definitions.trackCount; ++index) {
        const TrackDefinition track = definitions.Track(index);
        const TrackType type = TrackTypeOf(track.typeCode);
        const std::int32_t size = TypeRow(type).fieldSize;
        // Fields follow one another without padding, so each starts where the one before it ends.
        place(FieldPlace{track, type, size, static_cast<std::size_t>(offset)});
        offset += size;
    }
    return offset;
}

}  // namespace

void LayOutDataRecords(CorvelDefinitions& definitions) {
    definitions.fields.clear();
    definitions.fields.reserve(static_cast<std::size_t>(definitions.trackCount));
    definitions.recordSize =
        ForEachField(definitions, [&fields = definitions.fields](const FieldPlace& place) { fields.push_back(place); });
}

std::int32_t ComputeRecordSize(const CorvelDefinitions& definitions) {
    // The same walk with nothing stored, so this size agrees with the one that LayOutDataRecords
    // sets.
    return ForEachField(definitions, [](const FieldPlace&) {});
}

std::int32_t TracksInForce(const CorvelSummary& summary, const CorvelDefinitions& definitions) {
    return std::clamp(summary.trackCount, 0, definitions.trackCount);
}

std::uint32_t DayNumber(std::span<const std::uint8_t> record) { return ByteCursor(record).U32(); }
