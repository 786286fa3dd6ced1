// The single-instance lock and its doorbell, in a private runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "framework/platform/sdl/InstanceLock.h"

namespace Vell {
namespace {

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("vell-lock-test-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        hadOld = old != nullptr;
        if (old) oldValue = old;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override {
        if (hadOld)
            setenv("XDG_RUNTIME_DIR", oldValue.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    bool hadOld = false;
    std::string oldValue;
};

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
    InstanceLock::Notify("Spattix");
    InstanceLock::Notify("Spattix");
    EXPECT_TRUE(first.PollNotify());
    EXPECT_FALSE(first.PollNotify());
}

TEST_F(InstanceLockTest, RingingWithNobodyListeningIsHarmless) {
    InstanceLock::Notify("Spattix");
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("Spattix"));
    EXPECT_FALSE(lock.PollNotify());
}

TEST_F(InstanceLockTest, NamesAreReducedToSafeCharacters) {
    EXPECT_EQ(InstanceLock::BasePath("Spat tix/../x"), dir.string() + "/Spat_tix____x");
    EXPECT_EQ(InstanceLock::BasePath(""), dir.string() + "/vellapp");
}

TEST_F(InstanceLockTest, UnusableRuntimeFolderDoesNotStopTheGame) {
    setenv("XDG_RUNTIME_DIR", "/nonexistent/vell", 1);
    InstanceLock lock;
    EXPECT_TRUE(lock.Acquire("Spattix"));
}

} // namespace
} // namespace Vell
