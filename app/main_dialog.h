// CMainDialog: the main window (template 102). Its client area is list box 1001, which
// holds the report of the last load and always fills the client area; its menu and keys
// lead to Open, Export, Exit, About and Help. Enter, Escape, the close box and Exit end
// the dialog, and with it the program.
#pragma once

#include <string>
#include <vector>

#include "decode/database_file.h"
#include "platform/win32/dialog.h"

class CMavrixApp;

class CMainDialog : public CDialog {
public:
    explicit CMainDialog(CWnd* pParent);
    ~CMainDialog() override;

    // Loads m_strDatabasePath into the list box, with the list box's redrawing off while
    // the lines go in. A failure of the file or of memory leaves by an exception, with the
    // lines so far in the list.
    void LoadDatabase();

    HICON m_hIcon;
    CMavrixApp* m_pApp;
    std::string m_strDatabasePath;
    PdbHeader m_header;
    std::vector<PdbRecordEntry> m_records;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnOpenDatabase();
    void OnExportDataCsv();

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    // Places list box 1001 over the whole client area, its border included.
    void FitReportList();

    static const MessageMapEntry messageEntries[];
};
