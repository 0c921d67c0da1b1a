#include "decode/corvel_layout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "decode/byte_cursor.h"
#include "decode/database_file.h"

const char* CorvelDefinitions::ChoiceSlot(std::uint32_t list, std::uint32_t choice) const {
    if (list >= static_cast<std::uint32_t>(ninerCount) || choice >= kChoiceCount) return nullptr;
    const std::size_t at = static_cast<std::size_t>(trackCount) * kTrackDefinitionSize +
                           std::size_t{list} * kNinerListSize + offsetof(NinerList, choices) +
                           std::size_t{choice} * kSlotTextSize;
    return reinterpret_cast<const char*>(block.data() + at);
}

std::string_view CorvelDefinitions::ChoiceText(std::uint32_t list, std::uint32_t choice) const {
    const char* slot = ChoiceSlot(list, choice);
    return slot ? SlotText(slot) : std::string_view();
}

std::string_view SlotText(const char* slot) {
    const void* nul = std::memchr(slot, 0, kSlotTextSize);
    return std::string_view(slot, nul ? static_cast<const char*>(nul) - slot : kSlotTextSize);
}

CorvelSummary ReadSummary(CFile& file) {
    std::uint8_t bytes[kSummarySize] = {};  // eight words; past the end of the file they are zero
    file.Read(bytes, sizeof bytes);
    ByteCursor cursor(bytes, 10);  // the first five words are not used
    CorvelSummary summary;
    summary.recordCount = cursor.S16();
    summary.trackCount = cursor.S16();
    summary.ninerCount = cursor.S16();
    return summary;
}

CorvelDefinitions ReadDefinitions(CFile& file, const CorvelSummary& summary) {
    const std::int32_t size =
        summary.trackCount * kTrackDefinitionSize + summary.ninerCount * kNinerListSize;
    CorvelDefinitions definitions;
    definitions.block = ReadBlock(file, size);
    // Negative counts whose block size is not negative hold no tracks or lists; no count
    // may promise more than the block holds.
    definitions.trackCount = std::clamp(summary.trackCount, 0, size / kTrackDefinitionSize);
    const std::int32_t listBytes = size - definitions.trackCount * kTrackDefinitionSize;
    definitions.ninerCount = std::clamp(summary.ninerCount, 0, listBytes / kNinerListSize);
    return definitions;
}

std::int32_t ComputeRecordSize(const CorvelDefinitions& definitions) {
    std::int32_t size = 4;
    for (std::int32_t track = 0; track < definitions.trackCount; ++track) {
        size += FieldSize(definitions.block[static_cast<std::size_t>(track) * kTrackDefinitionSize]);
    }
    return size;
}

std::int32_t TracksInForce(const CorvelSummary& summary, const CorvelDefinitions& definitions) {
    return std::clamp(summary.trackCount, 0, definitions.trackCount);
}

std::uint32_t DayNumber(std::span<const std::uint8_t> record) { return ByteCursor(record).U32(); }
