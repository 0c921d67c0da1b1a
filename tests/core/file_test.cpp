// CFile: buffered reads against the file's own bytes, the refused operations, and the
// causes of a failed open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file.h"
#include "platform/file_backend.h"
#include "tests/support/test_support.h"

namespace {

using test_support::TempDir;

// Checks CFile against a simple model: the test keeps the file's bytes in memory, works out what
// an unbuffered read would return, and compares count, bytes and untouched remainder after each
// step. Fixed tables and a seeded random run feed the same checking function. The later tests
// cover the exceptions thrown by refused calls, the cause and message of a failed open, and who
// may hold a file at the same time. A final group replaces the real file with an in-memory one
// that refuses reads past a chosen position, and looks at changes made after opening.
constexpr std::uint32_t kBuffer = CFile::kBufferSize;
// Three buffers and a bit, so reads cross buffer edges and meet a partial last buffer.
constexpr std::uint32_t kFileSize = 3 * kBuffer + 1234;
// Fills the caller's buffer before each read, so a write past the delivered count shows up as a
// changed byte.
constexpr std::uint8_t kUntouched = 0xA5;

// Bytes with no short period, so a read from the wrong position cannot look right.
pdb_writer::Bytes PatternBytes(std::uint32_t size) {
    // The fixed seed and the sequence that the standard prescribes for mt19937 give the same bytes
    // on every run. A shorter pattern is therefore a prefix of a longer one, so tests that need
    // two different files must alter the bytes, as the reopening test does by reversing them.
    std::mt19937 random(12345);
    pdb_writer::Bytes bytes(size);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

struct Step {
    enum Kind { kSeek, kRead } kind;
    // Wide and signed so that one field serves both kinds; the runner narrows it to a signed
    // 32-bit offset or an unsigned 32-bit count, so values must fit those types.
    std::int64_t value;  // the offset of a seek, the count of a read
};

Step Seek(std::int64_t offset) { return {Step::kSeek, offset}; }
Step Read(std::int64_t count) { return {Step::kRead, count}; }

struct SequenceCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and hold
    // only characters that GoogleTest accepts there.
    const char* name;
    std::vector<Step> steps;
};

// Runs the steps against a CFile and against the bytes themselves: each read must deliver
// what an unbuffered read would, and leave the rest of the caller's buffer as it was.
void ExpectSameAsUnbuffered(CFile& file, const pdb_writer::Bytes& content, const std::vector<Step>& steps) {
    // The model's own position, kept apart from the CFile's so that a wrong position in the CFile
    // shows as wrong bytes or a wrong count.
    std::uint64_t position = 0;
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        SCOPED_TRACE("step " + std::to_string(index));
        if (step.kind == Step::kSeek) {
            file.Seek(static_cast<std::int32_t>(step.value));
            position = static_cast<std::uint64_t>(step.value);
            continue;
        }
        const auto count = static_cast<std::uint32_t>(step.value);
        // One byte more than asked, which no read may touch either.
        std::vector<std::uint8_t> buffer(count + 1, kUntouched);
        const std::uint32_t got = file.Read(buffer.data(), count);

        // Past the end the unsigned subtraction would wrap to a huge number, so that case is set
        // to zero: at kEnd + 1 nothing is available.
        const std::uint64_t available = position < content.size() ? content.size() - position : 0;
        // A read that meets the end is short, not an error: from kEnd - 3 a read of 8 expects 3
        // bytes, and the next read of 8 expects 0.
        const auto expected = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
        // Must come before the comparisons below, which use the delivered count as a range length;
        // a count above the asked one would run past the buffer.
        ASSERT_EQ(got, expected) << "at position " << position;
        ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, content.begin() + static_cast<std::ptrdiff_t>(position)))
            << "wrong bytes at position " << position;
        // The range holds at least the one extra byte. When a read of 8 delivers 3, the buffer has
        // 9 bytes and the last 6 are checked.
        ASSERT_TRUE(std::all_of(buffer.begin() + got, buffer.end(), [](std::uint8_t b) { return b == kUntouched; }))
            << "bytes past the delivered count were changed";
        // Advances by what was delivered, not by what was asked, so a short read leaves the
        // position at the end of the file.
        position += got;
    }
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SequenceCase; failures then print the case's name rather than its raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* out) { *out << c.name; }

