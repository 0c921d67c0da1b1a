#include "cli/check_command.h"

#include <cstdio>

#include "cli/messages.h"
#include "report/database_check.h"

int RunCheck(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        const DatabaseCheck check = CheckDatabase(file);
        for (const std::string& line : FormatCheck(check)) std::printf("%s\n", line.c_str());
        if (check.verdict != CheckVerdict::sound) status = 1;
    }
    if (!StandardOutputWritten("check")) status = 1;
    return status;
}

void WarnIfNotCorvel(const std::string& path) {
    const std::vector<std::string> reasons = NotCorvelReasons(path);
    if (!reasons.empty()) Complain(path + ": warning: not a Corvel database: " + reasons.front());
}
