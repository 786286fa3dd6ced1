// The settings store: the text file with its atomic rewrite and its handling
// of damaged files, the text format, and the memory store of the tests.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "framework/platform/Platform.h"
#include "framework/platform/SettingsStore.h"
#include "framework/platform/SettingsText.h"
#include "framework/platform/null/MemorySettingsStore.h"

namespace Vell {
namespace {

namespace fs = std::filesystem;

// This builds expected byte vectors from int literals, so character literals and values such as
// 0xFF can be mixed in one list.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
    std::vector<uint8_t> out;
    for (int b : v)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// The file is opened in binary mode, so the text comes back byte for byte and exact line endings
// can be searched for.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets its own empty folder, named after the test, so no file from another test or an
// earlier run is seen. `file` is where the key "FernwoodWorks\\Spattix" puts its settings: each
// backslash-separated part becomes a folder, and the file is settings.reg.
class FileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(VELL_TEST_OUT_DIR) / "settings-store" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        fs::create_directories(root);
        file = root / "FernwoodWorks" / "Spattix" / "settings.reg";
    }
    // Each call makes a new store on the same folder. A second call stands for a later start of
    // the program, which has only the file to go on.
    std::unique_ptr<SettingsStore> Open() {
        return CreateFileSettingsStore("FernwoodWorks\\Spattix", root.string());
    }

    fs::path root, file;
};

// DWORD, string, binary and an unknown type 7 all come back with their type and bytes unchanged.
// The file is also checked as text: a dword is written in decimal, a string is quoted without its
// trailing NUL, and binary data is written as comma-separated hex under its sub-key heading.
TEST_F(FileStoreTest, TypedValuesAndSubKeysRoundTripThroughAReadableFile) {
    auto store = Open();
    ASSERT_NE(store, nullptr);
    const uint8_t dword[] = {85, 0, 0, 0};
    const uint8_t text[] = {'1', ':', '3', '0', 0};
    // The quote and the backslash test that binary bytes are hex-encoded (22 and 5c) rather than
    // escaped.
    const uint8_t blob[] = {0, 0xFF, '"', '\\'};
    ASSERT_TRUE(store->WriteValue("", "MusicVolume", REG_DWORD, dword, 4));
    ASSERT_TRUE(store->WriteValue("", "DemoJumpTime", REG_SZ, text, 5));
    ASSERT_TRUE(store->WriteValue("Sub\\Deeper", "Blob", REG_BINARY, blob, 4));
    // Only the length given is stored: two bytes of `text`, giving "1:".
    ASSERT_TRUE(store->WriteValue("Sub", "Odd", 7, text, 2));

    // A second store on the same folder is the next run of the program.
    auto again = Open();
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(again->ReadValue("", "MusicVolume", type, bytes));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_DWORD));
    EXPECT_EQ(bytes, Bytes({85, 0, 0, 0}));
    ASSERT_TRUE(again->ReadValue("", "DemoJumpTime", type, bytes));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_SZ));
    EXPECT_EQ(bytes, Bytes({'1', ':', '3', '0', 0}));
    ASSERT_TRUE(again->ReadValue("Sub\\Deeper", "Blob", type, bytes));
    EXPECT_EQ(type, static_cast<uint32_t>(REG_BINARY));
    EXPECT_EQ(bytes, Bytes({0, 0xFF, '"', '\\'}));
    ASSERT_TRUE(again->ReadValue("Sub", "Odd", type, bytes));
    EXPECT_EQ(type, 7u);
    EXPECT_EQ(bytes, Bytes({'1', ':'}));
    EXPECT_FALSE(again->ReadValue("", "Blob", type, bytes)); // sub-keys keep their values apart
    EXPECT_FALSE(again->ReadValue("Other", "Blob", type, bytes));

    std::string onDisk = ReadText(file);
    EXPECT_NE(onDisk.find("\"MusicVolume\"=dword:85\n"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("\"DemoJumpTime\"=\"1:30\"\n"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("[Sub\\Deeper]\n\"Blob\"=hex:00,ff,22,5c\n"), std::string::npos)
        << onDisk;
    // Nothing of the atomic rewrite stays behind: the file and the backup of
    // the one before.
    std::set<std::string> files;
    // After four saves, exactly two files remain: the settings file and its backup. No temporary
    // file is left behind.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        files.insert(e.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"settings.reg", "settings.reg.bak"}));
}

// EraseValue returns true only when a value was actually removed, so a second erase of the same
// name returns false.
TEST_F(FileStoreTest, EraseRemovesOnlyThatValue) {
    auto store = Open();
    const uint8_t one[] = {1, 0, 0, 0};
    store->WriteValue("", "A", REG_DWORD, one, 4);
    store->WriteValue("", "B", REG_DWORD, one, 4);
    EXPECT_TRUE(store->EraseValue("", "A"));
    EXPECT_FALSE(store->EraseValue("", "A"));
    uint32_t type;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(store->ReadValue("", "A", type, bytes));
    EXPECT_TRUE(store->ReadValue("", "B", type, bytes));
}

// One damaged line (a hand edit, a value no program writes) costs that value
// only; the rest loads, and stderr names the line. Once used to reset every
// setting.
TEST_F(FileStoreTest, ABadLineLosesOnlyThatValueAndSaysSo) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[]\n\"MusicVolume\"=dword:85\n\"SfxVolume\"=dword:-1\n"
                           "this is not a setting\n\"Muted\"=dword:1\n[Unclosed\n\"Lost\"=dword:2\n"
                           "[Sub]\n\"Kept\"=\"yes\"\n";
    auto store = Open();
    uint32_t type;
    std::vector<uint8_t> bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(store->ReadValue("", "MusicVolume", type, bytes));
    EXPECT_EQ(bytes, Bytes({85, 0, 0, 0}));
    EXPECT_TRUE(store->ReadValue("", "Muted", type, bytes));
    EXPECT_TRUE(store->ReadValue("Sub", "Kept", type, bytes));
    EXPECT_FALSE(store->ReadValue("", "SfxVolume", type, bytes));
    EXPECT_FALSE(store->ReadValue("Unclosed", "Lost", type, bytes));
    EXPECT_FALSE(store->ReadValue("", "Lost", type, bytes)) << "not moved into the key above";
    std::string err = ::testing::internal::GetCapturedStderr();
    for (const char* line : {"line 3: bad value", "line 4: ", "line 6: unclosed key", "line 7: "})
        EXPECT_NE(err.find(line), std::string::npos) << line << " in\n" << err;
    EXPECT_EQ(err.find("line 3", err.find("line 3") + 1), std::string::npos) << "said once";
    // Damaged lines do not set the file aside as .bad, unlike the oversized file below.
    EXPECT_FALSE(fs::exists(file.string() + ".bad"));

    // The save rewrites the file from the values that loaded: the junk is gone and MusicVolume
    // stays. No .bak is made, because the file being replaced did not read clean.
    const uint8_t v[] = {50, 0, 0, 0};
    EXPECT_TRUE(store->WriteValue("", "SfxVolume", REG_DWORD, v, 4));
    EXPECT_EQ(ReadText(file).find("not a setting"), std::string::npos);
    EXPECT_NE(ReadText(file).find("\"MusicVolume\"=dword:85"), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".bak")) << "a damaged file is no good backup";
}

// Every save keeps the file it replaces, when that one read clean.
TEST_F(FileStoreTest, TheLastGoodFileIsKeptAsABackup) {
    // The second save backs up the first file. A new store's first save backs up what the earlier
    // store wrote last.
    auto store = Open();
    const uint8_t one[] = {1, 0, 0, 0}, two[] = {2, 0, 0, 0};
    ASSERT_TRUE(store->WriteValue("", "A", REG_DWORD, one, 4));
    const std::string first = ReadText(file);
    ASSERT_TRUE(store->WriteValue("", "A", REG_DWORD, two, 4));
    EXPECT_EQ(ReadText(file.string() + ".bak"), first);
    const std::string second = ReadText(file);
    ASSERT_TRUE(Open()->WriteValue("", "B", REG_DWORD, one, 4));
    EXPECT_EQ(ReadText(file.string() + ".bak"), second);
}