// Holds no state, as each case opens its own file. The parameterised tests register as
// "Sequences/FileReads", which keeps them apart from the plain tests that use the suite name
// FileReads.
class FileReads : public testing::TestWithParam<SequenceCase> {};

TEST_P(FileReads, DeliverWhatUnbufferedReadsWould) {
    // Declared before the CFile and so destroyed after it; keep this order in the other tests too.
    TempDir dir;
    const auto content = PatternBytes(kFileSize);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", content)));
    ExpectSameAsUnbuffered(file, content, GetParam().steps);
}

// Signed and 64 bits wide, so sums such as kEnd + 5 * kBuffer are computed in the type that a step
// stores.
const std::int64_t kEnd = kFileSize;

// Each case places its steps around one edge. The first, for example, starts at kBuffer - 3 and
// reads five single bytes, so the buffer edge falls between the third and the fourth; the second
// reads 10 bytes from kBuffer - 5, five on each side. Cases that end with a read at or past the
// end expect zero bytes from it.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FileReads,
    testing::Values(
        SequenceCase{"ByteByByteAcrossTheBufferEdge", {Seek(kBuffer - 3), Read(1), Read(1), Read(1), Read(1), Read(1)}},
        SequenceCase{"SmallReadsStraddlingTheEdge", {Read(10), Seek(kBuffer - 5), Read(10), Read(7)}},
        SequenceCase{"ReadLargerThanTheBuffer", {Read(3), Read(kBuffer + 17), Read(5)}},
        SequenceCase{"ReadOfExactlyOneBuffer", {Read(kBuffer), Read(kBuffer), Read(1)}},
        SequenceCase{"WholeFileInOneRead", {Read(kFileSize + 100), Read(4)}},
        SequenceCase{"SeekBackInsideTheWindow", {Read(100), Seek(40), Read(20), Seek(99), Read(2)}},
        SequenceCase{"SeekToTheWindowEnd", {Read(kBuffer - 10), Seek(kBuffer), Read(8)}},
        SequenceCase{"SeekForwardOutsideTheWindow", {Read(4), Seek(2 * kBuffer + 7), Read(9), Seek(5), Read(3)}},
        SequenceCase{"SeekBackBeforeTheWindow", {Seek(2 * kBuffer), Read(4), Seek(kBuffer - 2), Read(4)}},
        SequenceCase{"ReadsMeetingTheEnd", {Seek(kEnd - 3), Read(8), Read(8), Seek(kEnd - 1), Read(1), Read(1)}},
        SequenceCase{"LargeReadMeetingTheEnd", {Seek(kEnd - 100), Read(kBuffer + 1), Read(2)}},
        SequenceCase{"ReadAtTheEnd", {Seek(kEnd), Read(4), Read(kBuffer * 2)}},
        SequenceCase{"SeekPastTheEnd", {Seek(kEnd + 1), Read(4), Seek(kEnd + 5 * kBuffer), Read(kBuffer), Seek(7), Read(3)}},
        SequenceCase{"BackFromTheEndAfterMeetingIt", {Read(kFileSize + 1), Seek(kEnd - 2), Read(4), Seek(0), Read(kBuffer + 9)}},
        SequenceCase{"ZeroCountReads", {Read(0), Seek(kBuffer - 1), Read(0), Read(2), Seek(kEnd), Read(0)}}),
    [](const testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// Many random steps find the orderings that a hand-written table misses.
TEST(FileReads, RandomSeeksAndReadsDeliverWhatUnbufferedReadsWould) {
    TempDir dir;
    const auto content = PatternBytes(kFileSize);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", content)));

    // A fixed seed repeats the same 3000 steps, so the step number in a failure message leads back
    // to the same step on the next run.
    std::mt19937 random(4242);
    std::vector<Step> steps;
    for (int i = 0; i < 3000; ++i) {
        // One step in six is a seek and one a read of up to two buffers and two bytes; the other
        // four are reads of 0 to 8 bytes, so runs of small reads build up between jumps.
        switch (random() % 6) {
            // Offsets reach almost two buffers past the end, so some reads start where there is
            // nothing to deliver.
            case 0: steps.push_back(Seek(random() % (kFileSize + 2 * kBuffer))); break;
            case 1: steps.push_back(Read(random() % (2 * kBuffer + 3))); break;
            default: steps.push_back(Read(random() % 9)); break;  // the readers' small reads
        }
    }
    ExpectSameAsUnbuffered(file, content, steps);
}

TEST(FileReads, ByteByByteReadOfAWholeFileCostsAboutOneSystemReadPerBuffer) {
    TempDir dir;
    const auto content = PatternBytes(kFileSize);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", content)));
    std::uint8_t byte = 0;
    while (file.Read(&byte, 1) == 1) {
    }
    // The division gives 3, so the limit is 6: three full buffers and the partial one need four
    // reads, which leaves two for finding the end.
    EXPECT_LE(file.SystemReadCount(), kFileSize / kBuffer + 3);
}

// A small file is read whole in one read of the system: its end, at the size it had when
// opened, is not asked for again, by the read that meets it or by a later one. A file that
// grew since its open still gives the bytes a writer added.
TEST(FileReads, AReadThatMeetsTheOpenedEndAsksTheSystemOnce) {
    TempDir dir;
    const auto content = PatternBytes(1000);
    const std::string path = dir.Write("small.bin", content);
    CFile file;
    ASSERT_TRUE(file.Open(path));
    std::vector<std::uint8_t> bytes(4000);
    EXPECT_EQ(file.Read(bytes.data(), 4000), 1000u);
    EXPECT_EQ(file.Read(bytes.data(), 10), 0u);
    EXPECT_EQ(file.SystemReadCount(), 1u);

#ifndef _WIN32  // Windows holds the file without sharing: no writer can change it
    ASSERT_TRUE(file.Open(path));
    dir.Write("small.bin", PatternBytes(1500));  // a writer that ignores the hold
    EXPECT_EQ(file.Read(bytes.data(), 4000), 1500u);
#endif
}

// ReadDirect reads the asked bytes alone, in one read of the system, wherever the
// position is; the buffered reads go on from where they were.
TEST(FileReads, ReadDirectReadsOnlyTheAskedBytes) {
    TempDir dir;
    const auto content = PatternBytes(kFileSize);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", content)));
    std::uint8_t head[78];
    ASSERT_EQ(file.ReadDirect(0, head, sizeof head), sizeof head);
    EXPECT_TRUE(std::equal(head, head + sizeof head, content.begin()));
    EXPECT_EQ(file.SystemReadCount(), 1u);
    EXPECT_EQ(file.ReadDirect(kFileSize - 8, head, sizeof head), 8u) << "no more than the file has";
    EXPECT_TRUE(std::equal(head, head + 8, content.end() - 8));
    ExpectSameAsUnbuffered(file, content, {Read(16), Seek(kBuffer - 4), Read(8)});
}

// Runs the operation and expects a CFileException with exactly this cause and text. A missing
// exception is recorded without ending the test, and an exception of another type is not caught
// here.
void ExpectFileError(const std::function<void()>& operation, int cause, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "no CFileException";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, cause);
        EXPECT_EQ(error.GetErrorMessage(), message);
    }
}

