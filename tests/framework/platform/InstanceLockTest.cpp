// The single-instance lock and its doorbell, in a private runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "framework/platform/sdl/InstanceLock.h"

namespace Vell {
namespace {

// Gives each test its own folder, named from the process id and the test name. XDG_RUNTIME_DIR
// points at that folder and TMPDIR at its tmp subfolder, so locks and doorbells from parallel or
// earlier runs cannot interfere.
class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vell-lock-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        std::filesystem::create_directories(dir / "tmp");
        // Records whether each variable was set at all, so that TearDown can unset it instead of
        // leaving it set to an empty value.
        for (auto& [name, value, had] : saved) {
            const char* old = std::getenv(name);
            had = old != nullptr;
            if (old) value = old;
        }
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        // The fallback folder is the test's own too, never the shared /tmp.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override {
        for (auto& [name, value, had] : saved) {
            if (had)
                setenv(name, value.c_str(), 1);
            else
                unsetenv(name);
        }
        // The environment is restored before the folder goes, so no variable is left pointing at a
        // deleted path.
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    struct Saved {
        const char* name;
        std::string value;
        bool had;
    } saved[2] = {{"XDG_RUNTIME_DIR", {}, false}, {"TMPDIR", {}, false}};
};

// Locks are per name, and destroying the holder frees its name for the next Acquire.
TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes) {
    auto first = std::make_unique<InstanceLock>();
    ASSERT_TRUE(first->Acquire("Spattix"));
    InstanceLock second;
    EXPECT_FALSE(second.Acquire("Spattix"));
    InstanceLock other;
    EXPECT_TRUE(other.Acquire("OtherGame"));
    first.reset();
    EXPECT_TRUE(second.Acquire("Spattix"));
}

TEST_F(InstanceLockTest, DoorbellRingsOnceForTheHolder) {
    InstanceLock first;
    ASSERT_TRUE(first.Acquire("Spattix"));
    EXPECT_FALSE(first.PollNotify());
    // Two rings before a poll collapse into one: the first poll sees true and the next sees false.
    InstanceLock::Notify("Spattix");
    InstanceLock::Notify("Spattix");
    EXPECT_TRUE(first.PollNotify());
    EXPECT_FALSE(first.PollNotify());
}

// A ring with no holder leaves nothing behind for a later holder to poll.
TEST_F(InstanceLockTest, RingingWithNobodyListeningIsHarmless) {
    InstanceLock::Notify("Spattix");
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("Spattix"));
    EXPECT_FALSE(lock.PollNotify());
}

TEST_F(InstanceLockTest, NamesAreReducedToSafeCharacters) {
    // The space and each of the four characters of "/../" become underscores; an empty name falls
    // back to vellapp.
    EXPECT_EQ(InstanceLock::BasePath("Spat tix/../x"), dir.string() + "/Spat_tix____x");
    EXPECT_EQ(InstanceLock::BasePath(""), dir.string() + "/vellapp");
}

TEST_F(InstanceLockTest, UnusableRuntimeFolderFallsBackToTheTemporaryFolder) {
    std::ofstream(dir / "a-file") << "not a folder";
    const std::string uid = std::to_string(getuid());
    // One path that does not exist and one that is a regular file, since neither can hold the
    // lock.
    const std::string unusable[] = {"/nonexistent/vell", (dir / "a-file").string()};
    for (const std::string& runtime : unusable) {
        SCOPED_TRACE(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        auto first = std::make_unique<InstanceLock>();
        ASSERT_TRUE(first->Acquire("Spattix"));
        // The fallback lock file in TMPDIR carries the user id, so users who share one temporary
        // folder get different locks.
        EXPECT_TRUE(std::filesystem::exists(dir / "tmp" / ("Spattix-" + uid + ".lock")));
        // Two instances must not run on one settings file.
        InstanceLock second;
        EXPECT_FALSE(second.Acquire("Spattix"));
        InstanceLock::Notify("Spattix");
        EXPECT_TRUE(first->PollNotify()) << "the doorbell rings where the holder listens";
        first.reset();
        EXPECT_TRUE(second.Acquire("Spattix"));
    }
}

// With no usable folder at all, Acquire still succeeds and only reports the problem on stderr.
TEST_F(InstanceLockTest, NoFolderForALockDoesNotStopTheGame) {
    setenv("XDG_RUNTIME_DIR", "/nonexistent/vell", 1);
    setenv("TMPDIR", "/nonexistent/tmp", 1);
    InstanceLock lock;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(lock.Acquire("Spattix"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("No single-instance lock"),
              std::string::npos);
}

} // namespace
} // namespace Vell