// A save killed between writing its temporary file and the rename leaves the
// old file whole (the rename is atomic) and a temporary file, which the next
// start removes; one of a save still running stays.
TEST_F(FileStoreTest, TemporaryFilesOfKilledSavesAreRemovedAtTheNextStart) {
    // The child exits at once and is reaped, so its pid names a process that no longer runs, and a
    // temporary file with that suffix counts as stale. The parent of the test process is still
    // alive, so its file must survive. That file is removed at the end.
    fs::create_directories(file.parent_path());
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const fs::path stale = file.parent_path() / ("settings.reg.tmp" + std::to_string(gone));
    const fs::path running = file.parent_path() / ("settings.reg.tmp" + std::to_string(getppid()));
    std::ofstream(stale) << "[]\n";
    std::ofstream(running) << "[]\n";
    auto store = Open();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    fs::remove(running);
}

// A save that fails says why (the application reports it to the player).
TEST_F(FileStoreTest, AFailedSaveSaysWhy) {
    // A plain file takes the place of the Spattix folder, so the store cannot create its folder.
    // The write fails, GetLocation still reports the intended path, the error says "is not a
    // folder", and the blocking file is left untouched.
    fs::create_directories(file.parent_path().parent_path());
    std::ofstream(file.parent_path()) << "a file where the folder goes";
    auto store = Open();
    const uint8_t v[] = {1, 0, 0, 0};
    EXPECT_FALSE(store->WriteValue("", "A", REG_DWORD, v, 4));
    EXPECT_EQ(store->GetLocation(), file.string());
    EXPECT_NE(store->GetLastError().find("is not a folder"), std::string::npos)
        << store->GetLastError();
    EXPECT_EQ(ReadText(file.parent_path()), "a file where the folder goes");
}

// Each comment line is 1003 bytes, and (kMaxSettingsFileBytes / 1003) + 1 of them follow "[]\n",
// so the file exceeds the limit. The load then fails as a whole, and a .bad file must exist
// afterwards.
TEST_F(FileStoreTest, AnOversizedFileCountsAsDamaged) {
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file);
        out << "[]\n";
        std::string line = "; " + std::string(1000, 'x') + "\n";
        for (size_t i = 0; i <= kMaxSettingsFileBytes / line.size(); ++i)
            out << line;
    }
    auto store = Open();
    uint32_t type;
    std::vector<uint8_t> bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store->ReadValue("", "X", type, bytes));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(file.string() + ".bad"));
}

// An empty key, a key containing "..", and a key with a forward slash give no store at all. A
// sub-key containing a newline is refused when written.
TEST_F(FileStoreTest, KeysThatCannotBeFoldersAreRefused) {
    EXPECT_EQ(CreateFileSettingsStore("", root.string()), nullptr);
    EXPECT_EQ(CreateFileSettingsStore("..\\etc", root.string()), nullptr);
    EXPECT_EQ(CreateFileSettingsStore("a/b", root.string()), nullptr);
    auto store = Open();
    const uint8_t v[] = {1};
    EXPECT_FALSE(store->WriteValue("bad\nsub", "x", REG_BINARY, v, 1));
}

// The variable is restored straight after the store is created, yet the later write still lands
// under root. The folder is therefore fixed when the store is made.
TEST_F(FileStoreTest, TheConfigFolderComesFromXdgConfigHome) {
    std::string old = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    auto store = CreateFileSettingsStore("FernwoodWorks\\Spattix");
    if (old.empty())
        unsetenv("XDG_CONFIG_HOME");
    else
        setenv("XDG_CONFIG_HOME", old.c_str(), 1);
    ASSERT_NE(store, nullptr);
    const uint8_t v[] = {1, 0, 0, 0};
    ASSERT_TRUE(store->WriteValue("", "InProgress", REG_DWORD, v, 4));
    EXPECT_TRUE(fs::exists(file));
}

