#include "app/main_dialog.h"

#include <iterator>

#include "app/list_box_report.h"
#include "app/mavrix_app.h"
#include "app/resource.h"
#include "report/database_load.h"

const MessageMapEntry CMainDialog::messageEntries[] = {
    MessageEntry<WM_PAINT, &CMainDialog::OnPaint>(),
    MessageEntry<WM_QUERYDRAGICON, &CMainDialog::OnQueryDragIcon>(),
    MessageEntry<WM_SIZE, &CMainDialog::OnSize>(),
    MessageEntry<WM_SHOWWINDOW, &CMainDialog::OnShowWindow>(),
    CommandEntry<ID_FILE_OPEN_DATABASE, &CMainDialog::OnOpenDatabase>(),
    CommandEntry<ID_EXPORT_DATA_CSV, &CMainDialog::OnExportDataCsv>(),
};
const MessageMap CMainDialog::messageMap{&CDialog::messageMap, messageEntries, std::size(messageEntries)};

CMainDialog::CMainDialog(CWnd* pParent)
    : CDialog(IDD_MAVRIX_DIALOG, pParent),
      m_hIcon(AfxGetApp()->LoadIcon(IDR_MAINFRAME)),
      m_pApp(static_cast<CMavrixApp*>(AfxGetApp())) {}

CMainDialog::~CMainDialog() = default;

void CMainDialog::DoDataExchange(CDataExchange*) {}

BOOL CMainDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    return TRUE;
}

void CMainDialog::LoadDatabase() {
    const HWND list = GetDlgItem(IDC_REPORT_LIST);
    ListBoxReportList report(list);
    const ListBoxRedrawOff redrawOff(list);
    ::LoadDatabase(m_session, m_strDatabasePath, report);
}

void CMainDialog::FitReportList() {
    const HWND list = GetDlgItem(IDC_REPORT_LIST);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(list, &placement);
    GetClientRect(&placement.rcNormalPosition);
    ::SetWindowPlacement(list, &placement);
}

void CMainDialog::OnSize(UINT nType, int, int) {
    Default();
    // Sizes that arrive before the window is first shown are left to OnShowWindow; a
    // minimised window keeps the list box as it was.
    if (!IsWindowVisible()) return;
    if (nType == SIZE_RESTORED || nType == SIZE_MAXIMIZED || nType == SIZE_MAXSHOW) FitReportList();
}

void CMainDialog::OnShowWindow(BOOL bShow, UINT) {
    Default();
    if (bShow) FitReportList();
}

void CMainDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    const HDC dc = ::BeginPaint(m_hWnd, &paint);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}

HCURSOR CMainDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }
