// Where a Vell program finds the music library, as installed programs meet
// it: beside the program, in the library folder of its installation, or on the
// library path; and without it a program still starts (LaunchTest).
#include <filesystem>
#include <ostream>

#include "DesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;

struct SearchCase {
    const char* name;
    const char* program; // the tool's folder, below the scratch folder
    const char* library; // where the library is put (empty: nowhere)
    bool onLibraryPath;  // that folder is named in LD_LIBRARY_PATH
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

class MusicLibrarySearchTest : public DesktopTest,
                               public ::testing::WithParamInterface<SearchCase> {};

TEST_P(MusicLibrarySearchTest, TheToolNamesWhereTheLibraryWasFound) {
    const SearchCase& c = GetParam();
    const std::string tool = InstallProgram(
        "vell-tool", c.program, {.data = false, .musicLibrary = false, .crashWindow = false});
    Environment env = ProgramEnvironment();
    std::string expected = "not found";
    if (*c.library) {
        const fs::path folder = fs::path(scratch) / c.library;
        fs::create_directories(folder);
        fs::create_symlink(fs::path(BuildDir()) / "libbass.so", folder / "libbass.so");
        expected = (folder / "libbass.so").string();
        if (c.onLibraryPath) env.Set("LD_LIBRARY_PATH", folder.string());
    }
    auto run = Launch(tool, {"music-library"}, env);
    ASSERT_TRUE(run);
    ASSERT_TRUE(run->WaitForExit());
    EXPECT_NE(run->Out().find("libbass.so\t" + expected + "\n"), std::string::npos) << run->Out();
    // The FMOD-style library was put nowhere: the tool says so and fails.
    EXPECT_NE(run->Out().find("libfmod.so\tnot found\n"), std::string::npos) << run->Out();
    EXPECT_EQ(run->Status().Describe(), "exit status 1");
}

INSTANTIATE_TEST_SUITE_P(
    Places, MusicLibrarySearchTest,
    ::testing::Values(SearchCase{"Beside", "opt/tool", "opt/tool", false},
                      SearchCase{"InstallVell", "usr/bin", "usr/lib/vell", false},
                      SearchCase{"InstallLib", "usr/bin", "usr/lib", false},
                      SearchCase{"LibraryPath", "opt/tool", "elsewhere/libs", true},
                      SearchCase{"Nowhere", "opt/tool", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Desktop