// Sets an environment variable (or unsets it for nullptr) and puts it back.
class ScopedEnv {
  public:
    // Only the name pointer is kept, so the name must outlive the object. The string literals used
    // here do.
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = std::getenv(name);
        had = old != nullptr;
        if (had) saved = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // The old state is restored exactly: the variable is set back to its old value, or unset if it
    // did not exist before.
    ~ScopedEnv() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }

  private:
    const char* name;
    bool had = false;
    std::string saved;
};

// The folder is chosen in this order: the given root, then the variable if it is an absolute path,
// then HOME plus the fallback subpath. If none is usable, or the key is invalid, the result is
// empty. Extra slashes and backslashes collapse, so "/r/" gives no doubled slash, and "\\A\\\\B\\"
// gives /x/A/B.
TEST(KeyFolder, TheRootComesFromTheGivenFolderTheVariableOrHome) {
    struct Case {
        const char* key;
        const char* root;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"FernwoodWorks\\Spattix", "/r/", "/x", "/h", "/r/FernwoodWorks/Spattix"},
        {"FernwoodWorks\\Spattix", "", "/x/", "/h", "/x/FernwoodWorks/Spattix"},
        {"\\A\\\\B\\", "", "/x", "/h", "/x/A/B"},
        {"A", "", "relative", "/h", "/h/.local/state/A"}, // a relative variable is ignored
        {"A", "", nullptr, "/h", "/h/.local/state/A"},
        {"A", "", nullptr, nullptr, ""},
        {"A", "", nullptr, "relative", ""},
        {"..\\etc", "", "/x", "/h", ""},
        {"a/b", "", "/x", "/h", ""},
        {"", "", "/x", "/h", ""},
    };
    for (const Case& c : cases) {
        // Both variables are set, or unset, for this case only, and are put back when the
        // iteration ends.
        ScopedEnv xdg("XDG_STATE_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(KeyFolder(c.key, c.root, "XDG_STATE_HOME", ".local/state"), c.expected)
            << "key " << c.key << ", root " << c.root;
    }
}