TEST(FileRefusals, NegativeOffsetIsABadSeekOnAnUnnamedFile) {
    TempDir dir;
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", PatternBytes(10))));
    // The two ends of the negative range.
    for (const std::int32_t offset : {-1, INT32_MIN}) {
        ExpectFileError([&] { file.Seek(offset); }, CFileException::badSeek, "Seek failed on an unnamed file");
    }
    std::uint8_t byte = 0;  // the file is still usable
    file.Seek(0);
    EXPECT_EQ(file.Read(&byte, 1), 1u);
}

TEST(FileRefusals, SeekAndReadWithoutAFileThrow) {
    TempDir dir;
    CFile file;
    std::uint8_t bytes[4] = {};
    // Begins in lower case because the words stand where the path stands in the messages of a
    // failed open.
    const std::string notFound = "an unnamed file was not found.";
    ExpectFileError([&] { file.Seek(0); }, CFileException::fileNotFound, notFound);
    ExpectFileError([&] { file.Read(bytes, 4); }, CFileException::fileNotFound, notFound);

    ASSERT_TRUE(file.Open(dir.Write("data.bin", PatternBytes(10))));
    file.Read(bytes, 4);  // something is buffered now
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    ExpectFileError([&] { file.Seek(0); }, CFileException::fileNotFound, notFound);
    // Asks for one byte, which the earlier read may have left in the buffer; a closed file must
    // refuse it all the same.
    ExpectFileError([&] { file.Read(bytes, 1); }, CFileException::fileNotFound, notFound);
}

