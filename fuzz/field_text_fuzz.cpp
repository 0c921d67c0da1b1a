// Fuzz target: the texts of field values, record dates, reals and header dates over any
// bytes and every type code.
//
// Input, bytes past the end taken as zero:
//   0 typeCode   1 ninerIndex   2 trackCount (signed 8-bit)   3 ninerCount (signed 8-bit)
//   4 dayNumber (4)   8 real bits (4)   12 header date (4)   16 field bytes (4)
//   20 and on: the definitions record, read as the load reads record 1
//
// The field is handed over in a buffer of exactly FieldSize bytes, so that a text which
// reads past its field is caught. Besides not crashing, every value text must fit in
// kMaxFieldTextSize (16) bytes, the room that a value text is written into (a stack
// buffer of that size, or that much room per track in a report line), and dates must
// have their fixed forms.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "decode/byte_cursor.h"
#include "decode/corvel_layout.h"
#include "decode/field_text.h"
#include "decode/header_date.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDefinitionsAt = 20;

std::string definitionsPath;

void RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(fs::path(definitionsPath).parent_path(), ignored);
}

std::uint8_t ByteAt(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return at < size ? data[at] : 0;
}

std::uint32_t Word32At(const std::uint8_t* data, std::size_t size, std::size_t at) {
    return ByteCursor(std::span<const std::uint8_t>(data, size), at).U32();
}

void Require(bool holds, const char* what, const std::string& text) {
    if (holds) return;
    std::fprintf(stderr, "field_text_fuzz: %s: \"%s\"\n", what, text.c_str());
    std::abort();
}

CorvelDefinitions ReadDefinitionsFrom(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(definitionsPath.c_str(), "wb");
    const std::size_t length = size > kDefinitionsAt ? size - kDefinitionsAt : 0;
    if (file == nullptr || std::fwrite(data + (length ? kDefinitionsAt : 0), 1, length, file) != length ||
        std::fclose(file) != 0) {
        std::perror("field_text_fuzz: cannot write the definitions");
        std::abort();
    }
    CorvelSummary summary;
    summary.trackCount = static_cast<std::int8_t>(ByteAt(data, size, 2));
    summary.ninerCount = static_cast<std::int8_t>(ByteAt(data, size, 3));
    CFile records;
    if (!records.Open(definitionsPath)) std::abort();
    try {
        return ReadDefinitions(records, summary);
    } catch (const CMemoryException&) {  // a negative block size, as in the program
        return CorvelDefinitions{};
    }
}

void CheckFieldText(const TrackDefinition& track, const std::uint8_t* fieldBytes,
                    const CorvelDefinitions& definitions) {
    const std::vector<std::uint8_t> field(fieldBytes, fieldBytes + FieldSize(track.typeCode));
    const std::string text = FormatFieldValue(track, field, definitions);
    Require(text.size() <= kMaxFieldTextSize, "value text too long", text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("TZ", "EST5EDT", 1);  // a zone behind UTC, with daylight saving
    std::string folder = (fs::temp_directory_path() / "mavrix-fuzz-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        std::perror("field_text_fuzz: cannot create a scratch folder");
        std::exit(1);
    }
    definitionsPath = (fs::path(folder) / "definitions").string();
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string date = FormatRecordDate(Word32At(data, size, 4));
    Require(date.size() == 10 && date[2] == '/' && date[5] == '/', "record date not MM/DD/YYYY", date);

    const std::uint32_t bits = Word32At(data, size, 8);
    float real;
    static_assert(sizeof real == sizeof bits);
    std::memcpy(&real, &bits, sizeof real);
    const std::string realText = FormatReal(real);
    Require(!realText.empty() && realText.size() <= kMaxFieldTextSize, "real text empty or too long", realText);

    const std::string headerDate = FormatHeaderDate(Word32At(data, size, 12));
    Require(headerDate == "(null)" || (headerDate.size() == 25 && headerDate.back() == '\n'),
            "header date not in its form", headerDate);

    const std::uint8_t fieldBytes[4] = {ByteAt(data, size, 16), ByteAt(data, size, 17), ByteAt(data, size, 18),
                                        ByteAt(data, size, 19)};
    const CorvelDefinitions definitions = ReadDefinitionsFrom(data, size);
    TrackDefinition given{};
    given.typeCode = ByteAt(data, size, 0);
    given.ninerIndex = ByteAt(data, size, 1);
    CheckFieldText(given, fieldBytes, definitions);
    for (std::int32_t index = 0; index < definitions.trackCount; ++index) {
        CheckFieldText(definitions.Track(index), fieldBytes, definitions);
    }
    return 0;
}
