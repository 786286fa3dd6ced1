/*
 * Test helpers that give each running test an emptied folder of its own under the test output
 * folder and write text files into it, so file-reading code gets real paths.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace ResourceTest {

namespace fs = std::filesystem;

// A fresh folder for the running test under the test output folder.
inline std::string ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite and test names are joined with a dot, and slashes become underscores so the name stays
    // a single folder level.
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "resource" / name;
    // Removing first keeps files from an earlier run out of this one.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

inline std::string WriteText(const std::string& dir, const std::string& name,
                             const std::string& text) {
    std::string path = dir + "/" + name;
    // Binary mode writes the text byte for byte, so "\r\n" inputs reach the reader unchanged.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace ResourceTest
