// What several GUI tests share: the profile file, the databases they open, the report
// the core makes of a database, and Wine's help engine.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace gui {

// The profile of an executable named `title`.exe: title.INI in the Windows folder.
std::string ProfilePath(const std::string& title);
// The value of key PDBPATH in section [Mavrix] of a profile's text; none when absent.
std::optional<std::string> StoredFolder(const std::string& profileText);
void RemoveFile(const std::string& path);
// `text` between single quotes, as Wine's help engine names the file it cannot find.
std::string InQuotes(const std::string& text);

// The report lines that the core's load gives for the database at `path` (the file is
// closed again afterwards, so that the program can hold it).
std::vector<std::string> CoreReport(const std::string& path);

// A database whose third data record lies at 2^31: its load stops with a seek failure
// after the lines of the records before it.
pdb_writer::Bytes DatabaseWithUnreachableRecord();

// Wine's help engine (winhlp32), as the program starts it: it reports a help file that
// does not exist in a message box of its own. Ended, with its box, at destruction.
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

}  // namespace gui
