// The help texts of mavrix-cli.
#pragma once

#include <string>

#include "cli/arguments.h"

// The tool's help (Command::none) or a command's.
std::string HelpText(Command command);

const char* VersionText();
