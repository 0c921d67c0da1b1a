// The framework layer in this process, under Wine: a command's failure is shown with the
// right message and icon and the dialog goes on; commands that a dialog does not handle
// reach the application only from 32768 to 61439.
#include <gtest/gtest.h>

#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "framework/dialog.h"
#include "framework/framework_ids.h"
#include "framework/win_app.h"
#include "platform/exceptions.h"
#include "tests/wine/framework_test_resource.h"
#include "tests/wine/gui_driver.h"

namespace {

constexpr UINT kFailingCommand = 40000;
constexpr UINT kRoutedCommand = 40001;    // handled by the application only
constexpr UINT kUnroutedCommand = 30000;  // also in the application's map, but below the routed range
// 0xF100 is 61696, beyond 61439, the last routed command.
constexpr UINT kSystemRangeCommand = 0xF100;
// If the framework's limits move, the build stops here rather than letting a routing case test the
// wrong range.
static_assert(kRoutedCommand >= ID_FIRST_ROUTED_COMMAND && kRoutedCommand < ID_FIRST_SYSTEM_COMMAND);
static_assert(kUnroutedCommand < ID_FIRST_ROUTED_COMMAND && kSystemRangeCommand >= ID_FIRST_SYSTEM_COMMAND);

// Records the commands that reach the application. All three routing commands have handlers here,
// so one missing from `handled` was held back on the way and not merely unknown.
class TestApp : public CWinApp {
public:
    TestApp() : CWinApp("Framework Test") {}
    std::vector<UINT> handled;

protected:
    void OnRouted() { handled.push_back(kRoutedCommand); }
    void OnUnrouted() { handled.push_back(kUnroutedCommand); }
    void OnSystemRange() { handled.push_back(kSystemRangeCommand); }

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;
    static const MessageMapEntry messageEntries[];
};

const MessageMapEntry TestApp::messageEntries[] = {
    CommandEntry<kRoutedCommand, &TestApp::OnRouted>(),
    CommandEntry<kUnroutedCommand, &TestApp::OnUnrouted>(),
    CommandEntry<kSystemRangeCommand, &TestApp::OnSystemRange>(),
};
const MessageMap TestApp::messageMap{&CWinApp::messageMap, messageEntries, std::size(messageEntries)};

// Shared by all tests in this file, so each test must clear or reset what it uses.
TestApp theApp;

// Posts `command` to itself when it opens; its handler of kFailingCommand throws what
// the test gives it.
class TestDialog : public CDialog {
public:
    TestDialog(UINT command, void (*fail)()) : CDialog(IDD_FRAMEWORK_TEST), m_command(command), m_fail(fail) {}

protected:
    // The command is posted, not sent, so it is handled by the modal loop after this method has
    // returned, as a user's command would be.
    BOOL OnInitDialog() override {
        ::PostMessageA(m_hWnd, WM_COMMAND, m_command, 0);
        return TRUE;
    }
    void OnFailingCommand() { m_fail(); }

