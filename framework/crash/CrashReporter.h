#pragma once
// The crash reporter: an unhandled fault on any thread ends here. The report
// (fault, module, place, stack, registers, system and application facts) goes
// to "crash.txt"; a recording demo is finished so the run can be replayed; and
// the crash window is shown by a separate small program (spattix-crash)
// started with the report, because nothing in the faulting process can be
// trusted to draw windows or talk to the network. That program puts the
// report on the clipboard and may send it as a multipart POST.
//
// Installed during static initialisation (not under AddressSanitizer, which
// owns the fault signals there); Install may be called again at any time.
#include <cstdint>
#include <map>
#include <string>

#include "framework/platform/CrashSignals.h"

namespace Vell {

class HTTPTransfer;

// What the reporter asks of the application, when one runs (set with
// CrashReporter::SetHost; without a host the report has no application part).
class CrashHost {
  public:
    virtual ~CrashHost() = default;
    virtual bool HasApplication() = 0;
    virtual std::string GetProductName() = 0;
    virtual std::string GetProductVersion() = 0;
    // The application's part of the report ("Product: ...").
    virtual std::string GetCrashInfoText() = 0;
    virtual bool IsPlayingDemo() = 0;
    // When recording, marks the crash's tick, writes the demo file and
    // returns its path; empty otherwise.
    virtual std::string FinishDemoRecording() = 0;
    // A file to send instead of the demo; empty for none.
    virtual std::string GetCrashAttachmentPath() = 0;
    virtual void GetCrashReportFields(std::map<std::string, std::string>& fields) = 0;
    // Music off, main window hidden.
    virtual void HideAndSilence() = 0;
};

// What the report window needs, written beside "crash.txt" for the crash
// program (one entry per line: name, a space, the value's length, a line
// feed, the value and a line feed).
struct CrashSubmission {
    std::string reportServerHost;
    std::string productName, productVersion;
    std::string errorTitle, errorText, userText;
    std::string attachmentPath;
    std::string reportFile; // where the report was written, for the window to name
    // One line per stack frame for the crash program to find source lines:
    // "ADDRESS FILE-ADDRESS MODULE-PATH" (hexadecimal addresses).
    std::string frames;
    bool attachDemo = false;
    bool allowReportSubmit = true;
    bool hasApplication = false;
    bool setClipboard = true;                  // not while a demo plays
    std::map<std::string, std::string> fields; // the application's extra form fields

    std::string Serialize() const;
    // False for anything that is not a well-formed submission file.
    bool Parse(const std::string& bytes);
};

constexpr const char* kCrashBoundary = "---------------------------7d3e1f30eec";
constexpr size_t kMaxUserTextChars = 8192;

// The multipart body (fields, prod, version, usertext, errortitle, errortext
// and, with attachDemo, the attachment's bytes) and the whole POST request.
std::string BuildCrashReportBody(const CrashSubmission& s, const std::string& attachmentBytes);
std::string BuildCrashReportRequest(const CrashSubmission& s, const std::string& attachmentBytes);

// The request for a submission, with the attachment read whole (a file that
// cannot be read is left out rather than holding back the report).
std::string PrepareCrashReportRequest(const CrashSubmission& s);
// Sends it to s.reportServerHost; the transfer's result tells the outcome.
void StartCrashReportSubmission(HTTPTransfer& transfer, const CrashSubmission& s);

class CrashReporter {
  public:
    static CrashReporter& Get();
    // Catches the fault signals (once) and reads the environment's settings:
    // VELL_REPORT_SERVER (host or host:port of a report server, for testing)
    // and VELL_CRASH_PROGRAM (the crash window program).
    static void Install();
    // The name of a code, nullptr for codes the table does not know.
    static const char* ExceptionName(uint32_t code);
    // Enters the crash path at once with an access violation (-crash).
    [[noreturn]] static void CrashNow();

    // The report text for a fault, and the window title ("Exception at
    // SSSS:OOOOOOOO"). Asks the application for its part when one exists.
    std::string BuildReport(const FaultInfo& fault, std::string& errorTitle);
    void HandleFault(const FaultInfo& fault);

    bool showCrashWindow = true;
    bool allowReportSubmit = true;
    std::string reportServerHost; // empty in this program: no "Send Report"
    std::string crashProgram;     // the crash window program; empty: none
    std::string reportFile = "crash.txt";
    std::string submissionFile = "crash_submit.txt";
    // Both files in that folder instead of the current one.
    void PlaceFilesIn(const std::string& folder);
    // The application side of reports; null for none.
    static void SetHost(CrashHost* host);

  private:
    CrashReporter() = default;
    // The report's core; `frameList` gets the frames for the crash program.
    std::string CoreReport(const FaultInfo& fault, std::string& errorTitle,
                           std::string* frameList = nullptr);
    std::string ApplicationPart();

    CrashHost* host = nullptr;
};

} // namespace Vell
