// Registry operations and the application's settings: typed values, sub-keys,
// the disabled store, loading and saving every value, and a restart.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh TestApp on a NullPlatform with an in-memory settings hive. The fixture
// shares that hive, so a test can seed raw values before loading and read the bytes a save left
// behind.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // platform and hive are taken from p before it moves into the TestApp, because p is empty
        // after the move.
        auto p = std::make_unique<NullPlatform>();
        platform = p.get();
        hive = p->settingsHive;
        app = std::make_unique<TestApp>(std::move(p));
        app->registryKey = "FernwoodWorks\\Spattix";
    }
    // The hive maps a key to sub-key paths ("" for the key itself), then to value names.
    // operator[] creates missing entries, so tests that must see an absence use count() instead.
    SettingsKeyMap& Values() { return hive->keys["FernwoodWorks\\Spattix"]; }
    void PutDword(const std::string& sub, const std::string& name, uint32_t v) {
        // Seeds a REG_DWORD without going through the app, as four little-endian bytes: 0x01020304
        // becomes {4, 3, 2, 1}.
        Values()[sub][name] =
            SettingsValue{REG_DWORD,
                          {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}};
    }
    // Decodes the little-endian bytes: {85, 0, 0, 0} gives 85, and {255, 255, 255, 255} gives -1
    // through the int cast. A missing value is created empty, so -999 makes the caller's
    // comparison fail as well.
    int Dword(const std::string& name) {
        auto& b = Values()[""][name].bytes;
        EXPECT_EQ(b.size(), 4u) << name;
        return b.size() == 4 ? static_cast<int>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                                (static_cast<uint32_t>(b[3]) << 24))
                             : -999;
    }

    NullPlatform* platform = nullptr;
    std::shared_ptr<MemorySettingsHive> hive;
    std::unique_ptr<TestApp> app;
};

// The name splits at its last backslash, so "A\\B\\Deep" is value "Deep" in sub-key "A\\B". Reads
// and erases split the same way, so a plain "Name" is not found in the key itself.
TEST_F(SettingsTest, ABackslashInAValueNameMakesASubKey) {
    EXPECT_TRUE(app->RegistryWriteInteger("Sub\\Name", 42));
    ASSERT_EQ(Values()["Sub"].count("Name"), 1u);
    EXPECT_EQ(Values()["Sub"]["Name"].bytes, (std::vector<uint8_t>{42, 0, 0, 0}));
    EXPECT_EQ(Values()[""].count("Name"), 0u);
    EXPECT_TRUE(app->RegistryWriteInteger("A\\B\\Deep", 7));
    EXPECT_EQ(Values()["A\\B"].count("Deep"), 1u);
    int v = 0;
    EXPECT_TRUE(app->RegistryReadInteger("Sub\\Name", v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(app->RegistryReadInteger("Name", v));
    EXPECT_TRUE(app->RegistryEraseValue("Sub\\Name"));
    EXPECT_FALSE(app->RegistryReadInteger("Sub\\Name", v));
}

TEST_F(SettingsTest, TypedReadsCheckTypeAndSize) {
    // Strings are stored as REG_SZ with a terminating zero, so "1:30" takes five bytes.
    app->RegistryWriteString("Text", "1:30");
    EXPECT_EQ(Values()[""]["Text"].bytes, (std::vector<uint8_t>{'1', ':', '3', '0', 0}));
    EXPECT_EQ(Values()[""]["Text"].type, static_cast<uint32_t>(REG_SZ));
    std::string s;
    EXPECT_TRUE(app->RegistryReadString("Text", s));
    EXPECT_EQ(s, "1:30");
    int v = 5;
    // A failed typed read leaves its output untouched, which is why v still holds 5.
    EXPECT_FALSE(app->RegistryReadInteger("Text", v));
    EXPECT_EQ(v, 5);
    // A REG_DWORD of only two bytes is refused: the type and the four-byte size must both match.
    Values()[""]["Short"] = SettingsValue{REG_DWORD, {1, 0}};
    EXPECT_FALSE(app->RegistryReadInteger("Short", v));
    app->RegistryWriteInteger("Negative", -1);
    EXPECT_TRUE(app->RegistryReadInteger("Negative", v));
    EXPECT_EQ(v, -1);
    bool b = false;
    app->RegistryWriteBoolean("Flag", true);
    EXPECT_EQ(Values()[""]["Flag"].bytes, (std::vector<uint8_t>{1, 0, 0, 0}));
    EXPECT_TRUE(app->RegistryReadBoolean("Flag", b));
    EXPECT_TRUE(b);
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    const uint8_t blob[] = {9, 8, 7};
    EXPECT_TRUE(app->RegistryWriteData("Blob", REG_BINARY, blob, 3));
    EXPECT_TRUE(app->RegistryReadData("Blob", type, bytes));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_BINARY));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(SettingsTest, AnEmptyKeyTurnsTheRegistryOff) {
    PutDword("", "MusicVolume", 10);
    app->registryKey.clear();
    int v = 0;
    EXPECT_FALSE(app->RegistryWriteInteger("MusicVolume", 5));
    EXPECT_FALSE(app->RegistryReadInteger("MusicVolume", v));
    EXPECT_FALSE(app->RegistryEraseValue("MusicVolume"));
    app->LoadSettings();
    app->SaveSettings();
    // The hive counts every read, write and erase. Zero in total means that, with an empty key,
    // neither LoadSettings nor SaveSettings touched the hive.
    EXPECT_EQ(hive->readCount + hive->writeCount + hive->eraseCount, 0);
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.85);
}

