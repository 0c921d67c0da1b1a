// What standard output shows text on.
#pragma once

// Whether the process's descriptor `descriptor` (1 standard output, 2 standard error) is a
// terminal, which acts on the control characters that reach it.
bool IsTerminal(int descriptor);

// Whether standard output is a terminal that shows UTF-8: POSIX, one whose locale
// (LC_ALL, LC_CTYPE, LANG) uses UTF-8; Windows, a console of code page 65001.
bool StandardOutputIsUtf8Terminal();
