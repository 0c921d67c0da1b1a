#include "app/mavrix_app.h"

#include <shellapi.h>

#include <iterator>
#include <string>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/resource.h"
#include "framework/shell_files.h"

CMavrixApp theApp;

namespace {

// The help page, built from the program's documentation; it ships beside the program.
constexpr const wchar_t* kHelpPageName = L"Mavrix.html";

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The help page beside the running program, in UTF-16: its folder may have a name that
// the ANSI code page cannot spell.
std::wstring HelpPagePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: try a larger buffer
    }
    return path.substr(0, path.find_last_of(L"\\/:") + 1) + kHelpPageName;
}

}  // namespace

const MessageMapEntry CMavrixApp::messageEntries[] = {
    CommandEntry<ID_APP_ABOUT, &CMavrixApp::OnAppAbout>(),
    CommandEntry<ID_HELP, &CMavrixApp::OnHelpContents>(),
};
const MessageMap CMavrixApp::messageMap{&CWinApp::messageMap, messageEntries, std::size(messageEntries)};

CMavrixApp::CMavrixApp() = default;

CMavrixApp::~CMavrixApp() = default;

BOOL CMavrixApp::InitInstance() {
    Enable3dControlsStatic();

    CMainDialog dialog(nullptr);
    m_pMainWnd = &dialog;
    m_pAccelDialog = &dialog;
    m_hAccelTable = ::LoadAcceleratorsA(m_hInstance, MAKEINTRESOURCEA(IDR_ACCELERATOR));

    m_strPdbPath = GetProfileString(kProfileSection, kProfileFolderKey);
    if (m_strPdbPath.empty()) m_strPdbPath = kNoFolder;
    WriteProfileString(kProfileSection, kProfileFolderKey, m_strPdbPath.c_str());
    m_strTrackProfile = GetProfileString(kProfileSection, kProfileTrackProfileKey);

    // "Open with", a shortcut or a double-click on an associated file name it here.
    dialog.OpenWhenShown(CommandLineArguments());
    dialog.DoModal();

    // The dialog object goes with this scope: nothing may reach it afterwards.
    m_pAccelDialog = nullptr;
    m_pMainWnd = nullptr;
    return FALSE;
}

BOOL CMavrixApp::ProcessMessageFilter(int code, LPMSG msg) {
    // Whatever window the message is for, the keys are those of the main dialog.
    if (m_pAccelDialog != nullptr && m_pAccelDialog->m_hWnd != nullptr && m_hAccelTable != nullptr &&
        ::TranslateAcceleratorA(m_pAccelDialog->m_hWnd, m_hAccelTable, msg)) {
        return TRUE;
    }
    return CWinApp::ProcessMessageFilter(code, msg);
}

void CMavrixApp::OnAppAbout() {
    CAboutDialog about;
    about.DoModal();
}

void CMavrixApp::OnHelpContents() {
    // A help file beside the program is the system's help engine's to show; there is none
    // by default, and current systems have no such engine.
    if (IsFile(m_strHelpFilePath)) {
        WinHelp(0, HELP_CONTENTS);
        return;
    }
    const std::wstring page = HelpPagePath();
    if (!IsFile(page)) {
        AfxMessageBox(("The help page " + AnsiPath(page) + " is missing: it belongs beside the program.").c_str());
        return;
    }
    // The system's handler for .html; it says in a result of 32 or less that it failed.
    const HWND owner = m_pMainWnd != nullptr ? m_pMainWnd->m_hWnd : nullptr;
    const auto opened = reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) AfxMessageBox(("Could not open the help page " + AnsiPath(page)).c_str());
}
