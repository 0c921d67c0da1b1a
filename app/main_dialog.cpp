// The main window: the report list box, the open command (ID_FILE_OPEN_DATABASE) and the
// export command (ID_EXPORT_DATA_CSV).
//
// Open: the locate dialog while no folder is remembered, the file-open dialog in the
// remembered folder, the load of the chosen file, and the chosen file's folder written to
// the profile for the next start; then, for a file that is damaged or not a Corvel
// database, a message in mavrix-cli's words: what is wrong, and what the exports do.
// A file given on the command line or dropped on the window takes the same way from its
// load on; several are merged.
//
// Merge Backups: the merge dialog's list of backups, merged as mavrix-cli merge merges
// them; the list box then shows what became of each backup and the history's records.
//
// Export: asks for a file name and a type, and writes the data records of the last load in
// that type: the save types of the table of formats (output/formats.h), the legacy CSV
// first, chosen when the dialog opens; of a merge's history, the types whose format
// merges (no legacy CSV); then, for a type that keeps a period (all but the legacy CSV),
// the period dialog. The formats are the core's, the same bytes as mavrix-cli's with
// --from and --to.
//
// Track Profile: the file-open dialog for a track profile (*.json), read at once and, when
// it reads, remembered in the INI; No Track Profile forgets it. Every export but the
// legacy CSV reads the profile of TrackProfileFor (Mavrix-profile.json beside the
// database, else the remembered one) and writes the same bytes as mavrix-cli's with
// --profile; a profile that does not read or does not fit the tracks is told in its own
// words, naming the file and line, and nothing is written. A line at the report's end
// names the profile of each export that read one.
#include "app/main_dialog.h"

#include <windows.h>
#include <commdlg.h>
#include <direct.h>
#include <shellapi.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/list_box_report.h"
#include "app/locate_dialog.h"
#include "app/merge_dialog.h"
#include "app/mavrix_app.h"
#include "app/period_dialog.h"
#include "app/resource.h"
#include "app/track_profile_choice.h"
#include "database/check.h"
#include "database/load.h"
#include "database/table.h"
#include "database/track_profile.h"
#include "framework/shell_files.h"
#include "output/damage_text.h"
#include "output/export.h"
#include "output/formats.h"
#include "output/merge_report.h"

namespace {

// The folder of `path`: everything before its last backslash; the empty text when it
// has none. "C:\CorvelDB.pdb" gives "C:".
std::string FolderOf(const std::string& path) {
    const std::size_t backslash = path.rfind('\\');
    return backslash == std::string::npos ? std::string() : path.substr(0, backslash);
}

// The save dialog's types: the formats whose rows have one, in the table's order; for a
// merged history only those whose format merges. A name typed without an extension gets
// the chosen type's: the dialog takes it from the type's pattern (lpstrDefExt only says
// that one is wanted).
std::vector<const FormatRow*> SaveTypes(bool merged) {
    std::vector<const FormatRow*> rows;
    for (const FormatRow& row : ExportFormats()) {
        if (row.saveType && (row.merges || !merged)) rows.push_back(&row);
    }
    return rows;
}

// The dialog's lpstrFilter: label and pattern of each type, each ended by a NUL, and a
// NUL after the last (the string's own).
const char* SaveFilter(bool merged) {
    const auto filterOf = [](bool ofMerge) {
        std::string text;
        for (const FormatRow* row : SaveTypes(ofMerge)) {
            text.append(row->saveType->label).push_back('\0');
            text.append(row->saveType->pattern).push_back('\0');
        }
        return text;
    };
    static const std::string filters[] = {filterOf(false), filterOf(true)};
    return filters[merged ? 1 : 0].c_str();
}

// What the type chosen writes; nFilterIndex counts from 1.
ExportOptions SaveTypeAt(DWORD filterIndex, bool merged) {
    const std::vector<const FormatRow*> types = SaveTypes(merged);
    const FormatRow& row = *types[filterIndex >= 1 && filterIndex <= types.size() ? filterIndex - 1 : 0];
    ExportOptions options;
    options.format = row.format;
    options.byteOrderMark = row.saveType->byteOrderMark;
    return options;
}

// What the open and the save dialog share: the first type chosen, the design's structure
// size, long names and share-aware opening; the name is read from and written to
// `fileName`.
template <std::size_t size>
OPENFILENAMEA FileDialog(HWND owner, const char* title, const char* filter, const char* defaultExtension,
                         char (&fileName)[size], DWORD flags) {
    OPENFILENAMEA dialog{};
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = fileName;
    dialog.nMaxFile = size;
    dialog.lpstrTitle = title;
    dialog.Flags = flags | OFN_SHAREAWARE | OFN_LONGNAMES;
    dialog.lpstrDefExt = defaultExtension;
    return dialog;
}

}  // namespace

