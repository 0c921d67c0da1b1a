/*
 * Asks for two texts and joins them into a folder path. OnInitDialog fills in a default location,
 * OnOK reads both edits and stores the result, and only then lets the base class end the dialog.
 * The caller reads the path afterwards.
 */
#include "app/locate_dialog.h"

#include <string>

#include "app/resource.h"

namespace {

constexpr const char* kDefaultPalmLocation = "C:\\Palm";
constexpr std::size_t kUserNameLength = 6;  // the Palm software names the user's folder by the first 6 characters

// The whole text of one edit.
std::string EditText(HWND edit) {
    // One char more than the length, because GetWindowTextA also writes a NUL; the resize to its
    // returned count cuts that off again.
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

CLocateDialog::CLocateDialog() : CDialog(IDD_LOCATE_DIALOG) {}

void CLocateDialog::DoDataExchange(CDataExchange*) {}

BOOL CLocateDialog::OnInitDialog() {
    ::SendMessageA(GetDlgItem(IDC_PALM_LOCATION), EM_REPLACESEL, FALSE,
                   reinterpret_cast<LPARAM>(kDefaultPalmLocation));
    return TRUE;
}

void CLocateDialog::OnOK() {
    std::string location = EditText(GetDlgItem(IDC_PALM_LOCATION));
    const std::string user = EditText(GetDlgItem(IDC_PALM_USER_NAME));
    if (location.empty()) {
        MessageBox("No Palm path, using C:\\Palm", nullptr, 0);
        location = kDefaultPalmLocation;
    }
    if (!user.empty()) {
        // "C:\Palm" and "abcdefgh" give "C:\Palm\abcdef\Backup"; a shorter name is taken whole.
        m_strBackupFolder = location + "\\" + user.substr(0, kUserNameLength) + "\\Backup";
    } else {
        MessageBox("You forgot to set your user name", nullptr, 0);
        m_strBackupFolder = location;
    }
    CDialog::OnOK();
}