// GetUserFilesFolder resolves its folder from XDG_STATE_HOME and creates it. CanWriteFolder is
// false for a missing folder and for an empty path, and a key of ".." gives an empty folder.
TEST(UserFilesFolder, IsMadeUnderXdgStateHomeAndIsWritable) {
    const fs::path root = fs::path(VELL_TEST_OUT_DIR) / "user-files";
    fs::remove_all(root);
    ScopedEnv xdg("XDG_STATE_HOME", root.c_str());
    auto platform = CreateSdlPlatform();
    const std::string folder = platform->GetUserFilesFolder("FernwoodWorks\\Spattix");
    EXPECT_EQ(folder, (root / "FernwoodWorks" / "Spattix").string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(platform->CanWriteFolder(folder));
    EXPECT_FALSE(platform->CanWriteFolder((root / "not-there").string()));
    EXPECT_FALSE(platform->CanWriteFolder(""));
    EXPECT_EQ(platform->GetUserFilesFolder(".."), "");
}

// Formatting and then parsing must give back an equal map. This covers strings containing a
// newline, a byte above 0x7F, a quote, or two NULs; a dword of only two bytes; the largest dword;
// an empty binary value; a name with a quote; REG_NONE; and a title containing a newline.
TEST(SettingsText, FormatAndParseAgree) {
    SettingsKeyMap keys;
    keys[""]["Text"] = SettingsValue{REG_SZ, Bytes({'a', '\n', 0xE9, '"', 0})};
    keys[""]["Two zeros"] = SettingsValue{REG_SZ, Bytes({'a', 0, 0})};
    keys[""]["Short dword"] = SettingsValue{REG_DWORD, Bytes({1, 2})};
    keys[""]["Max"] = SettingsValue{REG_DWORD, Bytes({255, 255, 255, 255})};
    keys["S"]["Empty"] = SettingsValue{REG_BINARY, {}};
    keys["S"]["na\"me"] = SettingsValue{REG_NONE, Bytes({7})};
    std::string text = FormatSettingsText(keys, "Title\nwith newline");
    SettingsKeyMap back;
    std::string error;
    ASSERT_TRUE(ParseSettingsText(text, back, &error)) << error << "\n" << text;
    EXPECT_EQ(back, keys) << text;
}

// Each malformed text must fail, leave the map empty with no partial result, and name a line in
// the error. The last case shows that CRLF endings, comments and blank lines are accepted, that no
// error string is needed, and that dword:1 becomes four little-endian bytes.
TEST(SettingsText, MalformedLinesAreRefusedWithTheirNumber) {
    const char* bad[] = {
        "\"x\"=dword:1\n",              // value before any key
        "[]\n\"x\"=dword:4294967296\n", // out of range
        "[]\n\"x\"=dword:-1\n",
        "[]\n\"x\"=hex:0\n",
        "[]\n\"x\"=hex:zz\n",
        "[]\n\"x\"=\"open\n",
        "[]\n\"x\"=\"bad \\q escape\"\n",
        "[]\nx=dword:1\n",
        "[unclosed\n",
        "[]\n\"x\"=hex(abc):00\n",
        "[]\n\"x\"\n",
    };
    for (const char* text : bad) {
        SettingsKeyMap keys;
        std::string error;
        EXPECT_FALSE(ParseSettingsText(text, keys, &error)) << text;
        EXPECT_TRUE(keys.empty());
        EXPECT_NE(error.find("line"), std::string::npos);
    }
    SettingsKeyMap keys;
    EXPECT_TRUE(ParseSettingsText("; comment\r\n\r\n[]\r\n\"x\"=dword:1\r\n", keys, nullptr));
    EXPECT_EQ(keys[""]["x"].bytes, Bytes({1, 0, 0, 0}));
}

// Stores on one hive with the same key path see each other's writes and erases. A store with a
// different key path sees none of them.
TEST(MemorySettingsStore, StoresOpenedOnOneHiveShareValuesPerKey) {
    auto hive = std::make_shared<MemorySettingsHive>();
    MemorySettingsStore a(hive, "FernwoodWorks\\Spattix"), b(hive, "FernwoodWorks\\Spattix"),
        other(hive, "Other");
    const uint8_t v[] = {3, 0, 0, 0};
    EXPECT_TRUE(a.WriteValue("Sub", "N", REG_DWORD, v, 4));
    uint32_t type;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(b.ReadValue("Sub", "N", type, bytes));
    EXPECT_EQ(bytes, Bytes({3, 0, 0, 0}));
    EXPECT_FALSE(other.ReadValue("Sub", "N", type, bytes));
    EXPECT_TRUE(b.EraseValue("Sub", "N"));
    EXPECT_FALSE(a.ReadValue("Sub", "N", type, bytes));
}

} // namespace
} // namespace Vell

namespace Vell {
namespace {

// Arguments are joined with spaces. An argument that has spaces or is empty is wrapped in quotes,
// and quotes inside it are doubled, so -x=say "hi" becomes "-x=say ""hi""". -play stays bare.
// After the arguments are reset, the same platform object returns an empty line, so the command
// line is read each time it is asked for.
TEST(ProcessArguments, BecomeOneCommandLineWithQuotedSpaces) {
    const char* argv[] = {"/opt/my games/spattix", "-demofile=a b.dmo", "-play", "",
                          "-x=say \"hi\""};
    SetProcessArguments(5, argv);
    std::unique_ptr<Platform> p = CreateSdlPlatform();
    EXPECT_EQ(p->GetCommandLine(),
              "\"/opt/my games/spattix\" \"-demofile=a b.dmo\" -play \"\" \"-x=say \"\"hi\"\"\"");
    SetProcessArguments(0, nullptr);
    EXPECT_EQ(p->GetCommandLine(), "");
}

} // namespace
} // namespace Vell
