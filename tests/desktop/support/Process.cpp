// Programs started by desktop tests. The program leads a process group of its
// own, so one kill reaches everything it started (the crash window, a second
// instance). A waiter thread notices the end without reaping it (waitid with
// WNOWAIT): the zombie keeps the group's number from being reused until the
// destructor has killed what is left of the group and reaped the program.
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace Desktop {

Environment Environment::Basic() {
    Environment env;
    env.Set("PATH", "/usr/local/bin:/usr/bin:/bin");
    env.Set("LANG", "C.UTF-8");
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name)) env.Set(name, value);
    // Under the sanitizers the programs are checked for memory errors, not
    // for leaks: on a real desktop SDL loads the system's display, GL and
    // D-Bus libraries at run time and unloads them before the leak check,
    // so their blocks cannot be told from ours or suppressed by name. Our
    // own code's leaks are checked by the tests on the null platform.
    const char* lsan = std::getenv("LSAN_OPTIONS");
#if defined(__SANITIZE_ADDRESS__)
    // SDL shows a message box from a forked child. The sanitizer's allocator
    // is not fork-safe: a child forked while another thread allocates waits
    // on its lock for ever, and the box never comes. Mesa's shader-cache
    // threads allocate while a program starts; without the cache they rest.
    env.Set("MESA_SHADER_CACHE_DISABLE", "true");
    env.Set("LSAN_OPTIONS",
            std::string(lsan ? lsan : "") + (lsan && *lsan ? ":" : "") + "detect_leaks=0");
#else
    if (lsan) env.Set("LSAN_OPTIONS", lsan);
#endif
    return env;
}

std::string Environment::Get(const std::string& name) const {
    auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
}

std::vector<std::string> Environment::Entries() const {
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars)
        entries.push_back(name + "=" + value);
    return entries;
}

std::string ExitStatus::Describe() const {
    if (exited) return "exit status " + std::to_string(code);
    if (signal != 0)
        return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "still running";
}

std::unique_ptr<Process> Process::Start(const std::string& path,
                                        const std::vector<std::string>& args,
                                        const Environment& env, const std::string& cwd,
                                        std::string* why) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        *why = "pipe: " + std::string(std::strerror(errno));
        return nullptr;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        *why = "pipe: " + std::string(std::strerror(errno));
        close(outPipe[0]);
        close(outPipe[1]);
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    // A group of its own, default signal handling and nothing blocked: the
    // test's threads may block signals the program relies on.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = env.Entries();
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t child = -1;
    int rc = posix_spawn(&child, path.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        *why = path + ": " + std::strerror(rc);
        return nullptr;
    }

    std::unique_ptr<Process> p(new Process());
    p->label = path.substr(path.find_last_of('/') + 1);
    p->pid = child;
    p->outFd = outPipe[0];
    p->errFd = errPipe[0];
    if (pipe2(p->stopFd, O_CLOEXEC) != 0) p->stopFd[0] = p->stopFd[1] = -1;
    if (pipe2(p->exitFd, O_CLOEXEC) != 0) p->exitFd[0] = p->exitFd[1] = -1;
    p->reader = std::thread([raw = p.get()] { raw->ReadOutput(); });
    p->waiter = std::thread([raw = p.get()] { raw->AwaitExit(); });
    return p;
}

