// The main window of one running Mavrix.exe: the list box that fills the client area,
// the menu, the keys, the About box, the report of an opened database, and a file error
// shown while the program goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"
#include "tools/pdb_writer/sample_database.h"

namespace {

using gui::Program;
using test_support::TempDir;

// Drives one running program through its real windows and checks what its main window shows. gtest
// makes a new fixture object for each test, so the process, its window handle, its first rectangle
// and a temporary folder are static and shared by the suite. The window therefore keeps the size,
// list and dialogs that a test leaves: tests that resize it or send it keys call BackToNormal
// first, and close the dialogs they open. The program works in its own process, so results are
// polled with gui::WaitUntil, and "nothing happened" is checked after WaitForIdle.
class MainWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TempDir>();
        // A remembered folder: the open command goes straight to the file-open dialog.
        gui::WriteFile(gui::ProfilePath("Mavrix"), "[Mavrix]\r\nPDBPATH=" + folder->path() + "\r\n");
        // Started after the profile is written, so the program finds the remembered folder
        // whenever it reads it.
        program = std::make_unique<Program>(gui::MavrixExe());
        main = program->MainWindow();
        // Taken once, before a test can resize the window, so the check of the opening position
        // does not depend on the order of the tests.
        if (main != nullptr) ::GetWindowRect(main, &openedAt);
    }
    static void TearDownTestSuite() {
        // The program goes before the folder: it can still hold a database in there, and Windows
        // does not delete a file that is open without delete sharing.
        program.reset();
        folder.reset();
    }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test's body, so the tests use `main` without
        // checking it again. The second check catches a program that ended during an earlier test
        // and left the handle stale.
        ASSERT_NE(main, nullptr) << "Mavrix.exe showed no main window";
        ASSERT_TRUE(program->Running());
    }

    static HWND List() { return ::GetDlgItem(main, IDC_REPORT_LIST); }
    // Serves as the condition of WaitUntil, since the list follows a change of the window's size
    // with some delay.
    static bool ListFillsClientArea() { return gui::SameRect(gui::RectInParent(List()), gui::ClientRect(main)); }
    // Streamed into failure messages, which gtest evaluates on failure: the rectangles are those
    // at the end of the wait.
    static std::string Placement() {
        return "list box " + gui::Describe(gui::RectInParent(List())) + ", client area " +
               gui::Describe(gui::ClientRect(main));
    }
    // SendMessage returns after the program's window procedure has handled the command, unlike a
    // posted message.
    static void SysCommand(WPARAM command) { ::SendMessageA(main, WM_SYSCOMMAND, command, 0); }
    // Width and height are those of the whole window with frame and caption, the measure that
    // WindowWidth reads back. SWP_NOMOVE makes the two zeros for the position count for nothing.
    static void Resize(int width, int height) {
        ::SetWindowPos(main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Restores the window, and waits until the program has handled what that brought.
    static void BackToNormal() {
        if (::IsZoomed(main) || ::IsIconic(main)) SysCommand(SC_RESTORE);
        gui::WaitUntil([] { return !::IsZoomed(main) && !::IsIconic(main); });
        // The state can change before the layout that follows from it is done. Without this wait,
        // a late layout could move the list after a test has noted its rectangle.
        program->WaitForIdle();
    }

    static inline std::unique_ptr<TempDir> folder;
    static inline std::unique_ptr<Program> program;
    static inline HWND main = nullptr;
    static inline RECT openedAt{};
};

POINT Centre(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// Allows one pixel, because integer halves are cut. A window 641 wide centred in 0..1024 lies at
// 191..832: its centre is 1023 / 2 = 511, against 512 for the area.
void ExpectCentredOver(const RECT& inner, const RECT& outer) {
    const POINT a = Centre(inner), b = Centre(outer);
    EXPECT_LE(std::abs(a.x - b.x), 1) << gui::Describe(inner) << " over " << gui::Describe(outer);
    EXPECT_LE(std::abs(a.y - b.y), 1) << gui::Describe(inner) << " over " << gui::Describe(outer);
}

TEST_F(MainWindow, OpensCentredOnTheWorkArea) {
    RECT area;
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    ExpectCentredOver(openedAt, area);
}

int WindowWidth(HWND window) {
    RECT rect;
    ::GetWindowRect(window, &rect);
    return rect.right - rect.left;
}

// Each step waits for the window's new size or state before it looks at the list. In the other
// order the list would still fill the old client area, and the check could pass before anything
// had changed.
TEST_F(MainWindow, ListBoxCoversTheClientAreaAfterEachChangeOfSize) {
    struct Step {
        const char* name;
        std::function<void()> apply;
        std::function<bool()> applied;  // the window has the size or state that the step gives it
    };
    const Step steps[] = {
        {"smaller", [] { Resize(360, 240); }, [] { return WindowWidth(main) == 360; }},
        {"larger", [] { Resize(900, 650); }, [] { return WindowWidth(main) == 900; }},
        {"maximised", [] { SysCommand(SC_MAXIMIZE); }, [] { return ::IsZoomed(main) != FALSE; }},
        {"restored from maximised",
         [] {
             // Gives the normal state a width of its own: 420 after the restore cannot be the 900
             // left by the step "larger".
             Resize(420, 300);
             SysCommand(SC_MAXIMIZE);
             SysCommand(SC_RESTORE);
         },
         [] { return !::IsZoomed(main) && WindowWidth(main) == 420; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The step "maximised" leaves the window maximised, so each step starts by undoing the
        // state of the one before.
        BackToNormal();
        step.apply();
        ASSERT_TRUE(gui::WaitUntil(step.applied)) << "the window did not take the size";
        EXPECT_TRUE(gui::WaitUntil(ListFillsClientArea)) << Placement();
    }
    BackToNormal();
}

// A minimised window has an empty client area. A list that followed it would shrink to nothing, so
// it must keep its rectangle until the window is restored.
TEST_F(MainWindow, KeepsTheListBoxSizeWhileMinimised) {
    BackToNormal();
    Resize(500, 380);
    ASSERT_TRUE(gui::WaitUntil(ListFillsClientArea)) << Placement();
    const RECT before = gui::RectInParent(List());

    SysCommand(SC_MINIMIZE);
    ASSERT_TRUE(gui::WaitUntil([] { return ::IsIconic(main) != FALSE; }));
    EXPECT_TRUE(gui::SameRect(gui::RectInParent(List()), before)) << Placement();

    SysCommand(SC_RESTORE);
    ASSERT_TRUE(gui::WaitUntil([] { return !::IsIconic(main); }));
    EXPECT_TRUE(gui::WaitUntil(ListFillsClientArea)) << Placement();
}

TEST_F(MainWindow, FitsTheListBoxToAHiddenResizeOnlyWhenShown) {
    BackToNormal();
    Resize(450, 320);
    ASSERT_TRUE(gui::WaitUntil(ListFillsClientArea)) << Placement();
    const RECT before = gui::RectInParent(List());

    // Lets earlier layout work finish, so that a change of the list after this point could come
    // only from the hidden resize.
    program->WaitForIdle();
    ::ShowWindow(main, SW_HIDE);  // for another program's window, the system does it later
    ASSERT_TRUE(gui::WaitUntil([] { return !::IsWindowVisible(main); }));
    program->WaitForIdle();
    Resize(640, 480);
    // Without this, an unchanged list would prove nothing: the hidden window might not have taken
    // the size at all.
    ASSERT_EQ(WindowWidth(main), 640);
    EXPECT_TRUE(gui::SameRect(gui::RectInParent(List()), before)) << Placement();

    ::ShowWindow(main, SW_SHOWNA);
    // No further resize is sent: showing the window must be enough for the list to catch up from
    // the 450 by 320 layout to 640 by 480.
    EXPECT_TRUE(gui::WaitUntil(ListFillsClientArea)) << Placement();
}

// The main menu as the executable holds it (another program's menu cannot be read under
// Wine); the window shows it, and the keyboard reaches it (Alt+H, A below; Alt+F, X in
// the ending tests).
TEST_F(MainWindow, CarriesTheMainMenuWithItsItems) {
    EXPECT_NE(::GetMenu(main), nullptr);
    // Loaded as a data file, the executable gives its resources and none of its code runs.
    const HMODULE exe = ::LoadLibraryExA(gui::MavrixExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    const HMENU menu = ::LoadMenuA(exe, MAKEINTRESOURCEA(IDR_MAINMENU));
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        char title[64] = {};
        ::GetMenuStringA(menu, static_cast<UINT>(i), title, sizeof title, MF_BYPOSITION);
        const HMENU popup = ::GetSubMenu(menu, i);
        for (int j = 0; j < ::GetMenuItemCount(popup); ++j) {
            char text[64] = {};
            ::GetMenuStringA(popup, static_cast<UINT>(j), text, sizeof text, MF_BYPOSITION);
            const UINT state = ::GetMenuState(popup, static_cast<UINT>(j), MF_BYPOSITION);
            // One row per item, as "title / text = id" or "title / separator". An item that is
            // grayed, disabled or checked gets a suffix that no expected row has, so it fails the
            // comparison, as does a different order.
            items.push_back(std::string(title) + " / " +
                            ((state & MF_SEPARATOR) ? std::string("separator")
                                                    : std::string(text) + " = " +
                                                          std::to_string(::GetMenuItemID(popup, j))) +
                            ((state & MF_SEPARATOR) == 0 && (state & (MF_GRAYED | MF_DISABLED | MF_CHECKED))
                                 ? " (disabled or checked)"
                                 : ""));
        }
    }
    ::DestroyMenu(menu);
    ::FreeLibrary(exe);
    const std::vector<std::string> expected = {
        "&File / &Open Corvel Database\tCtrl+O = " + std::to_string(ID_FILE_OPEN_DATABASE),
        "&File / &Merge Backups...\tCtrl+M = " + std::to_string(ID_FILE_MERGE_BACKUPS),
        "&File / &Export Data...\tCtrl+E = " + std::to_string(ID_EXPORT_DATA_CSV),
        "&File / separator",
        "&File / Track &Profile...\tCtrl+P = " + std::to_string(ID_FILE_TRACK_PROFILE),
        "&File / &No Track Profile = " + std::to_string(ID_FILE_NO_TRACK_PROFILE),
        "&File / separator",
        "&File / E&xit = " + std::to_string(ID_APP_EXIT),
        "&Help / Mavrix &Help\tF1 = " + std::to_string(ID_HELP),
        "&Help / &About\tCtrl+A = " + std::to_string(ID_APP_ABOUT),
    };
    EXPECT_EQ(items, expected);
}

TEST_F(MainWindow, CtrlAOpensTheAboutBoxCentredOverTheMainWindow) {
    BackToNormal();
    gui::PressKeys(main, {'A'}, {VK_CONTROL});
    const HWND about = program->WaitForDialog(main);
    ASSERT_NE(about, nullptr) << "Ctrl+A opened nothing";
    EXPECT_EQ(gui::Text(about), "About Mavrix Software");
    // A modal dialog disables its owner; the last wait of this test checks that the owner is
    // enabled again.
    EXPECT_FALSE(::IsWindowEnabled(main));
    RECT aboutRect, mainRect;
    ::GetWindowRect(about, &aboutRect);
    ::GetWindowRect(main, &mainRect);
    ExpectCentredOver(aboutRect, mainRect);

    gui::PressKeys(about, {VK_RETURN});
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(about); }));
    EXPECT_TRUE(gui::WaitUntil([] { return ::IsWindowEnabled(main) != FALSE; }));
}

// The About box names every save type and every command with its key; the export
// command's status text names every save type, and each command's status text ends in
// the command's name as its menu gives it.
TEST_F(MainWindow, AboutBoxAndStatusTextsNameEverySaveTypeAndCommand) {
    BackToNormal();
    gui::PressKeys(main, {'A'}, {VK_CONTROL});
    const HWND about = program->WaitForDialog(main);
    ASSERT_NE(about, nullptr) << "Ctrl+A opened nothing";
    std::string aboutText;
    // Each control's text ends with a newline, so a phrase searched for below must stand within
    // one control and cannot arise from two neighbours.
    for (HWND child : gui::ChildWindows(about)) aboutText += gui::Text(child) + "\n";
    // The box is closed as soon as its text is read: a fatal failure further down then leaves no
    // modal dialog over the window that the other tests share.
    gui::PostClick(about, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(about); }));

    const HMODULE exe = ::LoadLibraryExA(gui::MavrixExe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    // The buffer starts as zeros, so a command without a string gives an empty text, which fails
    // the search for the newline below.
    const auto statusText = [&](UINT command) {
        char text[512] = {};
        ::LoadStringA(exe, command, text, sizeof text);
        return std::string(text);
    };
    const std::string exportStatus = statusText(ID_EXPORT_DATA_CSV);
    for (const char* type : {"legacy CSV", "UTF-8 CSV", "JSON", "web page", "SQLite"}) {
        EXPECT_NE(aboutText.find(type), std::string::npos) << "the About box does not name " << type << ":\n" << aboutText;
        EXPECT_NE(exportStatus.find(type), std::string::npos) << "the status text does not name " << type;
    }

    const struct {
        UINT command;
        const char* inAbout;
        const char* name;
    } commands[] = {
        {ID_FILE_OPEN_DATABASE, "Open (Ctrl+O)", "Open Corvel Database"},
        {ID_FILE_MERGE_BACKUPS, "Merge Backups (Ctrl+M)", "Merge Backups"},
        {ID_EXPORT_DATA_CSV, "Export (Ctrl+E)", "Export Data"},
        {ID_FILE_TRACK_PROFILE, "Track Profile (Ctrl+P)", "Track Profile"},
        {ID_FILE_NO_TRACK_PROFILE, "No Track Profile", "No Track Profile"},
        {ID_HELP, "Help (F1)", "Mavrix Help"},
    };
    for (const auto& command : commands) {
        EXPECT_NE(aboutText.find(command.inAbout), std::string::npos)
            << "the About box does not name " << command.inAbout << ":\n" << aboutText;
        const std::string status = statusText(command.command);
        // The string holds the status text, a newline and the short name. In "Opens a file\nOpen"
        // the newline is at 12 and the name starts at 13. With no newline, npos + 1 would wrap to
        // 0 and compare the whole string, hence the ASSERT; a newline at 0 means that the status
        // text is empty.
        const std::size_t newline = status.find('\n');
        ASSERT_NE(newline, std::string::npos) << "no short name in the status text " << status;
        EXPECT_GT(newline, 0u) << "no status text for " << command.name;
        EXPECT_EQ(status.substr(newline + 1), command.name);
    }
    ::FreeLibrary(exe);
}

