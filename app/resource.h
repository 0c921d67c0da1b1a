// Resource numbers of the program: dialogs, menu, accelerators, icon, controls, commands
// and strings. Plain defines, shared by the code and resource.rc.
#pragma once

#include "framework/framework_ids.h"

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_MAVRIX_DIALOG 102
#define IDD_LOCATE_DIALOG 140  // the open command's locate dialog
#define IDD_PERIOD_DIALOG 150  // the export's period
#define IDD_MERGE_DIALOG 141   // the backups that File, Merge Backups merges

#define IDR_MAINFRAME 128     // the program's icon
#define IDR_MAINMENU 137      // the main dialog's menu
#define IDR_ACCELERATOR 138   // the main dialog's keys

// Controls of the main dialog.
#define IDC_REPORT_LIST 1001

// Controls of the locate dialog.
#define IDC_PALM_LOCATION 1030
#define IDC_PALM_USER_NAME 1031

// Controls of the period dialog.
#define IDC_PERIOD_FROM 1050
#define IDC_PERIOD_TO 1051
// Controls of the merge dialog.
#define IDC_MERGE_LIST 1040
#define IDC_MERGE_ADD 1041
#define IDC_MERGE_REMOVE 1042

// Commands of the main dialog (the others are the framework's: framework_ids.h).
#define ID_EXPORT_DATA_CSV 3005
#define ID_FILE_OPEN_DATABASE 32775
#define ID_FILE_OPEN_GIVEN 32776  // opens the files of the command line once the window shows
#define ID_FILE_MERGE_BACKUPS 32777
#define ID_FILE_TRACK_PROFILE 32778     // chooses the track profile of the exports
#define ID_FILE_NO_TRACK_PROFILE 32779  // forgets it

// Strings.
#define IDS_ABOUTBOX 101
