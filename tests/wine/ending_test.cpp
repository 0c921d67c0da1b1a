// Each way of ending the main dialog ends the program at once, with no question.
#include <gtest/gtest.h>

#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"

namespace {

using gui::Program;

// One way of ending the program: `name` becomes part of the test's name, `end` acts on the main
// window.
struct EndingCase {
    const char* name;
    void (*end)(Program& program, HWND main);
};

void PressEnter(Program&, HWND main) { gui::PressKeys(main, {VK_RETURN}); }
void PressEscape(Program&, HWND main) { gui::PressKeys(main, {VK_ESCAPE}); }
// Posts the command that the close box sends, without waiting for the program to handle it.
void ClickCloseBox(Program&, HWND main) { ::PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); }

// Alt+F opens the window's File menu; X chooses its item "E&xit".
void ChooseFileExit(Program& program, HWND main) {
    gui::PressKeys(main, {'F'}, {VK_MENU});
    // X must not be sent before the menu is open. A failed ASSERT leaves only this helper; the
    // test body goes on to its own wait.
    ASSERT_TRUE(program.WaitForMenu()) << "the File menu did not open";
    gui::PressKeys(nullptr, {'X'});
}

class Ending : public testing::TestWithParam<EndingCase> {};

TEST_P(Ending, EndsTheProgram) {
    Program program(gui::MavrixExe());
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    GetParam().end(program, main);
    ASSERT_TRUE(program.WaitForExit());
    // A crash also ends the process, so the exit status is checked as well.
    EXPECT_EQ(program.ExitCode(), 0u);
}

// The last argument names each test after its case, as in Ways/Ending.EndsTheProgram/Enter.
INSTANTIATE_TEST_SUITE_P(Ways, Ending,
                         testing::Values(EndingCase{"Enter", PressEnter}, EndingCase{"Escape", PressEscape},
                                         EndingCase{"CloseBox", ClickCloseBox},
                                         EndingCase{"FileExit", ChooseFileExit}),
                         [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