const MessageMapEntry CMainDialog::messageEntries[] = {
    MessageEntry<WM_PAINT, &CMainDialog::OnPaint>(),
    MessageEntry<WM_QUERYDRAGICON, &CMainDialog::OnQueryDragIcon>(),
    MessageEntry<WM_SIZE, &CMainDialog::OnSize>(),
    MessageEntry<WM_SHOWWINDOW, &CMainDialog::OnShowWindow>(),
    MessageEntry<WM_DROPFILES, &CMainDialog::OnDropFiles>(),
    CommandEntry<ID_FILE_OPEN_DATABASE, &CMainDialog::OnOpenDatabase>(),
    CommandEntry<ID_FILE_OPEN_GIVEN, &CMainDialog::OnOpenGiven>(),
    CommandEntry<ID_FILE_MERGE_BACKUPS, &CMainDialog::OnMergeBackups>(),
    CommandEntry<ID_EXPORT_DATA_CSV, &CMainDialog::OnExportDataCsv>(),
    CommandEntry<ID_FILE_TRACK_PROFILE, &CMainDialog::OnChooseTrackProfile>(),
    CommandEntry<ID_FILE_NO_TRACK_PROFILE, &CMainDialog::OnNoTrackProfile>(),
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
    ::DragAcceptFiles(m_hWnd, TRUE);
    // Posted: the modal loop takes it once the window shows, so the report and any
    // message come over it.
    if (!m_filesGiven.empty()) ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(ID_FILE_OPEN_GIVEN, 0), 0);
    return TRUE;
}

