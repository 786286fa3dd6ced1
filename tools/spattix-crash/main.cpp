// spattix-crash SUBMISSION-FILE: the crash windows, started by the crash
// reporter of a program that has just faulted. It puts the report on the
// clipboard, shows "Fatal Error!" with the report, and, when a report server
// is configured (VELL_REPORT_SERVER in the crashed program's environment),
// lets the user add a note and send the report with the demo file as a
// multipart POST. Everything here runs in a healthy process of its own.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ClipboardKeeper.h"
#include "CrashWindows.h"
#include "SourceLines.h"
#include "framework/crash/CrashReporter.h"
#include "framework/platform/Platform.h"
#include "framework/util/Path.h"

int main(int argc, char** argv) {
    // A fault in here must not start another crash window, nor write over
    // the report of the program that crashed: its own report goes beside it.
    Vell::CrashReporter& reporter = Vell::CrashReporter::Get();
    reporter.showCrashWindow = false;
    reporter.reportFile = "spattix-crash-window.txt";
    if (argc != 2) {
        std::fprintf(stderr, "usage: spattix-crash SUBMISSION-FILE\n");
        return 2;
    }
    {
        std::string folder = argv[1];
        size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
        reporter.reportFile = folder + "/spattix-crash-window.txt";
        reporter.submissionFile = folder + "/spattix-crash-window_submit.txt";
    }
    std::vector<unsigned char> bytes;
    Vell::CrashSubmission s;
    if (!Vell::ReadFileBytes(argv[1], bytes, 256u << 20) ||
        !s.Parse(std::string(bytes.begin(), bytes.end()))) {
        std::fprintf(stderr, "spattix-crash: cannot read the crash report %s\n", argv[1]);
        return 1;
    }
    // The stack's source lines, looked up here rather than in the faulting
    // process; the stored report gets them too (written whole or not at all).
    if (!s.frames.empty()) {
        std::string text = SpattixCrash::AddSourceLines(s.errorText, s.frames);
        if (text != s.errorText) {
            s.errorText = text;
            text += "\n";
            if (!s.reportFile.empty())
                Vell::ReplaceFileBytes(s.reportFile, text.data(), text.size());
        }
    }
    // Headless runs (tests, CI) have nobody to close a window.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool headless =
        driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen");
    std::unique_ptr<Vell::Platform> platform = headless ? nullptr : Vell::CreateSdlPlatform();
    if (!platform) {
        std::fprintf(stderr, "%s\n", s.errorText.c_str());
        return 1;
    }
    std::string error;
    if (!platform->InitVideo(&error)) {
        // No display: the report is in crash.txt already; say so where it can be seen.
        std::fprintf(stderr, "%s\n", s.errorText.c_str());
        return 1;
    }
    if (s.setClipboard) platform->SetClipboardText(s.errorText);
    SpattixCrash::CrashWindows(*platform, s).Run();
    // The windows close with the platform; the report stays on the clipboard.
    platform.reset();
    if (s.setClipboard) SpattixCrash::KeepClipboardText(s.errorText);
    return 0;
}
