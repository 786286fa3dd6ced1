// The Debian package as a player meets it: made by CPack from the build, its
// dependencies those of the libraries the programs link, installed on this
// machine with apt, started from the installed path on a desktop of the
// test's own and played to the menu, then purged. The game never writes into
// its installation, and the purge leaves nothing of it behind.
//
// Installing changes the machine, so the test runs only as root (as CI does)
// and skips otherwise. It holds a lock for its whole run, so two runs never
// install or remove under each other, and it removes the package on every way
// out, a failed check included.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "GameDesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPackage = "spattix";
constexpr const char* kAptGet = "/usr/bin/apt-get";
constexpr const char* kDpkg = "/usr/bin/dpkg";
constexpr const char* kDpkgQuery = "/usr/bin/dpkg-query";
// Another apt or dpkg run on the machine may hold its lock for a while: apt
// waits for it that long, and the test for apt a little longer.
constexpr const char* kDpkgLockWait = "DPkg::Lock::Timeout=300";
constexpr std::chrono::minutes kPackageDeadline{6};

struct Ran {
    ExitStatus status;
    std::string out, err;
    bool Ok() const { return status == ExitStatus{true, 0, 0}; }
    std::string Describe() const { return status.Describe() + "\n" + out + err; }
};

// What apt, dpkg and the maintainer scripts need: the system folders on the
// path, and no questions asked.
Environment SystemEnvironment() {
    Environment env = Environment::Basic();
    env.Set("PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin")
        .Set("DEBIAN_FRONTEND", "noninteractive");
    return env;
}

Ran RunTool(const std::string& program, const std::vector<std::string>& args,
            std::chrono::milliseconds deadline = kDeadline) {
    Ran ran;
    std::string why;
    auto p = Process::Start(program, args, SystemEnvironment(), {}, &why);
    if (!p) {
        ran.err = why;
        return ran;
    }
    if (!p->WaitForExit(deadline)) p->KillGroup();
    ran.status = p->Status();
    ran.out = p->Out();
    ran.err = p->Err();
    return ran;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The package is on the machine in any state (installed, or its
// configuration files kept by a removal that was no purge).
bool PackagePresent() {
    Ran q = RunTool(kDpkgQuery, {"-W", "-f=${Status}", kPackage});
    return q.Ok() && !q.out.empty() && q.out.find("not-installed") == std::string::npos;
}

Ran Purge() {
    return RunTool(kAptGet, {"purge", "-y", "-o", kDpkgLockWait, kPackage}, kPackageDeadline);
}

// Held for the whole test: one install, play and purge at a time.
class MachineLock {
  public:
    bool Take(const std::string& path) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        return fd >= 0 &&
               WaitUntil([&] { return flock(fd, LOCK_EX | LOCK_NB) == 0; }, kPackageDeadline);
    }
    ~MachineLock() {
        if (fd >= 0) close(fd);
    }

  private:
    int fd = -1;
};

// Takes the package off the machine when the test ends before its own purge.
struct RemovalOnExit {
    bool armed = false;
    ~RemovalOnExit() {
        if (!armed) return;
        Purge();
        if (PackagePresent()) RunTool(kDpkg, {"--purge", kPackage}, kPackageDeadline);
        if (PackagePresent())
            ADD_FAILURE() << "the package is still on the machine: apt-get purge " << kPackage;
    }
};

// The paths a .deb holds ("/usr/bin/spattix"); folders end with '/'.
std::vector<std::string> PackageContents(const std::string& deb) {
    std::vector<std::string> paths;
    Ran list = RunTool("/usr/bin/dpkg-deb", {"--contents", deb});
    EXPECT_TRUE(list.Ok()) << list.Describe();
    for (const std::string& line : Lines(list.out)) {
        // drwxr-xr-x root/root 0 2026-01-01 00:00 ./usr/bin/
        std::istringstream in(line);
        std::string field, path;
        for (int i = 0; i < 5; ++i)
            in >> field;
        std::getline(in >> std::ws, path);
        path = path.substr(0, path.find(" -> "));
        if (path.size() > 1 && path[0] == '.') paths.push_back(path.substr(1));
    }
    return paths;
}

// The package names a Depends field allows ("a (>= 1), b | c" holds a, b and c).
std::set<std::string> DependedOn(const std::string& field) {
    std::set<std::string> names;
    std::string name;
    bool inName = true;
    for (char c : field + ",") {
        if (c == ',' || c == '|') {
            if (!name.empty()) names.insert(name);
            name.clear();
            inName = true;
        } else if (std::isspace(static_cast<unsigned char>(c)) || c == '(' || c == ':') {
            if (!name.empty()) inName = false;
        } else if (inName) {
            name += c;
        }
    }
    return names;
}

// The shared libraries a program or library names itself (not the ones those bring).
std::vector<std::string> NeededLibraries(const std::string& elf) {
    std::vector<std::string> needed;
    Ran dump = RunTool("/usr/bin/objdump", {"-p", elf});
    EXPECT_TRUE(dump.Ok()) << dump.Describe();
    for (const std::string& line : Lines(dump.out)) {
        std::istringstream in(line);
        std::string tag, name;
        if (in >> tag >> name && tag == "NEEDED") needed.push_back(name);
    }
    return needed;
}

// Where the loader finds each library for the file: name -> path.
std::map<std::string, std::string> ResolvedLibraries(const std::string& elf) {
    std::map<std::string, std::string> paths;
    Ran ldd = RunTool("/usr/bin/ldd", {elf});
    EXPECT_TRUE(ldd.Ok()) << ldd.Describe();
    for (const std::string& line : Lines(ldd.out)) {
        std::istringstream in(line);
        // "libSDL2-2.0.so.0 => /lib/.../libSDL2-2.0.so.0 (0x...)", or the
        // loader by its path alone: "/lib64/ld-linux-x86-64.so.2 (0x...)".
        std::string name, arrow, path;
        if (!(in >> name >> arrow)) continue;
        if (arrow == "=>" && in >> path && path[0] == '/')
            paths[name] = path;
        else if (name[0] == '/')
            paths[fs::path(name).filename().string()] = name;
    }
    return paths;
}

// The package that owns a file; the folders merged into /usr are tried both ways.
std::string OwnerOf(const std::string& path) {
    std::vector<std::string> tries{path};
    std::error_code ec;
    const std::string real = fs::canonical(path, ec).string();
    if (!ec) tries.push_back(real);
    for (const std::string& p : std::vector<std::string>(tries))
        tries.push_back(p.rfind("/usr/", 0) == 0 ? p.substr(4) : "/usr" + p);
    for (const std::string& p : tries) {
        Ran owner = RunTool(kDpkgQuery, {"--search", p});
        if (owner.Ok()) return owner.out.substr(0, owner.out.find_first_of(":,"));
    }
    return {};
}

// What would show a write: every entry under the roots (the roots
// themselves included) with its kind, size and change times. A folder's
// times change when an entry comes and goes, a passing temporary file too.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const std::vector<std::string>& roots) {
    Snapshot shot;
    auto add = [&](const std::string& path) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return;
        std::ostringstream s;
        s << std::oct << st.st_mode << std::dec << " size " << st.st_size << " modified "
          << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec << " changed " << st.st_ctim.tv_sec
          << "." << st.st_ctim.tv_nsec;
        shot[path] = s.str();
    };
    for (const std::string& root : roots) {
        add(root);
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(root, ec))) continue;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            add(it->path().string());
    }
    return shot;
}

