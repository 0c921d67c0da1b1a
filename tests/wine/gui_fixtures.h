// What several GUI tests share: the profile file, the databases they open, the report
// the core makes of a database, Wine's help engine, and a stand-in handler of web pages.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace gui {

class Program;

// The dialog titled `title` that `owner` shows (other than `except`), once it is there;
// null when none came.
HWND WaitForTitled(const Program& program, HWND owner, const std::string& title, HWND except = nullptr);
// The types that a save dialog lists, and the pick of the one at `index` (from 0) as a
// user makes it.
std::vector<std::string> SaveTypes(HWND save);
void ChooseSaveType(HWND save, int index);

// The profile of an executable named `title`.exe: title.INI in the Windows folder.
std::string ProfilePath(const std::string& title);
// The value of `key` in section [Mavrix] of a profile's text; none when absent.
std::optional<std::string> StoredValue(const std::string& profileText, const std::string& key);
// The value of key PDBPATH in section [Mavrix] of a profile's text; none when absent.
std::optional<std::string> StoredFolder(const std::string& profileText);
void RemoveFile(const std::string& path);

// The report lines that the core's load gives for the database at `path`, as the list
// box shows them: without a trailing line feed (the file is closed again afterwards, so
// that the program can hold it).
std::vector<std::string> CoreReport(const std::string& path);

// The lines of what mavrix-cli printed, without line ends, and those of standard error
// without its "mavrix-cli: ": as the list box shows the lines of a merge.
std::vector<std::string> CliLines(const std::string& text);

// A database whose third data record lies at 2^31: its load stops with a seek failure
// after the lines of the records before it.
pdb_writer::Bytes DatabaseWithUnreachableRecord();

// Wine's help engine (winhlp32), as the program starts it: it reports a help file that it
// cannot read in a message box of its own, the file's name followed by a single quote.
// Ended, with its box, at destruction.
class HelpEngine {
public:
    HelpEngine() = default;
    ~HelpEngine();
    HelpEngine(const HelpEngine&) = delete;
    HelpEngine& operator=(const HelpEngine&) = delete;

    // Waits for the engine's message that names a help file (.HLP), closes it and gives
    // its text; empty when none came.
    std::string TakeComplaint(DWORD timeout = 30000);
};

// The handler of .html for as long as it lives: `command` (a program and "%1"); the one
// of before is given back at the end.
class PageHandler {
public:
    explicit PageHandler(const std::string& command);
    ~PageHandler();
    PageHandler(const PageHandler&) = delete;
    PageHandler& operator=(const PageHandler&) = delete;

private:
    std::string m_previous;
};

// The command of record-open.exe, the stand-in handler beside Mavrix.exe, which notes in
// OpenedNote() what it was asked to open.
std::string RecordOpenCommand();
std::string OpenedNote();
// Waits until the stand-in has noted the file it was asked to open, and gives its name;
// empty when it noted none.
std::string WaitForOpenedFile();

}  // namespace gui
