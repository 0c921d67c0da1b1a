// The FILE arguments as the system's tools take them: on Windows, where no shell expands
// wildcards, a pattern names the files that match it; on POSIX, where the shell did,
// every argument names itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/file_arguments.h"
#include "tests/support/test_support.h"
#include "tools/pdb_writer/sample_database.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using test_support::TempDir;

#ifdef _WIN32
TEST(FileArguments, APatternNamesTheFilesThatMatchItInTheFoldersOrder) {
    TempDir dir;
    // Letter case aside, the order is A b C; by code units it would be A C b.
    for (const char* name : {"b.pdb", "C.pdb", "A.pdb", "ab.pdb", "notes.txt"}) dir.Write(name, pdb_writer::SampleDatabase());
    ASSERT_TRUE(::CreateDirectoryA(dir.File("folder.pdb").c_str(), nullptr));
    const std::string in = dir.path() + "\\";
    const std::string slash = dir.path() + "/";
    struct Case {
        std::string given;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {in + "*.pdb", {in + "A.pdb", in + "ab.pdb", in + "b.pdb", in + "C.pdb"}},  // not the folder
        {in + "?.pdb", {in + "A.pdb", in + "b.pdb", in + "C.pdb"}},
        {in + "a?.*", {in + "ab.pdb"}},
        {in + "*", {in + "A.pdb", in + "ab.pdb", in + "b.pdb", in + "C.pdb", in + "notes.txt"}},  // no . or ..
        {slash + "?.pdb", {slash + "A.pdb", slash + "b.pdb", slash + "C.pdb"}},  // the folder as typed
        {in + "x*.pdb", {}},
        {in + "missing.pdb", {in + "missing.pdb"}},  // no wildcard: the name as given, found or not
        {in + "notes.txt", {in + "notes.txt"}},
    };
    std::vector<std::string> given;
    for (const Case& c : cases) given.push_back(c.given);
    const std::vector<FileArgument> expanded = ExpandFileArguments(given);
    ASSERT_EQ(expanded.size(), std::size(cases));
    for (std::size_t index = 0; index < expanded.size(); ++index) {
        SCOPED_TRACE(cases[index].given);
        EXPECT_EQ(expanded[index].given, cases[index].given);
        EXPECT_EQ(expanded[index].files, cases[index].files);
        EXPECT_EQ(expanded[index].osError, 0);
    }

    const std::vector<std::string> inMissingFolder = {in + "none\\*.pdb"};
    const FileArgument missing = ExpandFileArguments(inMissingFolder).front();
    EXPECT_TRUE(missing.files.empty());
    EXPECT_EQ(missing.osError, ERROR_PATH_NOT_FOUND);
}

// A name whose letter the ANSI code page lacks comes as a name that opens that very file
// (its short name), never as a near spelling, which may be another file's.
TEST(FileArguments, ANameTheCodePageCannotSpellOpensItsOwnFile) {
    TempDir dir;
    const std::wstring folder(dir.path().begin(), dir.path().end());  // ASCII
    const HANDLE handle = ::CreateFileW((folder + L"\\\u03A9mega.pdb").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(handle, "omega", 5, &written, nullptr));
    ::CloseHandle(handle);
    dir.Write("Omega.pdb", pdb_writer::Bytes{'O'});

    const std::vector<std::string> given = {dir.path() + "\\*mega.pdb"};
    const FileArgument argument = ExpandFileArguments(given).front();
    EXPECT_TRUE(argument.unspellable.empty());  // the file system keeps short names
    std::vector<std::string> contents;
    for (const std::string& file : argument.files) contents.push_back(test_support::ReadWholeFile(file));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"O", "omega"}));
}
#else
TEST(FileArguments, EachArgumentNamesItselfAsTheShellPassedIt) {
    TempDir dir;
    dir.Write("a.pdb", pdb_writer::SampleDatabase());
    const std::vector<std::string> given = {dir.File("*.pdb"), dir.File("?.pdb"), dir.File("a.pdb"), "-", ""};
    const std::vector<FileArgument> expanded = ExpandFileArguments(given);
    ASSERT_EQ(expanded.size(), given.size());
    for (std::size_t index = 0; index < given.size(); ++index) {
        EXPECT_EQ(expanded[index].given, given[index]);
        EXPECT_EQ(expanded[index].files, std::vector<std::string>{given[index]});
    }
}
#endif

}  // namespace
