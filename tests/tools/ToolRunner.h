/*
 * Lets tool tests run the built vell-tool through the shell and compare what it prints. Each test
 * gets folders named after its suite and test under the test output folder. ScratchDir wipes and
 * remakes one for input files. RunTool sends the tool's streams to files in a sibling "-run"
 * folder and reads them back into a Result.
 */
#pragma once
// Runs the built vell-tool as a separate process and collects its output.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ToolTest {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A missing or unreadable file gives an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each embedded quote closes the quoting, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s'.
inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A slash in a name would otherwise make nested folders.
inline std::string TestDirName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return (fs::path(VELL_TEST_OUT_DIR) / "tools" / name).string();
}

// A fresh folder for the running test under the test output folder.
inline std::string ScratchDir() {
    std::string dir = TestDirName();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline Result RunTool(const std::vector<std::string>& args) {
    // The "-run" suffix keeps output apart from ScratchDir's folder, which is wiped on each call;
    // the shell redirections overwrite out and err on every run.
    std::string dir = TestDirName() + "-run";
    fs::create_directories(dir);
    std::string cmd = Quote(std::string(VELL_BUILD_DIR) + "/vell-tool");
    for (const auto& a : args)
        cmd += " " + Quote(a);
    cmd += " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err");
    Result r;
    int status = std::system(cmd.c_str());
    // A tool ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir + "/out");
    r.err = ReadAll(dir + "/err");
    return r;
}

inline std::string WriteText(const std::string& dir, const std::string& name,
                             const std::string& text) {
    std::string path = dir + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the tool runs.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace ToolTest
