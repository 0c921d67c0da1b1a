// What a file that is not a Palm database looks like, from its first bytes.
#include <gtest/gtest.h>

#include <string>

#include "decode/file_look.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using pdb_writer::Bytes;

// The string's own length sets the byte count, so NULs appended as std::string(n, '\0') survive; a
// NUL inside a plain literal would end it early.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FileLook, TheFirstBytesTellWhatAFileLooksLike) {
    const Bytes sample = pdb_writer::SampleDatabase();
    // 511 ASCII bytes, then the first of the two bytes of "é": the head cuts it.
    Bytes cutInUtf8 = Text(std::string(511, 'a') + "\xC3\xA9");
    struct Case {
        const char* name;
        Bytes bytes;
        FileLook look;
    };
    // A short file can still be text: the 12-byte note is, while ten NULs are only too short. A
    // sequence the head cuts is forgiven, but 0x80 after plain letters has no lead byte and makes
    // the file other.
    const Case cases[] = {
        {"empty", {}, FileLook::empty},
        {"ten NULs", Bytes(10, 0), FileLook::tooShort},
        {"a short note", Text("date,weight\n"), FileLook::text},
        {"UTF-8 text with a BOM and tabs", Text("\xEF\xBB\xBFname\tnotes\r\nRenée\tfine\r\n" + std::string(80, '.')),
         FileLook::text},
        {"a UTF-8 sequence cut by the head", cutInUtf8, FileLook::text},
        {"a lone continuation byte", Text(std::string(100, 'a') + "\x80"), FileLook::other},
        {"text with a NUL", Text(std::string(100, 'a') + std::string(1, '\0')), FileLook::other},
        {"PNG", Text("\x89PNG\r\n\x1A\n" + std::string(100, '\0')), FileLook::picture},
        {"JPEG", Text("\xFF\xD8\xFF\xE0" + std::string(100, '\0')), FileLook::picture},
        {"GIF", Text("GIF89a" + std::string(100, '\0')), FileLook::picture},
        {"BMP", Text("BM" + std::string(100, '\0')), FileLook::picture},
        {"a Palm database", sample, FileLook::other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LookOfFile gets the head and the full size apart. For cutInUtf8 that is 512 of 513
        // bytes, ending on the lead byte 0xC3; for a shorter file min keeps the span inside its
        // bytes.
        const std::size_t head = std::min(c.bytes.size(), kFileLookBytes);
        EXPECT_EQ(LookOfFile(std::span(c.bytes.data(), head), c.bytes.size()), c.look);
    }
}

TEST(FileLook, TheVerdictSaysTheLookWhereThereIsOne) {
    EXPECT_EQ(NotCorvelWords(FileLook::text), "not a Corvel database: it looks like a text or CSV file");
    // With no look to name, the sentence ends before the colon.
    EXPECT_EQ(NotCorvelWords(FileLook::other), "not a Corvel database");
}

}  // namespace