// The defaults describe an open that succeeded, so a test that expects a failure sees cause none
// and fails when the open goes through.
struct OpenFailure {
    int cause = CFileException::none;
    std::string message;
    bool holds = true;
};

OpenFailure TryOpen(CFile& file, const std::string& path) {
    CFileException error;
    OpenFailure result;
    if (file.Open(path, CFile::modeRead, &error)) return result;
    // Records whether the CFile still counts as open after the failure, which the callers expect
    // to be false.
    result = {error.m_cause, error.GetErrorMessage(), file.IsOpen()};
    return result;
}

TEST(FileOpen, FailuresReportTheirCauseAndThePath) {
    TempDir dir;
    const std::string plain = dir.Write("plain.pdb", PatternBytes(10));
    const std::string missing = dir.File("missing.pdb");
    const std::string folder = dir.File("folder");
    std::filesystem::create_directory(folder);
    // Uses a plain file as if it were a folder, which is expected to give a bad path and not a
    // missing file.
    const std::string underAFile = (std::filesystem::path(plain) / "inner.pdb").string();

    struct Case {
        std::string path;
        int cause;
        std::string message;
    };
    const Case cases[] = {
        {missing, CFileException::fileNotFound, missing + " was not found."},
        {folder, CFileException::accessDenied, "Access to " + folder + " was denied."},
        {underAFile, CFileException::badPath, underAFile + " contains an invalid path."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        const OpenFailure failure = TryOpen(file, c.path);
        EXPECT_EQ(failure.cause, c.cause);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_FALSE(failure.holds);
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "a missing file must not be created";
}

#ifndef _WIN32
TEST(FileOpen, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    const std::string path = dir.Write("locked.pdb", PatternBytes(10));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    CFile file;
    const OpenFailure failure = TryOpen(file, path);
    EXPECT_EQ(failure.cause, CFileException::accessDenied);
    EXPECT_EQ(failure.message, "Access to " + path + " was denied.");
}

TEST(FileOpen, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string path = dir.File("fifo.pdb");
    // The owner may read and write the fifo, so the expected denial comes from its being a fifo
    // and not from its permissions.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    alarm(30);  // should the open wait for a writer, end the run rather than hang it
    CFile file;
    const OpenFailure failure = TryOpen(file, path);
    // Cancels the alarm, which would otherwise end the process during a later test.
    alarm(0);
    EXPECT_EQ(failure.cause, CFileException::accessDenied);
    EXPECT_EQ(failure.message, "Access to " + path + " was denied.");
}
#endif

TEST(FileOpen, AFileThatAWriterHoldsIsASharingViolation) {
    TempDir dir;
    const std::string path = dir.Write("held.pdb", PatternBytes(10));
    CFile file;
    {
        test_support::WriterHold writer(path);
        // Without the writer's hold the open below would have no reason to fail.
        ASSERT_TRUE(writer.holds());
        const OpenFailure failure = TryOpen(file, path);
        EXPECT_EQ(failure.cause, CFileException::sharingViolation);
        EXPECT_EQ(failure.message, "A sharing violation occurred while accessing " + path + ".");
        EXPECT_FALSE(failure.holds);
    }
    EXPECT_TRUE(file.Open(path)) << "once the writer let go";
}

TEST(FileOpen, AnOpenFileIsHeldAgainstWritersUntilClosed) {
    TempDir dir;
    const std::string path = dir.Write("held.pdb", PatternBytes(10));
    CFile reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_TRUE(test_support::IsHeldByAReader(path));
    // The temporary is destroyed at the end of this statement, so it cannot stand in the way of
    // the opens that follow.
    EXPECT_FALSE(test_support::WriterHold(path).holds());

    // POSIX readers work side by side; Windows holds the file without sharing.
    CFile second;
#ifdef _WIN32
    EXPECT_EQ(TryOpen(second, path).cause, CFileException::sharingViolation);
#else
    EXPECT_TRUE(second.Open(path));
    // Closed before the check below, which expects no reader to be left.
    second.Close();
#endif
    reader.Close();
    EXPECT_FALSE(test_support::IsHeldByAReader(path));
    EXPECT_TRUE(reader.Open(path)) << "the same object opens the file again after Close";
}

TEST(FileOpen, AFailedOpenLetsGoOfTheFileHeldBefore) {
    TempDir dir;
    const std::string first = dir.Write("first.pdb", PatternBytes(10));
    CFile file;
    ASSERT_TRUE(file.Open(first));
    EXPECT_EQ(TryOpen(file, dir.File("missing.pdb")).cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(test_support::IsHeldByAReader(first));
}

TEST(FileOpen, ReopeningStartsAtPositionZeroWithFreshBytes) {
    TempDir dir;
    const auto firstBytes = PatternBytes(100);
    // The same bytes reversed: equal size, different content, so anything left over from the first
    // file shows.
    pdb_writer::Bytes secondBytes(firstBytes.rbegin(), firstBytes.rend());
    const std::string first = dir.Write("first.bin", firstBytes);
    const std::string second = dir.Write("second.bin", secondBytes);

    CFile file;
    ASSERT_TRUE(file.Open(first));
    std::uint8_t bytes[8];
    file.Seek(50);
    file.Read(bytes, 8);
    ASSERT_TRUE(file.Open(second));  // nothing of the first file's buffer may remain
    // The first file was left at position 58. A correct reopen delivers the second file's bytes 0
    // to 7, which are the first file's bytes 99 down to 92.
    ASSERT_EQ(file.Read(bytes, 8), 8u);
    EXPECT_TRUE(std::equal(bytes, bytes + 8, secondBytes.begin()));
}

}  // namespace

namespace {

// A file on a medium whose bytes from `badFrom` on cannot be read: every read that
// reaches them is refused, as a bad sector's are.
class BadSectorFile : public SystemFile {
public:
    BadSectorFile(pdb_writer::Bytes bytes, std::uint64_t badFrom) : m_bytes(std::move(bytes)), m_badFrom(badFrom) {}
    std::uint32_t ReadAt(std::uint64_t position, unsigned char* buffer, std::uint32_t count) override {
        // Tests the end of the request, not its start, and refuses it whole. With the bad bytes
        // from kBuffer + 100, a request at kBuffer - 10 passes with a count of 110 and throws with
        // 111.
        if (position + count > m_badFrom) throw CFileException(CFileException::hardIO);
        const std::uint64_t available = position < m_bytes.size() ? m_bytes.size() - position : 0;
        const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, available));
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(position), got, buffer);
        return got;
    }
    FileStatus Status() const override { return {}; }

private:
    pdb_writer::Bytes m_bytes;
    std::uint64_t m_badFrom;
};

