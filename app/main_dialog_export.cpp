// The export command (ID_EXPORT_DATA_CSV): asks for a file name and a type, and writes the
// data records of the last load in that type: the legacy CSV (the first type, chosen when
// the dialog opens), the csv format, json or the page of charts. The formats are the
// core's, the same bytes as mavrix-cli's.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>

#include "app/main_dialog.h"
#include "report/export.h"

namespace {

// The save dialog's types, in the order of its list; nFilterIndex counts from 1.
// A name typed without an extension gets the chosen type's: the dialog takes it from the
// type's pattern (lpstrDefExt only says that one is wanted).
constexpr ExportFormat kSaveTypes[] = {ExportFormat::legacy, ExportFormat::csv, ExportFormat::json, ExportFormat::html};
constexpr char kSaveFilter[] =
    "Comma Separated Value File\0*.CSV\0"
    "CSV for spreadsheets, UTF-8 (*.csv)\0*.csv\0"
    "JSON (*.json)\0*.json\0"
    "Web page with charts (*.html)\0*.html\0";

ExportFormat SaveTypeAt(DWORD filterIndex) {
    const DWORD count = sizeof kSaveTypes / sizeof kSaveTypes[0];
    return kSaveTypes[filterIndex >= 1 && filterIndex <= count ? filterIndex - 1 : 0];
}

}  // namespace

void CMainDialog::OnExportDataCsv() {
    char fileName[260] = {};  // the name field starts empty
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = kSaveFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = sizeof fileName;
    dialog.lpstrTitle = "Save Patient";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_SHAREAWARE | OFN_LONGNAMES;
    dialog.lpstrDefExt = "CSV";
    if (!::GetSaveFileNameA(&dialog)) return;

    ExportOptions options;
    options.format = SaveTypeAt(dialog.nFilterIndex);
    const std::string path = fileName;
    // The file is replaced whole or left as it was. A failure of the database file leaves
    // by its exception, after the lines before it were put in place; the command
    // dispatch shows it.
    const char* problem = ExportOutcomeMessage(Export(m_session, path, options).outcome);
    if (problem != nullptr) {
        MessageBox(problem, nullptr, MB_OK);
        return;
    }
    if (options.format != ExportFormat::html) return;
    if (MessageBox("The page is written. Open it now?", nullptr, MB_YESNO) != IDYES) return;
    // The system's handler for .html; it says in a result of 32 or less that it failed.
    const auto opened = reinterpret_cast<INT_PTR>(::ShellExecuteA(m_hWnd, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) MessageBox(("Could not open the page. It is saved as " + path).c_str(), nullptr, MB_OK);
}
