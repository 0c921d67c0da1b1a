/*
 * Keeps a list box and a vector of paths in step: the Add and Remove handlers change both, so a
 * row's number is also the path's index in the vector. The message map ties the two buttons to
 * these handlers and chains to CDialog's map. Add's paths come from the file-open dialog's one
 * buffer, which ChosenFiles splits.
 */
#include "app/merge_dialog.h"

#include <windows.h>
#include <commdlg.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "app/mavrix_app.h"
#include "app/resource.h"

namespace {
constexpr const char* kAddTitle = "Add Backups";  // of Add's file-open dialog
}  // namespace

const MessageMapEntry CMergeDialog::messageEntries[] = {
    CommandEntry<IDC_MERGE_ADD, &CMergeDialog::OnAdd>(),
    CommandEntry<IDC_MERGE_REMOVE, &CMergeDialog::OnRemove>(),
};
const MessageMap CMergeDialog::messageMap{&CDialog::messageMap, messageEntries, std::size(messageEntries)};

CMergeDialog::CMergeDialog(CWnd* pParent, std::string folder)
    : CDialog(IDD_MERGE_DIALOG, pParent), m_folder(std::move(folder)) {}

std::vector<std::string> ChosenFiles(const char* answer) {
    const std::string first = answer;
    // Steps over the first NUL, so even a lone path needs a second NUL behind it. "C:\Palm",
    // "a.pdb" and "b.pdb" give "C:\Palm\a.pdb" and "C:\Palm\b.pdb".
    const char* name = answer + first.size() + 1;
    if (*name == '\0') return {first};
    const std::string folder = first.back() == '\\' ? first : first + "\\";  // a drive's root ends in one
    std::vector<std::string> files;
    for (; *name != '\0'; name += std::strlen(name) + 1) files.push_back(folder + name);
    return files;
}

void CMergeDialog::OnAdd() {
    // Room for many names of a folder; the rest of the buffer is NUL bytes.
    std::vector<char> answer(32768, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = m_hWnd;
    // The literal's own closing NUL is the second of the two that must end the filter list.
    dialog.lpstrFilter = "Pilot Databases\0*.PDB\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = answer.data();
    dialog.nMaxFile = static_cast<DWORD>(answer.size());
    dialog.lpstrTitle = kAddTitle;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_SHAREAWARE |
                   OFN_LONGNAMES;
    if (m_folder != kNoFolder) dialog.lpstrInitialDir = m_folder.c_str();
    // Cancel ends here, and so does a selection too long for the buffer; the list stays as it was.
    if (!::GetOpenFileNameA(&dialog)) return;
    const HWND list = GetDlgItem(IDC_MERGE_LIST);
    for (std::string& file : ChosenFiles(answer.data())) {
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(file.c_str()));
        // Moved last, because the message above still reads the string. Row and index match only
        // while the list box appends, so it must not have the LBS_SORT style.
        m_backups.push_back(std::move(file));
    }
}

void CMergeDialog::OnRemove() {
    const HWND list = GetDlgItem(IDC_MERGE_LIST);
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_ERR means that no row is selected.
    if (selected == LB_ERR || static_cast<std::size_t>(selected) >= m_backups.size()) return;
    ::SendMessageA(list, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
    m_backups.erase(m_backups.begin() + selected);
}
