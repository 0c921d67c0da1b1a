/*
 * Starts and ends the program around one registered application object, and provides the global
 * functions that reach it. The CWinApp constructor registers the object, so it must exist before
 * AfxWinMain runs. AfxWinMain sets the instance handle and the names before InitInstance, since
 * captions, resources, the profile and help depend on them.
 */
#include "framework/win_app.h"

#include <iterator>
#include <vector>

#include "framework/framework_ids.h"
#include "framework/wnd.h"

namespace {

CWinApp* theApplication = nullptr;
HHOOK messageFilterHook = nullptr;

// Negative codes must go straight to the next hook, as the hook rules demand. Returning TRUE keeps
// the message from the dialog box, message box or menu it was meant for.
LRESULT CALLBACK MessageFilterProc(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0 && theApplication != nullptr &&
        theApplication->ProcessMessageFilter(code, reinterpret_cast<LPMSG>(lParam))) {
        return TRUE;
    }
    return ::CallNextHookEx(messageFilterHook, code, wParam, lParam);
}

std::string ExecutablePath(HINSTANCE instance) {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(instance, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit gives a length equal to the buffer size. A path of 300
        // characters fills the first 260, so the buffer grows to 520 and the second call returns
        // 300. A failed call returns 0 and gives an empty path.
        if (length < path.size()) return std::string(path.data(), length);
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
}

}  // namespace

const MessageMapEntry CWinApp::messageEntries[] = {
    CommandEntry<ID_APP_EXIT, &CWinApp::OnAppExit>(),
};
const MessageMap CWinApp::messageMap{&CCmdTarget::messageMap, messageEntries, std::size(messageEntries)};

CWinApp::CWinApp(const char* pszAppName) {
    if (pszAppName != nullptr) m_strAppName = pszAppName;
    theApplication = this;
}

CWinApp::~CWinApp() {
    // Checked so that destroying one object does not unregister another that was constructed
    // later.
    if (theApplication == this) theApplication = nullptr;
}

// Needs m_hInstance. A name given to the constructor is kept for captions, while the profile and
// help file still follow the executable: "Diary" run from Mavrix.exe uses Mavrix.INI.
void CWinApp::SetNamesFromExecutable() {
    std::string path = ExecutablePath(m_hInstance);
    const auto dot = path.rfind('.');
    if (dot != std::string::npos) path.erase(dot);
    const auto folderEnd = path.find_last_of("\\/:");
    m_strExeName = folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
    if (m_strAppName.empty()) m_strAppName = m_strExeName;
    m_strProfileName = m_strExeName + ".INI";
    m_strHelpFilePath = path + ".HLP";
}

BOOL CWinApp::ProcessMessageFilter(int, LPMSG) { return FALSE; }

std::string CWinApp::GetProfileString(const char* section, const char* entry, const char* defaultValue) const {
    char value[4096];
    const DWORD length = ::GetPrivateProfileStringA(section, entry, defaultValue != nullptr ? defaultValue : "",
                                                    value, sizeof value, m_strProfileName.c_str());
    // The length leaves out the closing NUL, so a longer value comes back cut to 4095 characters.
    return std::string(value, length);
}

// A null `value` deletes the entry, and a null `entry` deletes the whole section.
BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) const {
    return ::WritePrivateProfileStringA(section, entry, value, m_strProfileName.c_str());
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    const HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    if (!::WinHelpA(owner, m_strHelpFilePath.c_str(), nCmd, dwData)) AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIconA(m_hInstance, MAKEINTRESOURCEA(nIDResource)); }

int CWinApp::DoMessageBox(const char* prompt, UINT type) const {
    const UINT buttons = type & MB_TYPEMASK;
    // Other button sets keep the type they were given: MB_YESNO without an icon shows none.
    if ((type & MB_ICONMASK) == 0 && (buttons == MB_OK || buttons == MB_OKCANCEL)) type |= MB_ICONEXCLAMATION;
    return ::MessageBoxA(CWnd::GetSafeOwner(nullptr), prompt, m_strAppName.c_str(), type);
}

void CWinApp::OnAppExit() {
    // SendMessage returns only after the window has processed WM_CLOSE.
    if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr) ::SendMessageA(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
}

CWinApp* AfxGetApp() { return theApplication; }

CWnd* AfxGetMainWnd() { return theApplication != nullptr ? theApplication->m_pMainWnd : nullptr; }

const char* AfxGetAppName() { return theApplication != nullptr ? theApplication->m_strAppName.c_str() : ""; }

HINSTANCE AfxGetResourceHandle() {
    // The executable's own module stands in until AfxWinMain has set m_hInstance.
    return theApplication != nullptr && theApplication->m_hInstance != nullptr ? theApplication->m_hInstance
                                                                                : ::GetModuleHandleA(nullptr);
}

int AfxMessageBox(const char* text, UINT type) {
    if (theApplication == nullptr) return ::MessageBoxA(nullptr, text, "", type);
    return theApplication->DoMessageBox(text, type);
}

int AfxMessageBox(UINT nIDPrompt, UINT type) {
    char text[1024];
    // A string that cannot be loaded gives a box with empty text.
    if (::LoadStringA(AfxGetResourceHandle(), nIDPrompt, text, sizeof text) == 0) text[0] = '\0';
    return AfxMessageBox(text, type);
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    CWinApp* app = theApplication;
    if (app == nullptr) return -1;
    app->m_hInstance = hInstance;
    app->SetNamesFromExecutable();
    // Hooks this thread only, and before InitInstance, because the main dialog's modal loop runs
    // inside that call.
    messageFilterHook = ::SetWindowsHookExA(WH_MSGFILTER, &MessageFilterProc, nullptr, ::GetCurrentThreadId());
    app->InitInstance();
    // The exit code comes from ExitInstance, whatever InitInstance returned.
    const int result = app->ExitInstance();
    if (messageFilterHook != nullptr) ::UnhookWindowsHookEx(messageFilterHook);
    messageFilterHook = nullptr;
    return result;
}