void CMainDialog::LoadDatabase() {
    m_merge.reset();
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

void CMainDialog::OnOpenDatabase() {
    char fileName[260] = "CorvelDB.pdb";  // the rest of the buffer is NUL bytes
    OPENFILENAMEA dialog = FileDialog(m_hWnd, "Read CorvelDB.pdb File", "Pilot Databases\0*.PDB\0", "PDB", fileName,
                                      OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);

    std::string& folder = m_pApp->m_strPdbPath;
    CLocateDialog locate;
    // The folder stays in memory for the rest of the run; only a successful pick writes one.
    if (folder == kNoFolder && locate.DoModal() == IDOK) folder = locate.BackupFolder();
    // A folder that does not exist ("dunno" names none) leaves the current directory as it
    // was, and the dialog starts there.
    _chdir(folder.c_str());
    // The current directory alone does not place the dialog: the system prefers the folder
    // that a file dialog of the program used last (an export's, say).
    if (folder != kNoFolder) dialog.lpstrInitialDir = folder.c_str();
    if (!::GetOpenFileNameA(&dialog)) return;
    OpenChosen(fileName);
}

void CMainDialog::OpenChosen(const std::string& path) {
    m_strDatabasePath = path;
    LoadDatabase();
    m_pApp->WriteProfileString(kProfileSection, kProfileFolderKey, FolderOf(path).c_str());
    TellIfNotSound();
}

void CMainDialog::OnOpenGiven() { OpenGiven(std::exchange(m_filesGiven, {})); }

void CMainDialog::OnDropFiles(HDROP drop) { OpenGiven(DroppedFiles(drop)); }

void CMainDialog::OpenGiven(const std::vector<std::wstring>& files) {
    if (files.size() > 1) {
        std::vector<std::string> paths;
        for (const std::wstring& file : files) paths.push_back(AnsiPath(file));
        MergeBackups(paths);
    } else if (!files.empty()) {
        OpenChosen(AnsiPath(files.front()));
    }
}

void CMainDialog::OnMergeBackups() {
    CMergeDialog dialog(this, m_pApp->m_strPdbPath);
    if (dialog.DoModal() != IDOK || dialog.Backups().empty()) return;
    MergeBackups(dialog.Backups());
}

void CMainDialog::MergeBackups(const std::vector<std::string>& paths) {
    const HWND list = GetDlgItem(IDC_REPORT_LIST);
    ListBoxReportList report(list);
    const ListBoxRedrawOff redrawOff(list);
    report.Clear();
    m_merge.reset();
    m_merge.emplace(paths);
    try {
        ReportMerge(*m_merge, report);
    } catch (...) {
        m_merge.reset();
        throw;
    }
}

void CMainDialog::TellIfNotSound() {
    const DatabaseCheck check = CheckFindings(m_session);
    if (const auto notice = ReportNotice(check, RecordStatusCounts(m_session))) MessageBox(notice->c_str(), nullptr, MB_OK);
}

void CMainDialog::OnExportDataCsv() {
    char fileName[260] = {};  // the name field starts empty
    OPENFILENAMEA dialog =
        FileDialog(m_hWnd, "Save Patient", SaveFilter(m_merge.has_value()), "CSV", fileName, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
    if (!::GetSaveFileNameA(&dialog)) return;

    ExportOptions options = SaveTypeAt(dialog.nFilterIndex, m_merge.has_value());
    // A type that keeps a period asks for one each time; Cancel writes nothing.
    CPeriodDialog period(options);
    if (FormatRowOf(options.format).periodOptions && period.DoModal() != IDOK) return;
    const std::string path = fileName;
    // The legacy CSV has no room for what a profile says: it is written as it always was.
    const std::string profilePath =
        options.format == ExportFormat::legacy
            ? std::string()
            : TrackProfileFor(m_merge ? FirstRankedBackup(m_merge->History()) : m_strDatabasePath,
                              m_pApp->m_strTrackProfile);
    std::optional<TrackProfile> profile;
    ExportResult result;
    // The file is replaced whole or left as it was; a profile that does not fit the tracks
    // is refused before anything is created. A failure of the database file leaves by its
    // exception, after the lines before it were put in place; the command dispatch shows
    // it.
    try {
        if (!profilePath.empty()) options.profile = &profile.emplace(TrackProfile::Read(profilePath));
        result = m_merge ? Export(m_merge->History(), path, options) : Export(m_session, path, options);
    } catch (const ProfileError& error) {
        MessageBox(error.what(), nullptr, MB_OK);
        return;
    }
    const char* problem = ExportOutcomeMessage(result.outcome);
    if (problem != nullptr) {
        MessageBox(problem, nullptr, MB_OK);
        return;
    }
    if (profile) AppendToReport(path + " written with the track profile " + profilePath);
    if (options.format != ExportFormat::html) return;
    if (MessageBox("The page is written. Open it now?", nullptr, MB_YESNO) != IDYES) return;
    // The system's handler for .html; it says in a result of 32 or less that it failed.
    const auto opened = reinterpret_cast<INT_PTR>(::ShellExecuteA(m_hWnd, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened <= 32) MessageBox(("Could not open the page. It is saved as " + path).c_str(), nullptr, MB_OK);
}

void CMainDialog::OnChooseTrackProfile() {
    std::string& remembered = m_pApp->m_strTrackProfile;
    char fileName[260] = {};  // the remembered profile, where its name fits
    if (remembered.size() < sizeof fileName) remembered.copy(fileName, remembered.size());
    OPENFILENAMEA dialog = FileDialog(m_hWnd, "Choose Track Profile", "Track Profiles (*.json)\0*.json\0", "json",
                                      fileName, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    if (!::GetOpenFileNameA(&dialog)) return;
    // Read now, so that a profile with a fault is told at once and never remembered; the
    // exports read it again, as it is then.
    try {
        TrackProfile::Read(fileName);
    } catch (const ProfileError& error) {
        MessageBox(error.what(), nullptr, MB_OK);
        return;
    }
    remembered = fileName;
    m_pApp->WriteProfileString(kProfileSection, kProfileTrackProfileKey, fileName);
    AppendToReport(std::string("Track profile ") + fileName + ": the exports use it where no " +
                   kProfileBesideDatabase + " is beside the database");
}

void CMainDialog::OnNoTrackProfile() {
    m_pApp->m_strTrackProfile.clear();
    m_pApp->WriteProfileString(kProfileSection, kProfileTrackProfileKey, "");
    AppendToReport(std::string("No track profile: the exports use one only where a ") + kProfileBesideDatabase +
                   " is beside the database");
}

void CMainDialog::AppendToReport(const std::string& line) {
    const HWND list = GetDlgItem(IDC_REPORT_LIST);
    ListBoxReportList report(list);
    report.Append(line);
    // Scrolled into view: after a long report the line would be out of sight.
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    if (count > 0) ::SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(count - 1), 0);
}
