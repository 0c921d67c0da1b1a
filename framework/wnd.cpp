/*
 * Ties a CWnd object to a dialog's window handle, routes that window's messages through the
 * object, and works out owners and positions for dialogs. Attach makes the link, StaticWindowProc
 * recovers the object for a message and calls WindowProc, and WM_NCDESTROY ends the link through
 * Detach. WindowProc chooses between the command route and the message map; what neither takes
 * goes to Default, which works only while StaticWindowProc has m_pCurrentMessage set.
 */
#include "framework/wnd.h"

#include "framework/failure_report.h"
#include "framework/win_app.h"

// For an attached window, DestroyWindow sends WM_NCDESTROY before it returns, so Detach runs while
// this object still exists. The derived parts are already gone, so their overrides no longer see
// these last messages.
CWnd::~CWnd() {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const {
    return ::MessageBoxA(m_hWnd, text, caption != nullptr ? caption : AfxGetAppName(), type);
}

HWND CWnd::GetSafeOwner(const CWnd* parent) {
    HWND owner = parent != nullptr ? parent->m_hWnd : nullptr;
    if (owner == nullptr) {
        const CWnd* main = AfxGetMainWnd();
        owner = main != nullptr ? main->m_hWnd : nullptr;
    }
    // A pop-up cannot be owned by a child window.
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0) owner = ::GetParent(owner);
    // Over the main window, the newest of its pop-ups (an open dialog) is the owner.
    if (parent == nullptr && owner != nullptr) owner = ::GetLastActivePopup(owner);
    return owner;
}

void CWnd::CenterWindow() {
    RECT area;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT centre = area;
    const HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
    if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &centre);

    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    int left = (centre.left + centre.right) / 2 - width / 2;
    int top = (centre.top + centre.bottom) / 2 - height / 2;
    // The right and bottom edges are corrected before the left and top, so a window too large for
    // the work area keeps its top left corner visible. With an area of 0 to 800 and a width of
    // 1000, left goes from -100 to -200 and ends at 0.
    if (left + width > area.right) left = area.right - width;
    if (left < area.left) left = area.left;
    if (top + height > area.bottom) top = area.bottom - height;
    if (top < area.top) top = area.top;
    ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::Attach(HWND hwnd) {
    // The handle and the DWLP_USER slot are set before the procedure is replaced, because
    // StaticWindowProc finds the object through that slot.
    m_hWnd = hwnd;
    ::SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    m_pfnSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::StaticWindowProc)));
}

void CWnd::Detach() {
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    ::SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    m_hWnd = nullptr;
}

LRESULT CWnd::Default() {
    const MSG& message = *m_pCurrentMessage;
    return ::CallWindowProcA(m_pfnSuper, m_hWnd, message.message, message.wParam, message.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) return 0;
        return Default();
    }
    const MessageMapEntry* entry = GetMessageMap()->Find(message, 0);
    if (entry != nullptr) return entry->handler(*this, wParam, lParam);
    return Default();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Menus and accelerators send no control; of a control's notifications only a
    // button's click is a command.
    if (lParam != 0 && HIWORD(wParam) != BN_CLICKED) return FALSE;
    return OnCmdMsg(LOWORD(wParam));
}

LRESULT CALLBACK CWnd::StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* wnd = reinterpret_cast<CWnd*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    if (wnd == nullptr) return ::DefDlgProcA(hwnd, message, wParam, lParam);
    const MSG current{hwnd, message, wParam, lParam, 0, {0, 0}};
    // A handler may send this window another message before it returns. Restoring the outer
    // message afterwards lets the first handler still call Default() for its own message.
    const MSG* outer = wnd->m_pCurrentMessage;
    wnd->m_pCurrentMessage = &current;
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        // A failure ends the handler, not the program: it is shown, and the window goes on.
        result = ReportHandlerFailure(std::current_exception(), current);
    }
    wnd->m_pCurrentMessage = outer;
    // Detach comes after the handler, which may still need m_hWnd and m_pfnSuper for Default().
    // The object must therefore outlive its own handler.
    if (message == WM_NCDESTROY) wnd->Detach();
    return result;
}
