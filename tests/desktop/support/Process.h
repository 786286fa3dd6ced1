#pragma once
// A program started by a desktop test: its own process group, an environment
// given in full (nothing leaks in from the test's own), standard output and
// standard error captured separately, and waits for a line or for the exit.
// The destructor kills the whole group and reaps the program, so nothing a
// test started outlives it, also when an assertion ended the test early.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Wait.h"

namespace Desktop {

// NAME=VALUE pairs handed to a program as its whole environment.
class Environment {
  public:
    // The variables a program needs on any machine (PATH, a UTF-8 locale) and
    // the sanitizers' settings of the test itself, so a sanitized build's
    // programs run under the same rules as its tests.
    static Environment Basic();

    Environment& Set(const std::string& name, const std::string& value) {
        vars[name] = value;
        return *this;
    }
    Environment& Unset(const std::string& name) {
        vars.erase(name);
        return *this;
    }
    bool Has(const std::string& name) const { return vars.count(name) != 0; }
    std::string Get(const std::string& name) const;
    std::vector<std::string> Entries() const;

  private:
    std::map<std::string, std::string> vars;
};

// How a program ended.
struct ExitStatus {
    bool exited = false; // ended by exit(): code is valid
    int code = -1;
    int signal = 0; // ended by this signal
    // "exit status 0", "killed by signal 11 (Segmentation fault)" or "still running".
    std::string Describe() const;
    bool operator==(const ExitStatus&) const = default;
};

enum class Stream { Out, Err };

class Process {
  public:
    // Starts `path` with the arguments (not counting argv[0], which is the
    // path) in folder `cwd` (empty: the test's own). Null, with the reason in
    // *why, when it cannot be started.
    static std::unique_ptr<Process> Start(const std::string& path,
                                          const std::vector<std::string>& args,
                                          const Environment& env, const std::string& cwd,
                                          std::string* why);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid; }
    // What the program wrote so far.
    std::string Out() const;
    std::string Err() const;

    // Until `text` has appeared in the stream (true), or the program has ended
    // and its output is complete without it, or the deadline passed (false).
    bool WaitForOutput(const std::string& text, Stream stream = Stream::Err,
                       std::chrono::milliseconds deadline = kDeadline);
    // Until the program has ended and all its output is read (true) or the deadline (false).
    bool WaitForExit(std::chrono::milliseconds deadline = kDeadline);
    bool HasExited() const;
    // How it ended; "still running" before.
    ExitStatus Status() const;

    // A signal to the program itself (not to its group).
    void Signal(int sig);
    // Kills the whole group at once and waits for the program; Status() then
    // tells how it ended.
    void KillGroup();

    // Shown with its output when a test fails while it ran.
    std::string label;

  private:
    Process() = default;
    void ReadOutput();
    void AwaitExit();

    pid_t pid = -1;
    int outFd = -1, errFd = -1, stopFd[2] = {-1, -1};
    int exitFd[2] = {-1, -1}; // rings when the program has ended: the pipes are drained then
    bool reaped = false;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::string out, err;
    // outputDone: both pipes closed; drained: all the ended program wrote has been read.
    bool outputDone = false, ended = false, drained = false;
    ExitStatus status;
    std::thread reader, waiter;
};

} // namespace Desktop
