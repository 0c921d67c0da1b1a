// F1 in the real program, copied into a folder of its own with what each case puts beside
// it: a help file named after the program goes to the system's help engine; without one,
// the help page Mavrix.html opens with the system's handler of web pages; without that
// either, a message says so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"

namespace {

using gui::Program;
using test_support::TempDir;

struct HelpCase {
    const char* name;
    std::string program;               // the executable's name in its folder
    std::vector<std::string> beside;   // Mavrix.html: the page of the build; any other: an empty file
    bool handlerStarts;                // false: the handler of .html is a program that is not there
    std::string opened;                // the file of the folder that the handler is asked to open; empty: none
    std::string message;               // the program's message, <folder> standing for the folder; empty: none
    std::string helpFile;              // the file of the folder that the help engine is asked for; empty: none
};

void PrintTo(const HelpCase& c, std::ostream* out) { *out << c.name; }

std::string LongPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetLongPathNameA(path.c_str(), full, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

std::string InFolder(std::string text, const std::string& folder) {
    const std::string marker = "<folder>";
    const std::size_t at = text.find(marker);
    return at == std::string::npos ? text : text.replace(at, marker.size(), folder);
}

class HelpKey : public testing::TestWithParam<HelpCase> {
protected:
    void SetUp() override { gui::RemoveFile(gui::OpenedNote()); }
    void TearDown() override { gui::RemoveFile(gui::OpenedNote()); }
};

TEST_P(HelpKey, ShowsTheHelpThatIsBesideTheProgram) {
    const HelpCase& c = GetParam();
    TempDir folder;
    const std::string place = LongPath(folder.path());
    ASSERT_TRUE(::CopyFileA(gui::MavrixExe().c_str(), (place + "\\" + c.program).c_str(), FALSE));
    for (const std::string& name : c.beside) {
        const std::string target = place + "\\" + name;
        if (name == "Mavrix.html") {
            ASSERT_TRUE(::CopyFileA((gui::TestProgramFolder() + "\\Mavrix.html").c_str(), target.c_str(), FALSE))
                << "the build made no Mavrix.html beside Mavrix.exe";
        } else {
            gui::WriteFile(target, "");
        }
    }
    const gui::PageHandler pages(c.handlerStarts ? gui::RecordOpenCommand()
                                                 : "\"" + place + "\\missing.exe\" \"%1\"");
    gui::HelpEngine help;
    Program program(place + "\\" + c.program);
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);

    gui::PressKeys(main, {VK_F1});
    if (!c.helpFile.empty()) {
        EXPECT_NE(help.TakeComplaint().find(place + "\\" + c.helpFile + "'"), std::string::npos)
            << "the help engine was not asked for " << c.helpFile;
    }
    if (!c.opened.empty()) {
        EXPECT_EQ(gui::WaitForOpenedFile(), place + "\\" + c.opened);
    }
    if (!c.message.empty()) {
        const HWND box = program.WaitForDialog(main);
        ASSERT_NE(box, nullptr) << "no message";
        EXPECT_EQ(gui::Text(box), c.program.substr(0, c.program.find('.')));
        EXPECT_EQ(gui::MessageText(box), InFolder(c.message, place));
        gui::PostClick(box, IDOK);
        ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
    }

    program.WaitForIdle();
    if (c.opened.empty()) {
        EXPECT_FALSE(gui::ReadFile(gui::OpenedNote()).has_value()) << "the page was opened";
    }
    if (c.message.empty()) {
        const HWND other = program.FindDialog(main);
        EXPECT_EQ(other, nullptr) << "a message came: " << gui::MessageText(other);
    }
    EXPECT_TRUE(::IsWindowEnabled(main));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpKey,
    testing::Values(
        HelpCase{"PageOnly", "Mavrix.exe", {"Mavrix.html"}, true, "Mavrix.html", "", ""},
        HelpCase{"HelpFileAndPage", "Mavrix.exe", {"Mavrix.HLP", "Mavrix.html"}, true, "", "", "Mavrix.HLP"},
        // The help file follows the program's name, the page keeps its own.
        HelpCase{"RenamedProgram", "Sorrel.exe", {"Mavrix.HLP", "Mavrix.html"}, true, "Mavrix.html", "", ""},
        HelpCase{"Neither", "Mavrix.exe", {}, true, "", "The help page <folder>\\Mavrix.html is missing: it belongs beside the program.", ""},
        HelpCase{"HandlerThatCannotStart", "Mavrix.exe", {"Mavrix.html"}, false, "", "Could not open the help page <folder>\\Mavrix.html", ""}),
    [](const testing::TestParamInfo<HelpCase>& info) { return std::string(info.param.name); });

}  // namespace
