#pragma once
// Single-instance rule on POSIX: an exclusive flock on a file in
// $XDG_RUNTIME_DIR (or the temporary folder, per user) named after the
// product, and a fifo beside it through which a later instance rings the
// first one. A runtime folder that cannot be written falls back to the
// temporary folder, so two instances never share one settings file.
// Limits: per user and per machine only; a holder killed hard leaves the files
// behind, but the kernel drops its lock, so the next start still works.
#include <string>

namespace Vell {

class InstanceLock {
  public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // True when this process now holds the lock (or the lock cannot be taken
    // for a reason other than another holder: a broken runtime folder must not
    // stop the game). False only when another process holds it.
    bool Acquire(const std::string& productName);
    // Rings the holder's doorbell; harmless when nobody listens.
    static void Notify(const std::string& productName);
    // True once per ring received since the last call (holder only).
    bool PollNotify();

    // "$XDG_RUNTIME_DIR/<name>" or FallbackBasePath, name reduced to [A-Za-z0-9_-].
    static std::string BasePath(const std::string& productName);
    // "${TMPDIR:-/tmp}/<name>-<uid>".
    static std::string FallbackBasePath(const std::string& productName);

  private:
    int lockFd = -1;
    int fifoFd = -1;
    std::string fifoPath;
};

} // namespace Vell