void Process::ReadOutput() {
    bool outOpen = true, errOpen = true, exitHeard = false;
    // Reads what is there now; `drain` only what is waiting, without blocking.
    auto readReady = [&](bool drain) {
        for (;;) {
            pollfd fds[4] = {{outOpen ? outFd : -1, POLLIN, 0},
                             {errOpen ? errFd : -1, POLLIN, 0},
                             {drain ? -1 : stopFd[0], POLLIN, 0},
                             {drain || exitHeard ? -1 : exitFd[0], POLLIN, 0}};
            const int ready = poll(fds, 4, drain ? 0 : -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false; // drained (or poll failed)
            if (fds[2].revents) return true;
            if (fds[3].revents) {
                exitHeard = true;
                return false;
            }
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents) continue;
                char buf[4096];
                ssize_t n = read(fds[i].fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                std::lock_guard<std::mutex> guard(lock);
                if (n <= 0) {
                    (i == 0 ? outOpen : errOpen) = false;
                } else {
                    (i == 0 ? out : err).append(buf, static_cast<size_t>(n));
                }
                changed.notify_all();
            }
            if (!outOpen && !errOpen) return false;
            if (!drain) return false;
        }
    };
    while (outOpen || errOpen) {
        if (readReady(false)) break; // stopped
        if (exitHeard && !drained) {
            // The program has ended, so everything it wrote is in the pipes
            // now: once read, its output is complete, even when a child it
            // left behind holds the pipes open.
            readReady(true);
            std::lock_guard<std::mutex> guard(lock);
            drained = true;
            changed.notify_all();
        }
    }
    std::lock_guard<std::mutex> guard(lock);
    outputDone = true;
    drained = true;
    changed.notify_all();
}

void Process::AwaitExit() {
    siginfo_t info{};
    int rc;
    do {
        rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    std::lock_guard<std::mutex> guard(lock);
    if (rc == 0) {
        if (info.si_code == CLD_EXITED) {
            status.exited = true;
            status.code = info.si_status;
        } else {
            status.signal = info.si_status;
        }
    }
    ended = true;
    char bell = 1;
    if (exitFd[1] < 0 || write(exitFd[1], &bell, 1) != 1) drained = true; // nobody to drain them

    changed.notify_all();
}

std::string Process::Out() const {
    std::lock_guard<std::mutex> guard(lock);
    return out;
}

std::string Process::Err() const {
    std::lock_guard<std::mutex> guard(lock);
    return err;
}

bool Process::WaitForOutput(const std::string& text, Stream stream,
                            std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> guard(lock);
    const std::string& buffer = stream == Stream::Out ? out : err;
    return changed.wait_for(guard, deadline, [&] {
        return buffer.find(text) != std::string::npos || (ended && drained);
    }) && buffer.find(text) != std::string::npos;
}

bool Process::WaitForExit(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> guard(lock);
    // A program that left a child holding its output ends all the same: what
    // it wrote itself has been read once the pipes are drained.
    return changed.wait_for(guard, deadline, [&] { return ended && drained; });
}

bool Process::HasExited() const {
    std::lock_guard<std::mutex> guard(lock);
    return ended;
}

ExitStatus Process::Status() const {
    std::lock_guard<std::mutex> guard(lock);
    return status;
}

void Process::Signal(int sig) {
    std::lock_guard<std::mutex> guard(lock);
    if (!ended) kill(pid, sig);
}

void Process::KillGroup() {
    if (pid <= 0) return;
    // The group's number stays reserved until the program is reaped below.
    kill(-pid, SIGKILL);
    if (waiter.joinable()) waiter.join();
    if (!reaped) {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
    }
}

Process::~Process() {
    KillGroup();
    if (stopFd[1] >= 0) {
        // What is left in the pipes is read first unless a stray child keeps them open.
        char bell = 1;
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(5), [&] { return outputDone; })) {
            guard.unlock();
            [[maybe_unused]] ssize_t n = write(stopFd[1], &bell, 1);
        }
    }
    if (reader.joinable()) reader.join();
    if (::testing::Test::HasFailure()) {
        std::string o = Out(), e = Err();
        std::fprintf(stderr, "--- %s (%s) standard output:\n%s--- standard error:\n%s---\n",
                     label.c_str(), Status().Describe().c_str(), o.c_str(), e.c_str());
    }
    for (int fd : {outFd, errFd, stopFd[0], stopFd[1], exitFd[0], exitFd[1]})
        if (fd >= 0) close(fd);
}

} // namespace Desktop
