// The FILE arguments of a command line as the system's own tools take them. A POSIX shell
// expands wildcards before the program starts; cmd and PowerShell pass `*.pdb` on as it
// was typed, and each Windows program expands it itself.
#pragma once

#include <span>
#include <string>
#include <vector>

// One FILE argument and the files it names.
struct FileArgument {
    std::string given;               // as typed
    std::vector<std::string> files;  // `given` itself, or a pattern's matches (none: it matches nothing)
    long osError = 0;                // a pattern's folder that could not be listed: the system's code
    // Matches that the program cannot open, since the ANSI code page lacks a letter of
    // their names (and no short name stands in): with "?" for each such letter.
    std::vector<std::string> unspellable;
};

// Windows: an argument with `*` or `?` in the last part of its path names the files (not
// the folders) that match it there, in the order a folder lists them: by name, letter
// case aside. Each match keeps the pattern's folder as typed ("C:\Palm\*.pdb" gives
// "C:\Palm\CorvelDB.pdb"). Any other argument, and every argument on POSIX, names itself.
// Names are in the ANSI code page, as the program's arguments and file opens are.
std::vector<FileArgument> ExpandFileArguments(std::span<const std::string> arguments);
