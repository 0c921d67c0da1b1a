#include "app/locate_dialog.h"

#include <cstdio>
#include <vector>

#include "app/resource.h"

namespace {

constexpr const char* kDefaultPalmLocation = "C:\\Palm";
constexpr int kUserNameLength = 6;  // the Palm software names the user's folder by the first 6 characters

// The whole text of one edit, in a buffer of `size` bytes.
std::vector<char> EditText(HWND edit, std::size_t size) {
    std::vector<char> text(size, '\0');
    ::GetWindowTextA(edit, text.data(), static_cast<int>(size));
    return text;
}

}  // namespace

CLocateDialog::CLocateDialog() : CDialog(IDD_LOCATE_DIALOG) {}

CLocateDialog::~CLocateDialog() { delete[] m_pszBackupFolder; }

void CLocateDialog::DoDataExchange(CDataExchange*) {}

BOOL CLocateDialog::OnInitDialog() {
    ::SendMessageA(GetDlgItem(IDC_PALM_LOCATION), EM_REPLACESEL, FALSE,
                   reinterpret_cast<LPARAM>(kDefaultPalmLocation));
    return TRUE;
}

void CLocateDialog::OnOK() {
    const HWND locationEdit = GetDlgItem(IDC_PALM_LOCATION);
    const HWND userEdit = GetDlgItem(IDC_PALM_USER_NAME);
    const std::size_t size = static_cast<std::size_t>(::GetWindowTextLengthA(locationEdit)) +
                             static_cast<std::size_t>(::GetWindowTextLengthA(userEdit)) + 100;

    delete[] m_pszBackupFolder;
    m_pszBackupFolder = nullptr;
    char* folder = new char[size];
    std::vector<char> location = EditText(locationEdit, size);
    std::vector<char> user = EditText(userEdit, size);

    if (location[0] == '\0') {
        MessageBox("No Palm path, using C:\\Palm", nullptr, 0);
        std::snprintf(location.data(), size, "%s", kDefaultPalmLocation);
    }
    if (user[0] != '\0') {
        user[kUserNameLength] = '\0';  // the buffer is at least 100 bytes
        std::snprintf(folder, size, "%s\\%s\\Backup", location.data(), user.data());
    } else {
        MessageBox("You forgot to set your user name", nullptr, 0);
        std::snprintf(folder, size, "%s", location.data());
    }
    m_pszBackupFolder = folder;
    CDialog::OnOK();
}