    const MessageMap* GetMessageMap() const override { return &messageMap; }
    static const MessageMap messageMap;
    static const MessageMapEntry messageEntries[];

private:
    UINT m_command;
    void (*m_fail)();
};

// Only the failing command is listed. The routing commands must stay unhandled by the dialog, or
// they would never be offered to the application.
const MessageMapEntry TestDialog::messageEntries[] = {
    CommandEntry<kFailingCommand, &TestDialog::OnFailingCommand>(),
};
const MessageMap TestDialog::messageMap{&CDialog::messageMap, messageEntries, std::size(messageEntries)};

// The test dialog's window once it shows, which it does once its first command was handled
// (a modal dialog shows when its queue is empty); null when it did not.
HWND ShownTestDialog() {
    HWND found = nullptr;
    gui::WaitUntil([&] {
        for (HWND window : gui::TopLevelWindows(::GetCurrentProcessId())) {
            // The comparison minds case: message boxes carry the application's title "Framework
            // Test", with a capital T, and so are not taken for the dialog.
            if (gui::Text(window) == "Framework test" && ::IsWindowVisible(window)) found = window;
        }
        return found != nullptr;
    });
    return found;
}

// What the `user` thread saw of the message box; the test reads it only after joining that thread.
struct Shown {
    std::string caption, text;
    bool expectedIcon = false, otherIcon = false, topmost = false;
};

struct FailureCase {
    const char* name;
    void (*fail)();
    std::string text;
    bool stopIcon;  // else the exclamation icon
    bool systemModal;
};

class CommandFailure : public testing::TestWithParam<FailureCase> {};

// DoModal blocks this thread, so a second thread plays the user: it finds the box, notes its
// looks, dismisses it and then cancels the dialog. Locals captured by reference stay alive because
// the thread is joined before they go.
TEST_P(CommandFailure, IsShownAndTheDialogGoesOn) {
    const FailureCase& c = GetParam();
    TestDialog dialog(kFailingCommand, c.fail);
    theApp.m_pMainWnd = &dialog;
    Shown shown;
    bool sawBox = false;
    std::thread user([&] {
        HWND box = nullptr;
        sawBox = gui::WaitUntil([&] {
            for (HWND window : gui::TopLevelWindows(::GetCurrentProcessId())) {
                // "#32770" is the window class of ordinary dialogs as well as message boxes, so
                // the box is told apart by having a message text.
                if (gui::ClassName(window) == "#32770" && ::IsWindowVisible(window) &&
                    !gui::MessageText(window).empty()) {
                    box = window;
                    return true;
                }
            }
            return false;
        });
        if (sawBox) {
            shown.caption = gui::Text(box);
            shown.text = gui::MessageText(box);
            const HWND icon = gui::MessageIconControl(box);
            const LPCSTR expected = c.stopIcon ? IDI_HAND : IDI_EXCLAMATION;
            const LPCSTR other = c.stopIcon ? IDI_EXCLAMATION : IDI_HAND;
            // The expected icon is waited for; the other is looked for once, after that wait is
            // over.
            shown.expectedIcon = icon != nullptr && gui::WaitUntil([&] { return gui::ShowsSystemIcon(icon, expected); });
            shown.otherIcon = icon != nullptr && gui::ShowsSystemIcon(icon, other);
            // A system-modal message box has the topmost style, which makes this the visible sign
            // of `systemModal`.
            shown.topmost = (::GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            gui::PostClick(box, IDOK);
            // Waits until the box is gone before the thread turns to the dialog beneath it.
            gui::WaitUntil([&] { return !::IsWindow(box); });
        }
        // The dialog still serves: it ends on the next command.
        if (const HWND dialogWindow = ShownTestDialog()) gui::PostClick(dialogWindow, IDCANCEL);
    });
    const INT_PTR result = dialog.DoModal();
    // Joined before the first ASSERT: returning early with a joinable std::thread would end the
    // whole process.
    user.join();
    // `dialog` is a local object, so the shared application must not keep a pointer to it.
    theApp.m_pMainWnd = nullptr;

    ASSERT_TRUE(sawBox) << "no message box";
    // IDCANCEL comes from the click made after the box closed, so the failure itself did not end
    // the dialog.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown.caption, "Framework Test");
    EXPECT_EQ(shown.text, c.text);
    EXPECT_TRUE(shown.expectedIcon) << (c.stopIcon ? "not the stop icon" : "not the exclamation icon");
    EXPECT_FALSE(shown.otherIcon);
    EXPECT_EQ(shown.topmost, c.systemModal);
}

// File errors expect the stop icon, memory errors the exclamation icon in a system-modal box.
// std::bad_alloc must look the same as CMemoryException. The lambdas capture nothing, which lets
// them convert to the plain function pointer `fail`.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandFailure,
    testing::Values(
        FailureCase{"FileError", [] { throw CFileException(CFileException::badSeek); },
                    "Seek failed on an unnamed file", true, false},
        FailureCase{"FileErrorWithName",
                    [] { throw CFileException(CFileException::sharingViolation, "C:\\Palm\\CorvelDB.pdb"); },
                    "A sharing violation occurred while accessing C:\\Palm\\CorvelDB.pdb.", true, false},
        FailureCase{"MemoryException", [] { throw CMemoryException(); }, "Out of memory.", false, true},
        FailureCase{"FailedAllocation", [] { throw std::bad_alloc(); }, "Out of memory.", false, true}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

struct RoutingCase {
    const char* name;
    UINT command;
    bool reachesApplication;
};

class CommandRouting : public testing::TestWithParam<RoutingCase> {};

TEST_P(CommandRouting, GoesToTheApplicationOnlyInItsRange) {
    const RoutingCase& c = GetParam();
    theApp.handled.clear();
    // The empty function only fills the parameter; no routing case uses the failing command.
    TestDialog dialog(c.command, [] {});
    std::thread user([] {
        // The dialog shows only after its first command was handled, so cancelling it now cannot
        // cut the routing short.
        if (const HWND window = ShownTestDialog()) gui::PostClick(window, IDCANCEL);
    });
    dialog.DoModal();
    user.join();
    // Comparing the whole list also catches a command delivered twice: 40001 must give exactly
    // {40001}, and 30000 an empty list.
    EXPECT_EQ(theApp.handled, c.reachesApplication ? std::vector<UINT>{c.command} : std::vector<UINT>{});
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandRouting,
                         testing::Values(RoutingCase{"FromTheRoutedRange", kRoutedCommand, true},
                                         RoutingCase{"BelowTheRange", kUnroutedCommand, false},
                                         RoutingCase{"SystemCommandRange", kSystemRangeCommand, false}),
                         [](const testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

}  // namespace
