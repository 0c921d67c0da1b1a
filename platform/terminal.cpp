#include "platform/terminal.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>

#include <cstdio>

bool IsTerminal(int descriptor) { return _isatty(descriptor) != 0; }

bool StandardOutputIsUtf8Terminal() { return _isatty(_fileno(stdout)) && GetConsoleOutputCP() == CP_UTF8; }

#else
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <strings.h>

bool IsTerminal(int descriptor) { return isatty(descriptor) != 0; }

bool StandardOutputIsUtf8Terminal() {
    if (!isatty(STDOUT_FILENO)) return false;
    // The environment's character type, asked for and then put back: nothing else of the
    // tool depends on the locale.
    const std::string before = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
    std::setlocale(LC_CTYPE, before.c_str());
    return utf8;
}
#endif
