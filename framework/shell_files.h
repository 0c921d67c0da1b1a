// The files that the system hands the program: the arguments of its command line (a
// double-click on an associated file, "Open with", a shortcut) and the files dropped on a
// window. Both come in UTF-16; the core opens files by names in the ANSI code page.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

// The arguments after the program's own name, split as the system splits them
// (GetCommandLineW, CommandLineToArgvW).
std::vector<std::wstring> CommandLineArguments();

// The names in a drop (WM_DROPFILES), in their order; the drop is finished (DragFinish).
std::vector<std::wstring> DroppedFiles(HDROP drop);

// `path` made full (against the current directory) and spelt in the ANSI code page: as it
// is when the code page has each of its characters; else by its short name, which is
// ASCII, when the file exists and the volume keeps short names; else with the characters
// that the code page lacks as '?', a name that no file has, so that the open names it
// as a bad path.
std::string AnsiPath(const std::wstring& path);