TEST(FileReads, ABadSectorPastTheAskedBytesDoesNotRefuseTheRead) {
    const auto content = PatternBytes(kFileSize);
    const std::uint64_t badFrom = kBuffer + 100;
    CFile file;
    file.Attach(std::make_unique<BadSectorFile>(content, badFrom));
    // The read-ahead from here would reach the bad bytes; the asked ones do not.
    ExpectSameAsUnbuffered(file, content, {Seek(kBuffer - 10), Read(8), Read(100), Seek(20), Read(4)});
    file.Seek(static_cast<std::int32_t>(badFrom - 4));
    std::uint8_t bytes[8];
    ExpectFileError([&] { file.Read(bytes, 8); }, CFileException::hardIO,
                    "A hardware I/O error was reported while accessing an unnamed file.");
}

// Hold reads each byte once, none that the read-ahead buffer has, in one read of the
// system for each call that needs more, never past the file's size; it keeps what it held
// when a later read fails, and another file attached holds nothing of the first.
TEST(FileHold, ReadsEachByteOnceAndNeverPastTheFile) {
    TempDir dir;
    const auto content = PatternBytes(kFileSize);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("data.bin", content)));
    const auto held = [&] { return pdb_writer::Bytes(file.Held().begin(), file.Held().end()); };
    const auto part = [&](std::size_t from, std::size_t end) {
        return pdb_writer::Bytes(content.begin() + static_cast<std::ptrdiff_t>(from), content.begin() + static_cast<std::ptrdiff_t>(end));
    };

    std::uint8_t header[8];
    file.Read(header, sizeof header);  // one read: the first buffer
    file.Hold(100, 200);
    file.Hold(0, 150);  // held already; the start stays
    EXPECT_EQ(held(), part(100, 200));
    EXPECT_EQ(file.HeldStart(), 100u);
    EXPECT_EQ(file.SystemReadCount(), 1u) << "taken from the read-ahead buffer";
    file.Hold(100, kFileSize + 5000);
    EXPECT_EQ(held(), part(100, kFileSize));
    EXPECT_EQ(file.SystemReadCount(), 2u);
    EXPECT_EQ(file.HeldReach(), kFileSize + 5000u);
    file.Hold(100, kFileSize + 9000);  // past the end of the file: nothing to read
    EXPECT_EQ(file.SystemReadCount(), 2u);

    file.Attach(std::make_unique<BadSectorFile>(content, kBuffer));
    EXPECT_TRUE(file.Held().empty());
    EXPECT_EQ(file.HeldReach(), 0u);
    file.Hold(0, 100);
    ExpectFileError([&] { file.Hold(0, kFileSize); }, CFileException::hardIO,
                    "A hardware I/O error was reported while accessing an unnamed file.");
    EXPECT_EQ(held(), part(0, 100));
    EXPECT_EQ(file.HeldReach(), 100u);
    file.Close();
    EXPECT_TRUE(file.Held().empty());
}

