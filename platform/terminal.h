// What standard output shows text on.
#pragma once

// Whether standard output is a terminal that shows UTF-8: POSIX, one whose locale
// (LC_ALL, LC_CTYPE, LANG) uses UTF-8; Windows, a console of code page 65001.
bool StandardOutputIsUtf8Terminal();
