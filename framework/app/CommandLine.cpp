// The command line: demo recording and playback, screensaver mode, the
// crash-reporter test, and what a terminal user asks (--help, --version, -verbose).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "framework/app/VellAppBase.h"
#include "framework/crash/CrashReporter.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/util/Path.h"

namespace Vell {

void VellAppBase::ReadCommandLine() {
    std::string line = platform->GetCommandLine();
    // The first word is always taken for the program's path: a line that
    // starts with a parameter would lose it without a word (a lone "-play"
    // would never play), so it is refused instead.
    if (!line.empty() && line[0] == '-') {
        ShowFatalError("Invalid Command Line: \"" + line +
                       "\" starts with a parameter; the program's name must come first (\"game " +
                       line + "\")");
        ExitApp(1);
    }
    // Skip the program path; a quoted path may hold spaces and doubled quotes.
    size_t pos = 0;
    if (!line.empty() && line[0] == '"') {
        pos = line.size();
        for (size_t i = 1; i < line.size(); ++i) {
            if (line[i] != '"') continue;
            if (i + 1 < line.size() && line[i + 1] == '"') {
                ++i;
                continue;
            }
            pos = i + 1;
            break;
        }
    }
    size_t space = line.find(' ', pos);
    if (space != std::string::npos) ParseCommandLine(line.substr(space + 1));
    commandLineRead = true;
    // A demo named on the command line belongs to the folder the program was
    // started from, where the numbered ones were just counted: Init makes the
    // program's folder current next, and a relative name would then be read
    // and written there instead.
    if ((recordingDemo || playingDemo) && !demoFileName.empty()) {
        std::error_code ec;
        std::filesystem::path name(NormalizePath(demoFileName));
        if (name.is_relative()) {
            std::filesystem::path full = std::filesystem::absolute(name, ec);
            if (!ec) demoFileName = full.lexically_normal().string();
        }
    }
}

void VellAppBase::ParseCommandLine(const std::string& text) {
    std::string name, value;
    bool inQuotes = false, afterEquals = false;
    // A closing quote ends its parameter; the space that normally follows it
    // must not end another, empty one.
    bool justClosed = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool end = false;
        bool closedHere = false;
        if (c == '"' && inQuotes && i + 1 < text.size() && text[i + 1] == '"') {
            // A doubled quote inside quotes is one quote of the argument.
            (afterEquals ? value : name) += c;
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            if (!inQuotes) end = closedHere = true;
        } else if (c == ' ' && !inQuotes) {
            end = !justClosed;
        } else if (c == '=') {
            afterEquals = true;
        } else {
            (afterEquals ? value : name) += c;
        }
        justClosed = closedHere;
        bool skippedSpace = c == ' ' && !inQuotes && !end;
        if (end || (i + 1 == text.size() && !skippedSpace)) {
            std::string n, v;
            n.swap(name);
            v.swap(value);
            afterEquals = false;
            HandleCommandLineParam(n, v);
        }
    }
}

std::vector<int> VellAppBase::FindNumberedDemoFiles() const {
    std::vector<int> numbers;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        std::string file = entry.path().filename().string();
        if (file.size() <= demoFilePrefix.size() + 4 ||
            file.compare(0, demoFilePrefix.size(), demoFilePrefix) != 0 ||
            file.compare(file.size() - 4, 4, ".dmo") != 0)
            continue;
        std::string digits =
            file.substr(demoFilePrefix.size(), file.size() - demoFilePrefix.size() - 4);
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char d) { return d >= '0' && d <= '9'; }))
            continue;
        numbers.push_back(std::atoi(digits.c_str()));
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

void VellAppBase::HandleCommandLineParam(const std::string& name, const std::string& value) {
    if (name == "-play") {
        playingDemo = true;
        recordingDemo = false;
    } else if (name == "-record") {
        recordingDemo = true;
        playingDemo = false;
    } else if (name == "-demofile") {
        demoFileName = value;
    } else if (name == "-recnum") {
        int keep = std::atoi(value.c_str());
        if (keep <= 0) keep = 5;
        std::vector<int> numbers = FindNumberedDemoFiles();
        if (static_cast<int>(numbers.size()) >= keep) {
            std::error_code ec;
            std::filesystem::remove(demoFilePrefix + std::to_string(numbers.front()) + ".dmo", ec);
        }
        int largest = numbers.empty() ? 0 : numbers.back();
        demoFileName = demoFilePrefix + std::to_string(largest + 1) + ".dmo";
        recordingDemo = true;
        playingDemo = false;
    } else if (name == "-playnum") {
        int age = std::atoi(value.c_str());
        std::vector<int> numbers = FindNumberedDemoFiles();
        int largest = numbers.empty() ? 0 : numbers.back();
        demoFileName = demoFilePrefix + std::to_string(largest - std::max(age - 1, 0)) + ".dmo";
        playingDemo = true;
        recordingDemo = false;
    } else if (name == "-colordepth") {
        // 16 or 32 bits for the display; anything else takes the desktop's.
        int depth = std::atoi(value.c_str());
        colorDepth = depth == 16 || depth == 32 ? depth : 0;
    } else if (name == "-screensaver") {
        screensaverMode = true;
    } else if (name == "-crash") {
        // An unhandled fault, an access violation: the crash reporter's signal
        // handler takes over (a raised signal would read as one sent by kill).
        CrashReporter::CrashNow();
    } else if (name == "-verbose" || name == "--verbose") {
        SetDeveloperOutput(true);
    } else if (name == "--help" || name == "-h") {
        // Answers for a terminal: nothing else is started, no lock is taken.
        std::fputs(CommandLineUsage().c_str(), stdout);
        ExitApp(0);
    } else if (name == "--version" || name == "-v") {
        std::printf("%s%s%s\n", productName.c_str(), productVersion.empty() ? "" : " ",
                    productVersion.c_str());
        ExitApp(0);
    } else {
        // A mistyped start is a usage error, as a command line tool reports it.
        ShowFatalError("Invalid Command Line Param: " + name);
        ExitApp(2);
    }
}

std::string VellAppBase::CommandLineUsage() {
    // The program's name as it was started.
    std::string program = platform->GetCommandLine();
    if (!program.empty() && program[0] == '"') {
        size_t close = program.find('"', 1);
        program = program.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    } else {
        program = program.substr(0, program.find(' '));
    }
    program = program.substr(program.find_last_of('/') + 1);
    if (program.empty()) program = productName;
    std::string text = "Usage: " + program + " [PARAMETER]...\n";
    text += "Starts " + productName + (productVersion.empty() ? "" : " " + productVersion) +
            ". A value follows its parameter after an equals sign.\n\n";
    text += "  -h, --help          show this text and end\n"
            "  -v, --version       show the name and version and end\n"
            "  -verbose            statistics and developer notes on standard error\n"
            "                      (also VELL_VERBOSE=1 in the environment)\n"
            "  -record             record the game into the demo file\n"
            "  -play               play the demo file back\n"
            "  -demofile=FILE      the demo file (default: " +
            demoFilePrefix +
            ".dmo)\n"
            "  -recnum=N           record into numbered demo files, keeping the newest N\n"
            "  -playnum=N          play the N-th newest numbered demo file back\n"
            "  -colordepth=16|32   draw in 16-bit or 32-bit colour\n"
            "  -screensaver        run as a screensaver\n"
            "  -crash              test the crash reporter\n";
    return text;
}

} // namespace Vell