// Volumes are stored as whole percents, so 40 loads as 0.40. ScreenMode 1 means not windowed, and
// -3 stored unsigned reads back as -3. An InProgress of 1 sets previousRunUnfinished, and
// LoadSettings writes InProgress 1 again for this run.
TEST_F(SettingsTest, LoadSettingsReadsEveryValueAndMarksTheRunInProgress) {
    PutDword("", "MusicVolume", 40);
    PutDword("", "SfxVolume", 60);
    PutDword("", "Muted", 1);
    PutDword("", "ScreenMode", 1);
    PutDword("", "PreferredX", 120);
    PutDword("", "PreferredY", static_cast<uint32_t>(-3));
    PutDword("", "CustomCursors", 1);
    PutDword("", "WaitForVSync", 1);
    PutDword("", "InProgress", 1);
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.40);
    EXPECT_DOUBLE_EQ(app->sfxVolume, 0.60);
    EXPECT_EQ(app->muteCount, 1);
    EXPECT_FALSE(app->windowed);
    EXPECT_EQ(app->preferredX, 120);
    EXPECT_EQ(app->preferredY, -3);
    EXPECT_TRUE(app->customCursors);
    EXPECT_TRUE(app->waitForVSync);
    EXPECT_TRUE(app->previousRunUnfinished);
    EXPECT_EQ(Dword("InProgress"), 1);
}

// A volume of 500 percent is held to 1.0, a Muted of -4 leaves muteCount at 0, and a volume stored
// as REG_SZ keeps the default 0.85. The missing values leave windowed on, preferredX at -1 and no
// unfinished run.
TEST_F(SettingsTest, MissingValuesKeepTheDefaultsAndOddOnesAreHeldInRange) {
    PutDword("", "MusicVolume", 500);
    PutDword("", "Muted", static_cast<uint32_t>(-4));
    Values()[""]["SfxVolume"] = SettingsValue{REG_SZ, {'5', 0}};
    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->musicVolume, 1.0);
    EXPECT_DOUBLE_EQ(app->sfxVolume, 0.85);
    EXPECT_EQ(app->muteCount, 0);
    EXPECT_TRUE(app->windowed);
    EXPECT_EQ(app->preferredX, -1);
    EXPECT_FALSE(app->previousRunUnfinished);
    EXPECT_EQ(Dword("InProgress"), 1);
}

// In screensaver mode LoadSettings writes no InProgress marker at all.
TEST_F(SettingsTest, ScreensaverModeDoesNotMarkTheRun) {
    app->screensaverMode = true;
    app->LoadSettings();
    EXPECT_EQ(Values()[""].count("InProgress"), 0u);
}

