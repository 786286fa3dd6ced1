/*
 * Pictures held as 32-bit pixels are loaded from PNG, saved, compared, cropped and matched against
 * a letterboxed copy, and the fixture runs each test in an emptied scratch folder with its own
 * desktop, player and program environment. SetUp makes the folder, StartDesktop brings up the
 * session and then the player, Launch starts programs with ProgramEnvironment in the folder, and
 * TearDown drops the player, stops the session and removes the folder only after a pass.
 * Comparisons ignore the top byte of every pixel.
 */
#include "DesktopTest.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "framework/imagelib/ImageLib.h"

namespace Desktop {

namespace fs = std::filesystem;

std::string BuildDir() {
    return VELL_BUILD_DIR;
}

Picture LoadPicture(const std::string& path) {
    Picture p;
    auto image = ImageLib::DecodeImageFile(path, false);
    if (!image || !image->GetBits()) return p;
    p.width = image->width;
    p.height = image->height;
    const uint32_t* bits = image->GetBits();
    p.pixels.assign(bits, bits + static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
    // The top byte is forced to 0xFF, the value the comparisons below also give both sides.
    for (uint32_t& px : p.pixels)
        px |= 0xFF000000u;
    return p;
}

bool SavePicture(const Picture& picture, const std::string& path) {
    auto image = ImageLib::Image::Create(picture.width, picture.height);
    if (!image || picture.Empty()) return false;
    std::copy(picture.pixels.begin(), picture.pixels.end(), image->GetBits());
    return ImageLib::SavePNG(path, *image);
}

long CountDifferences(const Picture& a, const Picture& b) {
    // Sizes that differ count more than the larger picture's pixels, above any count two pictures
    // of one size can reach.
    if (a.width != b.width || a.height != b.height)
        return static_cast<long>(std::max(a.pixels.size(), b.pixels.size())) + 1;
    long differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if ((a.pixels[i] | 0xFF000000u) != (b.pixels[i] | 0xFF000000u)) ++differ;
    return differ;
}

Picture Crop(const Picture& p, int x, int y, int width, int height) {
    Picture c;
    // A part reaching outside the picture, or an empty size, gives an empty picture rather than a
    // partial one.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > p.width || y + height > p.height)
        return c;
    c.width = width;
    c.height = height;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            c.pixels.push_back(p.At(x + col, y + row));
    return c;
}

long CountLetterboxDifferences(const Picture& shown, const Picture& drawn) {
    if (drawn.Empty() || shown.Empty()) return static_cast<long>(shown.pixels.size()) + 1;
    // The largest whole scale at which drawn fits both ways: 640 by 480 in 1280 by 1024 gives
    // min(2, 2) = 2, so left = (1280 - 1280) / 2 = 0 and top = (1024 - 960) / 2 = 32, the bars of
    // 32 lines above and below.
    const int scale = std::min(shown.width / drawn.width, shown.height / drawn.height);
    // A drawn picture larger than shown counts every pixel of shown as different.
    if (scale < 1) return static_cast<long>(shown.pixels.size());
    const int left = (shown.width - drawn.width * scale) / 2;
    const int top = (shown.height - drawn.height * scale) / 2;
    long differ = 0;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            const int dx = x - left, dy = y - top;
            const bool inside =
                dx >= 0 && dy >= 0 && dx < drawn.width * scale && dy < drawn.height * scale;
            // Inside the blocks each pixel must equal the drawn pixel its block stands for; in the
            // bars, black.
            const uint32_t want = inside ? drawn.At(dx / scale, dy / scale) : 0xFF000000u;
            if ((shown.At(x, y) | 0xFF000000u) != (want | 0xFF000000u)) ++differ;
        }
    return differ;
}

Picture Unletterbox(const Picture& shown, int width, int height) {
    Picture p;
    if (shown.Empty() || width <= 0 || height <= 0) return p;
    // Same scale and centring as CountLetterboxDifferences; at scale 2 pixel (x, y) is read at
    // (left + 2x + 1, top + 2y + 1), the middle of its 2 by 2 block.
    const int scale = std::min(shown.width / width, shown.height / height);
    if (scale < 1) return p;
    const int left = (shown.width - width * scale) / 2;
    const int top = (shown.height - height * scale) / 2;
    p.width = width;
    p.height = height;
    p.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.pixels.push_back(shown.At(left + x * scale + scale / 2, top + y * scale + scale / 2));
    return p;
}

void DesktopTest::SetUp() {
    std::string missing;
    ASSERT_TRUE(DesktopSession::ToolsInstalled(&missing))
        << missing << " is not installed: scripts/bootstrap.sh installs what the desktop tests use";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterised tests have slashes in their names, as in WindowManager/FullScreenTest;
    // replacing them keeps one folder per test directly under desktop/.
    for (char& c : name)
        if (c == '/') c = '_';
    scratch = (fs::path(VELL_TEST_OUT_DIR) / "desktop" / name).string();
    std::error_code ec;
    // A folder left by an earlier failed run is emptied first; the error code lets a missing
    // folder pass.
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch);
}

