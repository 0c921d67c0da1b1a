// The export command (ID_EXPORT_DATA_CSV): asks for a CSV file name and writes the data
// records of the last load into it.
#include <windows.h>
#include <commdlg.h>

#include "app/main_dialog.h"
#include "report/csv_export.h"

void CMainDialog::OnExportDataCsv() {
    char fileName[260] = {};  // the name field starts empty
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = "Comma Separated Value File\0*.CSV\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = sizeof fileName;
    dialog.lpstrTitle = "Save Patient";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_SHAREAWARE | OFN_LONGNAMES;
    dialog.lpstrDefExt = "CSV";
    if (!::GetSaveFileNameA(&dialog)) return;

    // The file is replaced whole or left as it was. A failure of the database file leaves
    // by its exception, after the lines before it were put in place; the command
    // dispatch shows it.
    const char* problem = ExportOutcomeMessage(ExportCsv(m_session, fileName).outcome);
    if (problem != nullptr) MessageBox(problem, nullptr, MB_OK);
}