TEST_F(MainWindow, CtrlOOpensTheFileOpenDialog) {
    BackToNormal();
    gui::PressKeys(main, {'O'}, {VK_CONTROL});
    const HWND open = program->WaitForDialog(main);
    ASSERT_NE(open, nullptr) << "Ctrl+O opened nothing";
    EXPECT_EQ(gui::Text(open), gui::kOpenTitle);
    gui::PostClick(open, IDCANCEL);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(open); }));
}

// While the About box has the focus, the keys are still translated against the main
// window, which the About box has disabled. For a command on its menu (Ctrl+A, Ctrl+O,
// F1) the system then sends nothing, so nothing opens.
TEST_F(MainWindow, KeysInTheAboutBoxAreTranslatedAgainstTheMainWindow) {
    BackToNormal();
    // A note left by an earlier opening would look like a page opened by F1 in this test.
    gui::RemoveFile(gui::OpenedNote());
    const gui::PageHandler pages(gui::RecordOpenCommand());
    gui::PressKeys(main, {'H'}, {VK_MENU});  // the Help menu, then its item "&About"
    ASSERT_TRUE(program->WaitForMenu());
    gui::PressKeys(nullptr, {'A'});
    const HWND about = program->WaitForDialog(main);
    ASSERT_NE(about, nullptr) << "Help, About opened nothing";

    gui::PressKeys(about, {'A', 'O'}, {VK_CONTROL});
    gui::PressKeys(about, {VK_F1});
    // The checks below expect nothing, so the program must first have had time to handle the keys.
    program->WaitForIdle();
    EXPECT_EQ(program->FindDialog(main, about, false), nullptr) << "a second dialog opened over the main window";
    EXPECT_EQ(program->FindDialog(about, nullptr, false), nullptr) << "a dialog opened over the About box";
    EXPECT_FALSE(gui::ReadFile(gui::OpenedNote()).has_value()) << "F1 opened the help page";
    EXPECT_TRUE(::IsWindow(about));

    gui::PostClick(about, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(about); }));
}

