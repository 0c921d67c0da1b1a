// The help texts of mavrix-cli.
#pragma once

#include "cli/arguments.h"

// The tool's help (Command::none) or a command's.
const char* HelpText(Command command);

const char* VersionText();
