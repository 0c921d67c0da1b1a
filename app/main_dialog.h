// CMainDialog: the main window (template 102). Its client area is list box 1001, which
// holds the report of the last load and always fills the client area; its menu and keys
// lead to Open, Merge Backups, Export, Track Profile, No Track Profile, Exit, About and
// Help. Files given on the command line open once the window shows; files dropped on it
// open at once. Enter, Escape, the close box and Exit end the dialog, and with it the
// program.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "database/session.h"
#include "output/checked_merge.h"
#include "framework/dialog.h"

class CMavrixApp;

class CMainDialog : public CDialog {
public:
    explicit CMainDialog(CWnd* pParent);
    ~CMainDialog() override;

    // Loads m_strDatabasePath into the list box, with the list box's redrawing off while
    // the lines go in. A failure of the file or of memory leaves by an exception, with the
    // lines so far in the list.
    void LoadDatabase();

    // The files of the command line, opened as a drop of them once the window shows.
    void OpenWhenShown(std::vector<std::wstring> files) { m_filesGiven = std::move(files); }

    HICON m_hIcon;
    CMavrixApp* m_pApp;
    std::string m_strDatabasePath;
    // The database of the last load, with the summary and definitions in force: held for
    // the whole run, so that each load and export carries them on as designed.
    DatabaseSession m_session;
    // The history of the last merge, while it is what the window shows and Export writes;
    // none once a database is opened again.
    std::optional<CheckedMerge> m_merge;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnOpenDatabase();
    void OnOpenGiven();
    void OnMergeBackups();
    void OnDropFiles(HDROP drop);
    void OnExportDataCsv();
    void OnChooseTrackProfile();
    void OnNoTrackProfile();

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;

private:
    // Places list box 1001 over the whole client area, its border included.
    void FitReportList();
    // After a load: the message about a file whose check finds it damaged or not a Corvel
    // database (ReportNotice), in mavrix-cli's words; nothing for a sound one.
    void TellIfNotSound();
    // The open command's work once a file is chosen: the load of `path` into the list, its
    // folder remembered in the profile, then TellIfNotSound. A failed load leaves by its
    // exception, which the dispatch of the message shows; the profile keeps its value.
    void OpenChosen(const std::string& path);
    // Files handed over by the system (command line, drop): one opens as chosen; several
    // are merged.
    void OpenGiven(const std::vector<std::wstring>& files);
    // Merges `paths` as mavrix-cli merge does and shows the merge (ReportMerge) in the
    // list. A failure of memory leaves by its exception, with no merge held and the lines
    // so far in the list.
    void MergeBackups(const std::vector<std::string>& paths);

    // A line at the end of the list box, after the report: what a command did.
    void AppendToReport(const std::string& line);

    std::vector<std::wstring> m_filesGiven;  // of the command line, until the window shows

    static const MessageMapEntry messageEntries[];
};