std::string Differences(const Snapshot& before, const Snapshot& after) {
    std::string text;
    for (const auto& [path, was] : before) {
        auto now = after.find(path);
        if (now == after.end())
            text += "  removed " + path + "\n";
        else if (now->second != was)
            text += "  changed " + path + " (" + was + " -> " + now->second + ")\n";
    }
    for (const auto& [path, is] : after)
        if (!before.count(path)) text += "  added " + path + "\n";
    return text;
}

class PackageTest : public GameDesktopTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "the package test installs a package on this machine and removes "
                            "it: it runs as root only (as CI runs it)";
        for (const char* tool : {kAptGet, kDpkg, kDpkgQuery})
            if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is missing: not a Debian system";
        GameDesktopTest::SetUp();
    }
};

TEST_F(PackageTest, InstallsPlaysToTheMenuAndPurgesWithoutATrace) {
    MachineLock lock;
    ASSERT_TRUE(lock.Take(VELL_APT_LOCK)) << "could not take " << VELL_APT_LOCK;
    ASSERT_FALSE(PackagePresent())
        << kPackage << " is already on this machine: the test will not replace or remove a copy "
        << "it did not install (apt-get purge " << kPackage << " takes it away)";

    // The player's package alone (the SDK's needs a full build).
    const std::string out = scratch + "/package";
    Ran cpack = RunTool(CPACK_COMMAND,
                        {"--config", BuildDir() + "/CPackConfig.cmake", "-G", "DEB", "-D",
                         "CPACK_COMPONENTS_ALL=game", "-B", out},
                        kPackageDeadline);
    ASSERT_TRUE(cpack.Ok()) << cpack.Describe();
    std::string deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb" &&
            entry.path().filename().string().rfind(std::string(kPackage) + "_", 0) == 0)
            deb = entry.path().string();
    ASSERT_FALSE(deb.empty()) << "cpack made no " << kPackage << " package:\n" << cpack.out;

    Ran depends = RunTool("/usr/bin/dpkg-deb", {"--field", deb, "Depends"});
    ASSERT_TRUE(depends.Ok()) << depends.Describe();
    const std::set<std::string> dependencies = DependedOn(depends.out);

    // What of the package the machine has before: folders shared with other
    // packages (/usr/bin/), never one of its files.
    const std::vector<std::string> contents = PackageContents(deb);
    ASSERT_FALSE(contents.empty());
    std::set<std::string> existedBefore;
    std::vector<std::string> ownFolders, files;
    for (const std::string& path : contents) {
        std::error_code ec;
        const bool folder = path.back() == '/';
        if (fs::exists(fs::symlink_status(path, ec))) {
            ASSERT_TRUE(folder) << path << " is on the machine before the package is installed";
            existedBefore.insert(path);
        } else if (!folder) {
            files.push_back(path);
        } else if (ownFolders.empty() || path.rfind(ownFolders.back(), 0) != 0) {
            ownFolders.push_back(path); // not inside one it brings already
        }
    }

    RemovalOnExit removal;
    removal.armed = true;
    // The libraries it needs are the ones the build used, on the machine
    // already: apt installs the package alone and fetches nothing (a test
    // never reaches out for more), and the purge leaves the machine as it was.
    Ran plan = RunTool(kAptGet, {"install", "--simulate", deb}, kPackageDeadline);
    ASSERT_TRUE(plan.Ok()) << plan.Describe();
    std::vector<std::string> installs;
    for (const std::string& line : Lines(plan.out))
        if (line.rfind("Inst ", 0) == 0) installs.push_back(line.substr(5, line.find(' ', 5) - 5));
    ASSERT_EQ(installs, std::vector<std::string>{kPackage})
        << "apt would install more than the package (scripts/bootstrap.sh installs what the "
           "build links):\n"
        << plan.out;
    Ran install = RunTool(kAptGet, {"install", "-y", "-o", kDpkgLockWait, deb}, kPackageDeadline);
    ASSERT_TRUE(install.Ok()) << install.Describe();
    ASSERT_TRUE(PackagePresent());
    for (const std::string& path : contents)
        EXPECT_TRUE(fs::exists(path)) << path << " was not installed";

    // Every library a program of the package links comes from a package it
    // depends on, so apt brings them all to a machine that lacks them.
    for (const std::string& file : files) {
        if (file.find("/bin/") == std::string::npos && fs::path(file).extension() != ".so")
            continue;
        const auto resolved = ResolvedLibraries(file);
        for (const std::string& lib : NeededLibraries(file)) {
            auto where = resolved.find(lib);
            ASSERT_TRUE(where != resolved.end()) << file << " needs " << lib << ", not found";
            const std::string owner = OwnerOf(where->second);
            EXPECT_FALSE(owner.empty()) << where->second << " belongs to no package";
            EXPECT_TRUE(dependencies.count(owner)) << file << " links " << lib << " of " << owner
                                                   << ", not in Depends: " << depends.out;
        }
    }

    // The installation as the package left it: its files and the folders it brought.
    std::vector<std::string> installation(files);
    installation.insert(installation.end(), ownFolders.begin(), ownFolders.end());
    const Snapshot installed = Take(installation);

    std::string game;
    for (const std::string& path : files)
        if (fs::path(path).filename() == kPackage && path.find("/bin/") != std::string::npos)
            game = path;
    ASSERT_EQ(game, "/usr/bin/spattix") << "the desktop entry starts the game by its name";
    {
        StartDesktop();
        program = game;
        RunningGame run = StartGame();
        ASSERT_NE(run.window.id, 0u);
        const Spattix::Spot link = WaitForTitle(run);
        ASSERT_TRUE(link.Found());
        ASSERT_TRUE(player->Click(run.window.id, link.x, link.y));
        ASSERT_TRUE(WaitForMenu(run));
        // The developer keys' screenshot lands in the player's own folder.
        run.folder = scratch + "/home/.local/state/FernwoodWorks/Spattix";
        const Picture shot = Screenshot(run);
        EXPECT_TRUE(Spattix::MenuShown(shot)) << Keep(shot, "screenshot");
        ASSERT_TRUE(Close(run));
        EXPECT_FALSE(fs::is_empty(scratch + "/home/.config/FernwoodWorks/Spattix"))
            << "no settings were kept in the player's folder";
    }
    EXPECT_EQ(Differences(installed, Take(installation)), "")
        << "the game wrote into its installation";

    Ran purge = Purge();
    ASSERT_TRUE(purge.Ok()) << purge.Describe();
    removal.armed = false;
    EXPECT_FALSE(PackagePresent()) << "apt-get purge left the package known to dpkg";
    std::string left;
    for (const std::string& path : contents) {
        std::error_code ec;
        if (!existedBefore.count(path) && fs::exists(fs::symlink_status(path, ec)))
            left += "  " + path + "\n";
    }
    EXPECT_EQ(left, "") << "left behind by the purge";
}

} // namespace
} // namespace Desktop
