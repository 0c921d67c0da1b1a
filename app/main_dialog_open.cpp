// The open command (ID_FILE_OPEN_DATABASE): the locate dialog while no folder is
// remembered, the file-open dialog in the remembered folder, the load of the chosen file,
// and the chosen file's folder written to the profile for the next start.
#include <windows.h>
#include <commdlg.h>
#include <direct.h>

#include <cstring>
#include <string>

#include "app/locate_dialog.h"
#include "app/main_dialog.h"
#include "app/mavrix_app.h"

namespace {

// The folder of `path`: everything before its last backslash; the empty text when it
// has none. "C:\CorvelDB.pdb" gives "C:".
std::string FolderOf(const std::string& path) {
    const std::size_t backslash = path.rfind('\\');
    return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

}  // namespace

void CMainDialog::OnOpenDatabase() {
    char fileName[260] = "CorvelDB.pdb";  // the rest of the buffer is NUL bytes
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = m_hWnd;
    dialog.lpstrFilter = "Pilot Databases\0*.PDB\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = sizeof fileName;
    dialog.lpstrTitle = "Read CorvelDB.pdb File";
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE | OFN_LONGNAMES;
    dialog.lpstrDefExt = "PDB";

    CLocateDialog locate;
    if (std::strcmp(m_pApp->m_pszPdbPath, kNoFolder) == 0 && locate.DoModal() == IDOK &&
        locate.m_pszBackupFolder != nullptr) {
        // The folder stays in memory for the rest of the run; only a successful pick writes one.
        m_pApp->m_pszPdbPath = locate.m_pszBackupFolder;
        locate.m_pszBackupFolder = nullptr;
    }
    // A folder that does not exist ("dunno" names none) leaves the current directory as it
    // was, and the dialog starts there.
    _chdir(m_pApp->m_pszPdbPath);
    if (!::GetOpenFileNameA(&dialog)) return;

    m_strDatabasePath = fileName;
    // A failed load leaves by its exception, which the command dispatch shows: the profile
    // keeps its value.
    LoadDatabase();
    m_pApp->WriteProfileString(kProfileSection, kProfileFolderKey, FolderOf(fileName).c_str());
}
