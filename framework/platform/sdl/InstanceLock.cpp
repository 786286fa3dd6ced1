// POSIX side of the single-instance rule: flock + fifo. Needs no display.
#include "framework/platform/sdl/InstanceLock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace Vell {

namespace {

// The descriptors of every lock this process holds. A child made by fork()
// shares them, and with them the lock: a message box that a toolkit shows
// from a forked child would keep the game's lock after the game was killed,
// and the next start would find it taken. So every forked child lets go of
// them at once (only async-signal-safe calls there: close()).
constexpr int kMaxHeld = 8;
std::atomic<int> heldFds[kMaxHeld] = {-1, -1, -1, -1, -1, -1, -1, -1};

void CloseHeldInChild() {
    for (auto& fd : heldFds) {
        int f = fd.load();
        if (f >= 0) close(f);
    }
}

void Remember(int fd) {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, CloseHeldInChild); });
    for (auto& slot : heldFds) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd)) return;
    }
}

void Forget(int fd) {
    for (auto& slot : heldFds) {
        int f = fd;
        if (slot.compare_exchange_strong(f, -1)) return;
    }
}

std::string SafeName(const std::string& productName) {
    std::string name;
    for (char c : productName) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        name += ok ? c : '_';
    }
    return name.empty() ? "vellapp" : name;
}

} // namespace

std::string InstanceLock::BasePath(const std::string& productName) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/" + SafeName(productName);
    return FallbackBasePath(productName);
}

std::string InstanceLock::FallbackBasePath(const std::string& productName) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    return folder + "/" + SafeName(productName) + "-" +
           std::to_string(static_cast<unsigned long>(getuid()));
}

InstanceLock::~InstanceLock() {
    if (fifoFd >= 0) {
        Forget(fifoFd);
        close(fifoFd);
        unlink(fifoPath.c_str());
    }
    // The lock file stays: unlinking it while held would let a starter that
    // already opened it and a newer one lock two different files.
    if (lockFd >= 0) {
        Forget(lockFd);
        close(lockFd);
    }
}

bool InstanceLock::Acquire(const std::string& productName) {
    if (lockFd >= 0) return true;
    std::string base = BasePath(productName);
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && base != FallbackBasePath(productName)) {
        // A runtime folder that is missing or read-only: every instance of this
        // user falls back alike, so they still meet at one lock.
        base = FallbackBasePath(productName);
        fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0) {
        // Nowhere to keep a lock: the game still starts.
        std::fprintf(stderr, "No single-instance lock: %s.lock: %s\n", base.c_str(),
                     std::strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        return err != EWOULDBLOCK;
    }
    lockFd = fd;
    Remember(lockFd);
    fifoPath = base + ".notify";
    if (mkfifo(fifoPath.c_str(), 0600) != 0 && errno != EEXIST) return true;
    fifoFd = open(fifoPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fifoFd >= 0) Remember(fifoFd);
    return true;
}

void InstanceLock::Notify(const std::string& productName) {
    // The holder listens where it found a lock: the runtime folder or the fallback.
    std::vector<std::string> bases = {BasePath(productName)};
    if (bases[0] != FallbackBasePath(productName)) bases.push_back(FallbackBasePath(productName));
    for (const std::string& base : bases) {
        std::string path = base + ".notify";
        // Non-blocking write end: fails with ENXIO instead of hanging when nobody reads.
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        char bell = 1;
        [[maybe_unused]] ssize_t n = write(fd, &bell, 1);
        close(fd);
        return;
    }
}

bool InstanceLock::PollNotify() {
    if (fifoFd < 0) return false;
    char buf[64];
    bool rang = false;
    ssize_t n;
    while ((n = read(fifoFd, buf, sizeof buf)) > 0)
        rang = true;
    return rang;
}

} // namespace Vell
