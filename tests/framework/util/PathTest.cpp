/*
 * Tests the path helpers. NormalizePath turns each backslash into a slash, and the file helpers
 * accept either separator. ReadFileBytes refuses files over a byte limit. ReplaceFileBytes leaves
 * either the whole new file or the old one. Each test works in its own emptied folder with a sub
 * folder inside.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "framework/util/Path.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch() {
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "util" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    return dir.string();
}

TEST(Path, NormalizePath) {
    EXPECT_EQ(Vell::NormalizePath("properties\\resources.xml"), "properties/resources.xml");
    // Each backslash maps to one slash, so a doubled backslash becomes a doubled slash.
    EXPECT_EQ(Vell::NormalizePath("a/b\\\\c"), "a/b//c");
    EXPECT_EQ(Vell::NormalizePath(""), "");
}

TEST(Path, BothSeparatorsOpen) {
    std::string dir = Scratch();
    // The file is written with backslashes, read back with slashes, and opened with both mixed.
    ASSERT_TRUE(Vell::WriteFileBytes(dir + "\\sub\\f.bin", "abc", 3));
    std::vector<unsigned char> data;
    ASSERT_TRUE(Vell::ReadFileBytes(dir + "/sub/f.bin", data, 100));
    EXPECT_EQ(std::string(data.begin(), data.end()), "abc");
    std::FILE* f = Vell::OpenFile(dir + "\\sub/f.bin", "rb");
    ASSERT_TRUE(f);
    std::fclose(f);
}

TEST(Path, ReadFileBytesIsBounded) {
    std::string dir = Scratch();
    std::string big(200000, 'x');
    ASSERT_TRUE(Vell::WriteFileBytes(dir + "/big", big.data(), big.size()));
    // data starts with a stale byte, which shows that a successful read replaces its contents.
    std::vector<unsigned char> data = {1};
    EXPECT_TRUE(Vell::ReadFileBytes(dir + "/big", data, big.size()));
    EXPECT_EQ(data.size(), big.size());
    // A limit one byte under the file size fails and leaves data empty rather than holding a
    // partial read.
    EXPECT_FALSE(Vell::ReadFileBytes(dir + "/big", data, big.size() - 1));
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(Vell::ReadFileBytes(dir + "/missing", data, 10));
    ASSERT_TRUE(Vell::WriteFileBytes(dir + "/empty", "", 0));
    // A zero limit still accepts an empty file.
    EXPECT_TRUE(Vell::ReadFileBytes(dir + "/empty", data, 0));
    EXPECT_FALSE(Vell::WriteFileBytes(dir + "/no/such/dir/f", "a", 1));
}

// Replacing is all or nothing: a failure leaves the old file, no temporary,
// and errno naming the failure rather than the clean-up.
TEST(Path, ReplaceFileBytesLeavesTheOldFileOrTheWholeNewOne) {
    std::string dir = Scratch();
    std::vector<unsigned char> data;
    ASSERT_TRUE(Vell::ReplaceFileBytes(dir + "\\sub\\f", "old", 3));
    ASSERT_TRUE(Vell::ReplaceFileBytes(dir + "/sub/f", "newer", 5));
    ASSERT_TRUE(Vell::ReadFileBytes(dir + "/sub/f", data, 100));
    EXPECT_EQ(std::string(data.begin(), data.end()), "newer");
    EXPECT_FALSE(fs::exists(dir + "/sub/f.tmp"));

    errno = 0;
    EXPECT_FALSE(Vell::ReplaceFileBytes(dir + "/no/such/dir/f", "a", 1));
    // The failure must leave errno saying the folder does not exist.
    EXPECT_EQ(errno, ENOENT);

    // A folder in the way: the temporary is written, the rename fails.
    fs::create_directories(dir + "/taken/inside");
    errno = 0;
    EXPECT_FALSE(Vell::ReplaceFileBytes(dir + "/taken", "a", 1));
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(fs::exists(dir + "/taken.tmp"));
    EXPECT_TRUE(fs::is_directory(dir + "/taken/inside"));
}

} // namespace
