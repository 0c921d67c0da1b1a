// Start-up: the remembered folder is read from the profile and written back before the
// main window shows, and the profile, the help file and the message-box captions all
// follow the executable's name.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/gui_driver.h"
#include "tests/wine/gui_fixtures.h"

namespace {

using gui::Program;
using test_support::TempDir;

struct ProfileCase {
    const char* name;
    const char* stored;  // the profile's text before the start; null: no profile
    std::string expected;
};

const std::string kLongFolder = "C:\\" + std::string(4997, 'x');  // 5000 characters

class StartupProfile : public testing::TestWithParam<ProfileCase> {};

TEST_P(StartupProfile, IsWrittenBackBeforeTheWindowShows) {
    const ProfileCase& c = GetParam();
    const std::string profile = gui::ProfilePath("Mavrix");
    gui::RemoveFile(profile);
    if (c.stored != nullptr) gui::WriteFile(profile, c.stored);

    Program program(gui::MavrixExe());
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);
    const auto text = gui::ReadFile(profile);  // the window is up: the write must be done
    ::PostMessageA(main, WM_CLOSE, 0, 0);

    ASSERT_TRUE(text.has_value()) << "no " << profile;
    EXPECT_EQ(gui::StoredFolder(*text), c.expected);
    EXPECT_TRUE(program.WaitForExit());
}

const std::string kLongProfile = "[Mavrix]\r\nPDBPATH=" + kLongFolder + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Profiles, StartupProfile,
    testing::Values(ProfileCase{"NoProfile", nullptr, "dunno"},
                    ProfileCase{"EmptyValue", "[Mavrix]\r\nPDBPATH=\r\n", "dunno"},
                    ProfileCase{"OtherSectionOnly", "[Other]\r\nPDBPATH=C:\\Elsewhere\r\n", "dunno"},
                    ProfileCase{"StoredFolder", "[Mavrix]\r\nPDBPATH=C:\\Palm\\DoeJ\\Backup\r\n",
                                "C:\\Palm\\DoeJ\\Backup"},
                    ProfileCase{"OverlongValue", kLongProfile.c_str(), kLongFolder.substr(0, 4095)}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST(RenamedProgram, TakesItsProfileHelpFileAndCaptionsFromItsName) {
    TempDir folder;
    const std::string exe = folder.File("Sorrel.exe");
    ASSERT_TRUE(::CopyFileA(gui::MavrixExe().c_str(), exe.c_str(), FALSE));
    const std::string ownProfile = gui::ProfilePath("Sorrel");
    const std::string mavrixProfile = gui::ProfilePath("Mavrix");
    const std::string untouched = "[Mavrix]\r\nPDBPATH=" + kLongFolder + "\r\n";  // a read would cut it
    gui::RemoveFile(ownProfile);
    gui::WriteFile(mavrixProfile, untouched);
    const std::string database = folder.Write("Unreachable.pdb", gui::DatabaseWithUnreachableRecord());
    gui::WriteFile(folder.File("Sorrel.HLP"), "");  // F1 asks the help engine for it, which cannot read it

    gui::HelpEngine help;
    Program program(exe);
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);

    const auto profile = gui::ReadFile(ownProfile);
    ASSERT_TRUE(profile.has_value()) << "no " << ownProfile;
    EXPECT_EQ(gui::StoredFolder(*profile), "dunno");
    EXPECT_EQ(gui::ReadFile(mavrixProfile), untouched);

    gui::PressKeys(main, {VK_F1});
    EXPECT_NE(help.TakeComplaint().find(folder.File("Sorrel.HLP") + "'"), std::string::npos);

    gui::OpenDatabase(program, database);
    const HWND box = program.WaitForDialog(main);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(gui::Text(box), "Sorrel");
    EXPECT_EQ(gui::MessageText(box), "Seek failed on an unnamed file");
    gui::PostClick(box, IDOK);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

TEST(Help, ThatCannotStartIsReportedAndTheProgramGoesOn) {
    // The system looks for the help engine beside the program first: there it finds a
    // file that is no program, and cannot start it.
    TempDir folder;
    const std::string exe = folder.File("Mavrix.exe");
    ASSERT_TRUE(::CopyFileA(gui::MavrixExe().c_str(), exe.c_str(), FALSE));
    gui::WriteFile(folder.File("winhlp32.exe"), "not a program");
    gui::WriteFile(folder.File("Mavrix.HLP"), "");  // a help file, so that the help engine is asked
    Program program(exe);
    const HWND main = program.MainWindow();
    ASSERT_NE(main, nullptr);

    gui::PressKeys(main, {VK_F1});
    const HWND box = program.WaitForDialog(main);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(gui::Text(box), "Mavrix");
    EXPECT_EQ(gui::MessageText(box), "Failed to launch help.");
    const HWND icon = gui::MessageIconControl(box);
    ASSERT_NE(icon, nullptr) << "the message box shows no icon";
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ShowsSystemIcon(icon, IDI_EXCLAMATION); }))
        << "not the exclamation icon";
    gui::PostClick(box, IDOK);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(box); }));
    EXPECT_TRUE(::IsWindowEnabled(main));
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(program.WaitForExit());
}

}  // namespace
