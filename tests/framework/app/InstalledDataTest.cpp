// An installed program (PREFIX/bin) works in its data folder PREFIX/share/NAME
// and never writes there, even where it could (the files belong to the
// package); a program in a build folder works beside itself as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AppTestSupport.h"
#include "framework/crash/CrashReporter.h"
#include "framework/sound/DSoundManager.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

class InstalledData : public ::testing::Test {
  protected:
    void SetUp() override {
        prefix = fs::path(VELL_TEST_OUT_DIR) / "InstalledData" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(prefix);
        fs::create_directories(prefix / "bin");
        fs::create_directories(prefix / "share/vellgame/properties");
        CrashReporter& reporter = CrashReporter::Get();
        savedReport = reporter.reportFile;
        savedSubmission = reporter.submissionFile;
        reporter.reportFile = "crash.txt";
        reporter.submissionFile = "crash_submit.txt";
    }
    void TearDown() override {
        CrashReporter::Get().reportFile = savedReport;
        CrashReporter::Get().submissionFile = savedSubmission;
    }
    // The application as started from programFolder; the installed data folder
    // is writable here, as it is for root or for an installation in one's home.
    std::unique_ptr<TestApp> Start(const fs::path& programFolder, const std::string& dataName) {
        auto p = std::make_unique<NullPlatform>();
        platform = p.get();
        platform->programFolder = programFolder.string();
        platform->foldersWritable = true;
        platform->userFilesFolder = "/home/p/.local/state/V";
        auto app = std::make_unique<TestApp>(std::move(p));
        app->dataFolderName = dataName;
        app->Init();
        return app;
    }

    fs::path prefix;
    NullPlatform* platform = nullptr;
    std::string savedReport, savedSubmission;
};

TEST_F(InstalledData, TheInstalledProgramWorksInItsShareFolderAndWritesElsewhere) {
    auto app = Start(prefix / "bin", "vellgame");
    EXPECT_EQ(fs::path(platform->currentFolder), prefix / "share/vellgame");
    EXPECT_EQ(CrashReporter::Get().reportFile, "/home/p/.local/state/V/crash.txt");
    EXPECT_EQ(CrashReporter::Get().submissionFile, "/home/p/.local/state/V/crash_submit.txt");
    EXPECT_EQ(app->screenshotFolder, "/home/p/.local/state/V/_screenshots");
    EXPECT_EQ(app->screenSaverLogFile, "/home/p/.local/state/V/ScrError.txt");
    ASSERT_NE(app->soundManager, nullptr);
    EXPECT_FALSE(app->soundManager->GetWriteCache());
}

TEST_F(InstalledData, AProgramOutsideAnInstallationWorksBesideItself) {
    struct Case {
        const char* why;
        fs::path programFolder;
        std::string dataName;
    };
    const Case cases[] = {
        {"a build folder", prefix / "share/vellgame", "vellgame"},
        {"no data name: the data is beside the program", prefix / "bin", ""},
        {"another program's data", prefix / "bin", "othergame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        auto app = Start(c.programFolder, c.dataName);
        EXPECT_EQ(platform->currentFolder, c.programFolder.string());
        EXPECT_EQ(CrashReporter::Get().reportFile, "crash.txt");
        EXPECT_EQ(app->screenshotFolder, "_screenshots");
        ASSERT_NE(app->soundManager, nullptr);
        EXPECT_TRUE(app->soundManager->GetWriteCache());
    }
}

} // namespace
} // namespace Vell::apptest