void DesktopTest::TearDown() {
    // The player, made from the session, goes before the desktop it acts on stops.
    player.reset();
    session.Stop();
    // A passing test leaves nothing behind; a failing one keeps its folder.
    if (!HasFailure()) {
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }
}

void DesktopTest::StartDesktop(const SessionOptions& options) {
    std::string why;
    ASSERT_TRUE(session.Start(scratch, options, &why)) << why;
    // A failed start returns at the ASSERT above, so player stays unset.
    player = std::make_unique<Player>(session);
}

std::string DesktopTest::InstallProgram(const std::string& program, const std::string& name,
                                        const FolderContents& contents) {
    const fs::path build(BuildDir()), folder = fs::path(scratch) / name;
    fs::create_directories(folder);
    // A hard link is the program itself under a second name: /proc/self/exe,
    // and so the program's folder, is the link's.
    auto place = [&](const std::string& file) {
        std::error_code ec;
        fs::create_hard_link(build / file, folder / file, ec);
        // When linking fails the file is copied instead, for instance when the build and scratch
        // folders are on different file systems.
        if (ec) fs::copy_file(build / file, folder / file, fs::copy_options::overwrite_existing);
    };
    place(program);
    if (contents.crashWindow && fs::exists(build / "spattix-crash")) place("spattix-crash");
    // Data folders and music libraries are symbolic links into the build, made only for those that
    // exist there.
    if (contents.data)
        for (const char* dir : {"properties", "images", "fonts"})
            if (fs::exists(build / dir)) fs::create_directory_symlink(build / dir, folder / dir);
    if (contents.musicLibrary)
        for (const char* lib : {"libbass.so", "libfmod.so"})
            if (fs::exists(build / lib)) fs::create_symlink(build / lib, folder / lib);
    return (folder / program).string();
}

Environment DesktopTest::ProgramEnvironment() {
    const std::string home = scratch + "/home";
    const std::string runtime = scratch + "/run";
    for (const std::string& dir : {home + "/.config", home + "/.local/state",
                                   home + "/.local/share", home + "/.cache", runtime})
        fs::create_directories(dir);
    // The XDG base directory rules want the runtime folder private to its user; create_directories
    // leaves it with the umask's mode.
    chmod(runtime.c_str(), 0700);
    Environment env = Environment::Basic();
    env.Set("HOME", home)
        .Set("XDG_CONFIG_HOME", home + "/.config")
        .Set("XDG_STATE_HOME", home + "/.local/state")
        .Set("XDG_DATA_HOME", home + "/.local/share")
        .Set("XDG_CACHE_HOME", home + "/.cache")
        .Set("XDG_RUNTIME_DIR", runtime)
        // No sound card is touched: the shared machine's is not the test's.
        .Set("SDL_AUDIODRIVER", "dummy");
    // Before StartDesktop the display is empty and DISPLAY is not set here.
    if (!session.Display().empty()) env.Set("DISPLAY", session.Display());
    return env;
}

std::unique_ptr<Process> DesktopTest::Launch(const std::string& program,
                                             const std::vector<std::string>& args) {
    return Launch(program, args, ProgramEnvironment());
}

std::unique_ptr<Process> DesktopTest::Launch(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const Environment& env) {
    std::string why;
    auto p = Process::Start(program, args, env, scratch, &why);
    // A failed start is a test failure but not fatal; the caller gets null and must check it.
    EXPECT_NE(p, nullptr) << why;
    return p;
}

std::optional<WindowInfo> DesktopTest::WaitForWindow(Process& program, const std::string& name) {
    std::optional<WindowInfo> window;
    bool found = WaitUntil([&] {
        window = session.X().FindWindow(program.Pid(), name);
        // Waiting ends early when the program exits, and the expectation below then fails with its
        // status.
        return window.has_value() || program.HasExited();
    });
    EXPECT_TRUE(found && window) << program.label << " showed no window"
                                 << (name.empty() ? "" : " titled \"" + name + "\"") << " ("
                                 << program.Status().Describe() << ")";
    return window;
}

std::optional<WindowInfo> DesktopTest::WaitForBox(const std::string& title) {
    std::optional<WindowInfo> box;
    bool found = WaitUntil([&] {
        for (const WindowInfo& w : session.X().ClientWindows())
            if (w.viewable && w.name == title) box = w;
        return box.has_value();
    });
    EXPECT_TRUE(found) << "no box titled \"" << title << "\" showed up";
    return box;
}

std::string DesktopTest::Keep(const Picture& picture, const std::string& name) {
    std::string path = scratch + "/" + name + ".png";
    // The path is returned for the failure message whether or not the save worked.
    SavePicture(picture, path);
    return path;
}

} // namespace Desktop
