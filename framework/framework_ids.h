// Numbers of the framework's own commands and message strings. Plain defines, so that
// the resource scripts can include this file too.
#pragma once

// Commands that the framework and the application handle.
#define ID_APP_ABOUT 0xE140  // 57664
#define ID_APP_EXIT 0xE141   // 57665
#define ID_HELP 0xE146       // 57670

// Commands from ID_FIRST_ROUTED_COMMAND up to (not including) ID_FIRST_SYSTEM_COMMAND
// that a dialog does not handle go on to the application.
#define ID_FIRST_ROUTED_COMMAND 0x8000  // 32768
#define ID_FIRST_SYSTEM_COMMAND 0xF000  // 61440

// Message strings that the framework shows, from its string table.
#define AFX_IDP_FAILED_TO_LAUNCH_HELP 0xF107  // 61703
