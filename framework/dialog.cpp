/*
 * Runs a modal dialog from a template resource. DoModal hands the object to the system as the
 * creation parameter, DialogProc attaches it to the new window at WM_INITDIALOG, and
 * HandleInitDialog lets OnInitDialog fill the dialog before deciding whether to centre it. OnOK
 * and OnCancel end the modal loop, and their id becomes DoModal's result.
 */
#include "framework/dialog.h"

#include <cstring>
#include <iterator>

#include "framework/failure_report.h"
#include "framework/framework_ids.h"
#include "framework/win_app.h"

namespace {

// The style of a dialog template, plain or extended.
DWORD TemplateStyle(const void* dialogTemplate) {
    const auto* words = static_cast<const WORD*>(dialogTemplate);
    DWORD style;
    // Version 1 with signature 0xFFFF marks the extended form. Its style lies behind two WORDs and
    // two DWORDs: 2 + 2 + 4 + 4 = 12 bytes.
    const bool extended = words[0] == 1 && words[1] == 0xFFFF;
    // DLGTEMPLATEEX: version, signature, helpID, exStyle, then style; DLGTEMPLATE: style first.
    std::memcpy(&style, static_cast<const BYTE*>(dialogTemplate) + (extended ? 12 : 0), sizeof style);
    return style;
}

}  // namespace

const MessageMapEntry CDialog::messageEntries[] = {
    CommandEntry<IDOK, &CDialog::OnOK>(),
    CommandEntry<IDCANCEL, &CDialog::OnCancel>(),
};
const MessageMap CDialog::messageMap{&CWnd::messageMap, messageEntries, std::size(messageEntries)};

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

INT_PTR CDialog::DoModal() {
    const HINSTANCE instance = AfxGetResourceHandle();
    const HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), RT_DIALOG);
    const HGLOBAL loaded = found != nullptr ? ::LoadResource(instance, found) : nullptr;
    const void* dialogTemplate = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    if (dialogTemplate == nullptr) return -1;
    // Must be stored before the box is created, because HandleInitDialog reads it while the call
    // below is still running.
    m_templateStyle = TemplateStyle(dialogTemplate);
    return ::DialogBoxIndirectParamA(instance, static_cast<LPCDLGTEMPLATEA>(dialogTemplate),
                                     GetSafeOwner(m_pParentWnd), &CDialog::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
}

// Only WM_INITDIALOG comes here for the program: after it, the window is subclassed, and
// every other message reaches the map before the dialog manager sees it.
INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    dialog->Attach(hwnd);
    try {
        // An exception is caught here so that it does not unwind through the system code that
        // called this procedure. After the report the dialog stays open, and TRUE leaves the focus
        // to the system.
        return dialog->HandleInitDialog();
    } catch (...) {
        ReportHandlerFailure(std::current_exception(), MSG{hwnd, message, 0, lParam, 0, {0, 0}});
        return TRUE;
    }
}

BOOL CDialog::HandleInitDialog() {
    RECT before;
    ::GetWindowRect(m_hWnd, &before);
    const BOOL result = OnInitDialog();
    // Centre it unless the template says where it goes, or OnInitDialog showed or moved it.
    RECT after;
    ::GetWindowRect(m_hWnd, &after);
    const bool placedByTemplate = (m_templateStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) != 0;
    // Only the top left corner counts: an OnInitDialog that resizes the dialog but leaves that
    // corner in place still gets it centred.
    const bool moved = before.left != after.left || before.top != after.top;
    if (!placedByTemplate && !moved && !IsWindowVisible()) CenterWindow();
    return result;
}

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange exchange{this, bSaveAndValidate};
    DoDataExchange(&exchange);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT id) {
    if (CWnd::OnCmdMsg(id)) return TRUE;
    // ID_APP_EXIT (0xE141) lies in the routed range, so a dialog without its own entry passes it
    // to the application; IDOK (1) lies below the range and stops here.
    if (id < ID_FIRST_ROUTED_COMMAND || id >= ID_FIRST_SYSTEM_COMMAND) return FALSE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id);
}
