// Where the data of a program in a build folder, an installed program and a
// moved installation is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/util/DataFolder.h"

namespace Vell {
namespace {

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
  protected:
    // Each test gets its own emptied folder under the build output, named after the test, so the
    // folder trees of different tests never mix.
    void SetUp() override {
        root = fs::path(VELL_TEST_OUT_DIR) / "DataFolderTest" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Creates each folder along with any parents it lacks.
    void MakeFolders(const std::vector<std::string>& folders) {
        for (const std::string& f : folders)
            fs::create_directories(root / f);
    }
    // The program folders handed to FindDataFolder are absolute paths under this test's root.
    std::string At(const std::string& relative) const { return (root / relative).string(); }

    fs::path root;
};

TEST_F(DataFolderTest, AnInstalledProgramFindsItsDataUnderShare) {
    MakeFolders({"usr/bin", "usr/share/spattix/properties"});
    struct Case {
        const char* programFolder;
        const char* expected;
    };
    // The folder as the platform reports it, with or without a slash at the end.
    for (const Case& c :
         {Case{"usr/bin", "usr/share/spattix"}, Case{"usr/bin/", "usr/share/spattix"},
          Case{"usr/./bin", "usr/share/spattix"}}) {
        SCOPED_TRACE(c.programFolder);
        // Every spelling of the bin folder must resolve to share/spattix beside it and mark the
        // data as installed.
        const DataFolder data = FindDataFolder(At(c.programFolder), "spattix");
        EXPECT_TRUE(data.installed);
        EXPECT_EQ(fs::path(data.path), fs::path(At(c.expected)));
    }
}

TEST_F(DataFolderTest, AMovedInstallationStillFindsItsData) {
    MakeFolders({"usr/bin", "usr/share/spattix"});
    // Only the install root is renamed, and the data is still found through share next to bin.
    fs::rename(root / "usr", root / "moved");
    const DataFolder data = FindDataFolder(At("moved/bin"), "spattix");
    EXPECT_TRUE(data.installed);
    EXPECT_EQ(fs::path(data.path), root / "moved/share/spattix");
}

TEST_F(DataFolderTest, OtherwiseTheDataIsBesideTheProgram) {
    // share/spattix exists beside the root's bin, so the last three cases fall back only because
    // of the name they pass.
    MakeFolders({"build/dev", "share/spattix", "bin", "plain/bin", "opt/bin", "opt/share"});
    std::ofstream(root / "opt/share/spattix") << "a file, not the data folder";
    struct Case {
        const char* why;
        std::string programFolder;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"a build folder, even with share/NAME above it", At("build/dev"), "spattix"},
        {"a bin folder without share/NAME beside it", At("plain/bin"), "spattix"},
        {"share/NAME is a file", At("opt/bin"), "spattix"},
        {"the program keeps its data beside it (no name)", At("bin"), ""},
        {"a name that leaves share/", At("bin"), ".."},
        {"a name with a folder in it", At("bin"), "spattix/../.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // On each fallback, installed is false and the data path is the program folder string
        // exactly as given.
        const DataFolder data = FindDataFolder(c.programFolder, c.name);
        EXPECT_FALSE(data.installed);
        EXPECT_EQ(data.path, c.programFolder);
    }
}

TEST_F(DataFolderTest, AnUnknownProgramFolderStaysUnknown) {
    // An empty program folder gives an empty data path, not some other folder.
    const DataFolder data = FindDataFolder("", "spattix");
    EXPECT_FALSE(data.installed);
    EXPECT_EQ(data.path, "");
}

} // namespace
} // namespace Vell