// The string table's "RegistryKey" replaces registryKey inside LoadSettings, before InProgress is
// written, so the marker lands under the new key.
TEST_F(SettingsTest, TheStringTableCanNameTheKey) {
    app->SetString("RegistryKey", "Elsewhere\\Game");
    app->LoadSettings();
    EXPECT_EQ(app->registryKey, "Elsewhere\\Game");
    EXPECT_EQ(hive->keys["Elsewhere\\Game"][""].count("InProgress"), 1u);
}

TEST_F(SettingsTest, SaveSettingsWritesEveryValue) {
    // 0.855 is saved as the whole percent 85, so reloading it gives 0.85.
    app->musicVolume = 0.855;
    app->sfxVolume = 0.3;
    app->windowed = false;
    app->preferredX = 17;
    app->preferredY = 18;
    app->customCursors = true;
    app->waitForVSync = true;
    app->SaveSettings();
    EXPECT_EQ(Dword("MusicVolume"), 85);
    EXPECT_EQ(Dword("SfxVolume"), 30);
    EXPECT_EQ(Dword("Muted"), 0);
    EXPECT_EQ(Dword("ScreenMode"), 1);
    EXPECT_EQ(Dword("PreferredX"), 17);
    EXPECT_EQ(Dword("PreferredY"), 18);
    EXPECT_EQ(Dword("CustomCursors"), 1);
    // InProgress 0 is what tells the next LoadSettings that this run ended.
    EXPECT_EQ(Dword("InProgress"), 0);
    EXPECT_EQ(Dword("WaitForVSync"), 1);

    app->LoadSettings();
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.85);
}

TEST_F(SettingsTest, OnlyThePlayersOwnMuteIsSaved) {
    // A Mute(true) is not counted in the saved value, so Muted stays 0. After Mute(false) it is
    // saved as 1.
    app->Mute(true); // focus lost
    app->SaveSettings();
    EXPECT_EQ(Dword("Muted"), 0);
    app->Mute(false);
    app->SaveSettings();
    EXPECT_EQ(Dword("Muted"), 1);
}