// Held bytes of megabytes take memory of their own kind: growing from a few bytes to past
// two such pages keeps every byte, the earlier ones copied over, through each size.
TEST(FileHold, GrowingPastMegabytesKeepsEveryByte) {
    TempDir dir;
    constexpr std::uint32_t kLarge = (2u << 20) + 5 * kBuffer + 77;
    const auto content = PatternBytes(2 * kLarge);
    CFile file;
    ASSERT_TRUE(file.Open(dir.Write("large.bin", content)));
    for (const std::uint32_t end : {4096u, (1u << 20) - 1, 1u << 20, (2u << 20) - 3, 2u << 20, kLarge, 2 * kLarge}) {
        SCOPED_TRACE("held up to " + std::to_string(end));
        file.Hold(3, end);
        ASSERT_EQ(file.Held().size(), end - 3u);
        EXPECT_TRUE(std::equal(file.Held().begin(), file.Held().end(), content.begin() + 3));
    }
    file.Close();
    EXPECT_TRUE(file.Held().empty());
}

#ifndef _WIN32  // Windows holds the file without sharing: no writer can change it
TEST(FileOpen, AChangeByAWriterThatIgnoresTheHoldIsSeen) {
    TempDir dir;
    const std::string path = dir.Write("data.bin", PatternBytes(100));
    CFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.OpenedStatus().known);
    EXPECT_EQ(file.OpenedStatus().size, 100u);
    EXPECT_FALSE(file.ChangedSinceOpen());
    std::filesystem::resize_file(path, 40);
    EXPECT_TRUE(file.ChangedSinceOpen());
    file.Close();
    EXPECT_FALSE(file.ChangedSinceOpen()) << "a file not held has nothing to compare";
}
#endif

}  // namespace