// Help, Mavrix Help (Alt+H, H) opens the page beside the program, as F1 does.
TEST_F(MainWindow, HelpMenuItemOpensTheHelpPage) {
    BackToNormal();
    gui::RemoveFile(gui::OpenedNote());
    const gui::PageHandler pages(gui::RecordOpenCommand());
    gui::PressKeys(main, {'H'}, {VK_MENU});
    ASSERT_TRUE(program->WaitForMenu());
    gui::PressKeys(nullptr, {'H'});
    EXPECT_EQ(gui::WaitForOpenedFile(), gui::TestProgramFolder() + "\\Mavrix.html");
    // Removed again so that later tests do not find this opening.
    gui::RemoveFile(gui::OpenedNote());
    program->WaitForIdle();
    EXPECT_EQ(program->FindDialog(main), nullptr);
}

TEST_F(MainWindow, ShowsTheReportOfTheOpenedDatabaseAndHoldsIt) {
    const std::string path = folder->Write("Sample.pdb", pdb_writer::SampleDatabase());
    // Must come before the program opens the file: from then on no other process can read it, this
    // one included.
    const std::vector<std::string> expected = gui::CoreReport(path);
    // Guards against two empty or nearly empty reports passing as equal.
    ASSERT_GT(expected.size(), 100u);

    gui::OpenDatabase(*program, path);
    EXPECT_EQ(gui::ListBoxLines(List()), expected);

    // While the program holds the database, no other process may read it or write it.
    for (const DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
        SCOPED_TRACE(access == GENERIC_READ ? "read" : "write");
        // This side shares both reading and writing, so a refusal comes from what the program's
        // own handle allows.
        const HANDLE other = ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Read before CloseHandle, which may change the last error.
        const DWORD error = ::GetLastError();
        if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
}

TEST_F(MainWindow, ShowsAFileErrorWithAStopIconAndGoesOn) {
    const std::string broken = folder->Write("Unreachable.pdb", gui::DatabaseWithUnreachableRecord());
    const std::string good = folder->Write("Good.pdb", pdb_writer::SampleDatabase());
    // The lines that the report yields before it fails; the list box must still show them after
    // the message.
    const std::vector<std::string> linesBeforeFailure = gui::CoreReport(broken);
    const std::vector<std::string> goodReport = gui::CoreReport(good);

    gui::OpenDatabase(*program, broken);
    const HWND box = program->WaitForDialog(main);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(gui::Text(box), "Mavrix");
    EXPECT_EQ(gui::MessageText(box), "Seek failed on an unnamed file");
    const HWND icon = gui::MessageIconControl(box);
    ASSERT_NE(icon, nullptr) << "the message box shows no icon";
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ShowsSystemIcon(icon, IDI_HAND); })) << "not the stop icon";
    // The counter-check: a comparison that accepted any icon would fail here.
    EXPECT_FALSE(gui::ShowsSystemIcon(icon, IDI_EXCLAMATION));

    gui::PostClick(box, IDOK);
    // Fatal, because the next open needs the main window free of the modal box.
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
    EXPECT_EQ(gui::ListBoxLines(List()), linesBeforeFailure);
    EXPECT_TRUE(::IsWindowEnabled(main));

    gui::OpenDatabase(*program, good);
    // Equality also shows that the lines of the failed load are gone, not followed by the new
    // ones.
    EXPECT_EQ(gui::ListBoxLines(List()), goodReport);
}

}  // namespace