// Apps made one after another share nothing but the settings folder. The first saves through its
// destructor's Shutdown, and the second reads the values back. The second then leaves InProgress 1
// and turns its own save off, so a third sees an unfinished run.
TEST(SettingsRestart, SettingsSurviveARestartOfTheProgram) {
    fs::path root = fs::path(VELL_TEST_OUT_DIR) / "settings-restart";
    // Clearing the folder first keeps files from an earlier test run from seeding the values.
    fs::remove_all(root);
    auto makeApp = [&]() {
        auto p = std::make_unique<NullPlatform>();
        p->settingsRoot = root.string();
        auto app = std::make_unique<TestApp>(std::move(p));
        app->registryKey = "FernwoodWorks\\Spattix";
        return app;
    };
    {
        auto first = makeApp();
        first->Init();
        EXPECT_FALSE(first->previousRunUnfinished);
        first->SetMusicVolume(0.5);
        first->SetSfxVolume(0.25);
        first->preferredX = 33;
        first->Mute(false);
        first->RegistryWriteString("DemoJumpTime", "2:00");
    } // the destructor's Shutdown saves
    // Each part of the key becomes a folder level, and that folder holds one settings.reg.
    ASSERT_TRUE(fs::exists(root / "FernwoodWorks" / "Spattix" / "settings.reg"));
    {
        auto second = makeApp();
        second->Init();
        EXPECT_DOUBLE_EQ(second->musicVolume, 0.5);
        EXPECT_DOUBLE_EQ(second->sfxVolume, 0.25);
        EXPECT_EQ(second->preferredX, 33);
        EXPECT_EQ(second->muteCount, 1);
        // The first app's Shutdown saved InProgress 0.
        EXPECT_FALSE(second->previousRunUnfinished);
        std::string jump;
        EXPECT_TRUE(second->RegistryReadString("DemoJumpTime", jump));
        EXPECT_EQ(jump, "2:00");
        // A run that never reached its Shutdown leaves InProgress behind.
        second->RegistryWriteInteger("InProgress", 1);
        // With an empty key SaveSettings does nothing, so the InProgress 1 written above stays on
        // disk, as it would after a crash.
        second->registryKey.clear(); // its own save at the end is lost
    }
    auto third = makeApp();
    third->LoadSettings();
    EXPECT_TRUE(third->previousRunUnfinished);
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

// In screensaver mode neither call shows a box. Each appends its text, the wall-clock time and the
// tick count (777 here) as one line of ScrError.txt in the current folder. The text also reaches
// stderr, where EXPECT_EXIT looks for "first".
TEST(ScreenSaverLogDeathTest, MessagesGoToScrErrorTxtWithTimeAndTickCount) {
    fs::path old = fs::current_path();
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "scrlog";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    // A planted line shows whether the first message truncates the file.
    std::ofstream(dir / "ScrError.txt") << "from an earlier run\n";
    // In a fresh process: only its first line truncates the file.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body leaves through std::_Exit, which skips destructors. Its status is 0 only if the box
    // call returned 1 and the platform recorded no box.
    EXPECT_EXIT(
        {
            auto p = std::make_unique<NullPlatform>();
            p->clock.Set(777);
            auto* np = p.get();
            TestApp app(std::move(p));
            app.screensaverMode = true;
            bool ok = app.ShowMessageBox("first", "Title", MB_OK) == 1;
            app.ShowFatalError("second");
            std::_Exit(ok && np->boxes.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "first");
    // The old folder is restored before reading, so later tests run where they expect.
    fs::current_path(old);
    std::ifstream in(dir / "ScrError.txt");
    std::string l1, l2, l3;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_FALSE(std::getline(in, l3)); // the earlier run's line is gone
    EXPECT_THAT(l1, ::testing::MatchesRegex("first [0-9][0-9]:[0-9][0-9]:[0-9][0-9] 777"));
    EXPECT_THAT(l2, ::testing::MatchesRegex("second [0-9][0-9]:[0-9][0-9]:[0-9][0-9] 777"));
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

// A save that fails is never silent: the player hears why on stderr and in a
// box, and the program ends with status 1. (Once passed without a word.)
TEST(SettingsSaveFailure, IsToldOnStderrInABoxAndByTheExitStatus) {
    fs::path root = fs::path(VELL_TEST_OUT_DIR) / "settings-save-failure";
    fs::remove_all(root);
    fs::create_directories(root);
    auto p = std::make_unique<NullPlatform>();
    p->settingsRoot = root.string();
    NullPlatform* platform = p.get();
    auto app = std::make_unique<TestApp>(std::move(p));
    app->registryKey = "FernwoodWorks\\Spattix";
    app->Init();
    EXPECT_EQ(app->exitStatus, 0);
    // The folder goes while the program runs (one that cannot be written at
    // the start ends the start instead).
    fs::remove_all(root / "FernwoodWorks" / "Spattix");
    // A plain file where the key's folder belongs makes the next save fail with "is not a folder".
    std::ofstream(root / "FernwoodWorks" / "Spattix") << "a file where the folder goes";
    ::testing::internal::CaptureStderr();
    // Shutdown's save fails. The message with the full settings.reg path goes to stderr, one
    // "Settings Not Saved" box appears, and exitStatus becomes 1.
    app->Shutdown();
    app->SaveSettings(); // the second save of a run is not told again
    std::string err = ::testing::internal::GetCapturedStderr();
    const std::string told = "The settings could not be saved to " +
                             (root / "FernwoodWorks" / "Spattix" / "settings.reg").string() + ": ";
    EXPECT_NE(err.find(told), std::string::npos) << err;
    EXPECT_NE(err.find("is not a folder"), std::string::npos) << err;
    // Nothing turns up past the first match, so the later SaveSettings stayed quiet.
    EXPECT_EQ(err.find(told, err.find(told) + 1), std::string::npos) << "told once";
    ASSERT_EQ(platform->boxes.size(), 1u);
    EXPECT_EQ(platform->boxes[0].title, "Settings Not Saved");
    EXPECT_EQ(app->exitStatus, 1);
}

} // namespace
} // namespace Vell::apptest
