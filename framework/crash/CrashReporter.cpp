/*
 * Turns a fault into a crash report and hands it to a separate crash program. HandleFault builds
 * the text from CoreReport (fault name, module location, stack frames, registers, system) and
 * ApplicationPart (facts from the CrashHost), and writes it to reportFile. It then fills a
 * CrashSubmission, serializes it to submissionFile and spawns crashProgram with that file's path.
 * Parse reads such a file back, and the request functions turn a submission into a multipart POST.
 * Install, SetHost and the fault path all share one function-local singleton that holds the
 * settings and the host.
 */
#include "framework/crash/CrashReporter.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "framework/demo/DemoFile.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/util/Path.h"

namespace Vell {

namespace {

// Pairs a code with its display name for the table lookup in ExceptionName.
struct NamedCode {
    uint32_t code;
    const char* name;
};

// ExceptionName scans this front to back, so the first entry for a code wins; a code not listed
// gets the "Unknown exception" line in the report.
constexpr NamedCode kExceptionNames[] = {
    {0x40000005u, "Segment Notification"},
    {0x80000003u, "Breakpoint"},
    {0x80000004u, "Single step"},
    {0x00000000u, "Wait 0"},
    {0x00000080u, "Abandoned Wait 0"},
    {0x000000C0u, "User APC"},
    {0x00000102u, "Timeout"},
    {0x00000103u, "Pending"},
    {0x80000001u, "Guard Page Violation"},
    {0x80000002u, "Data Type Misalignment"},
    {0xC0000005u, "Access Violation"},
    {0xC0000006u, "In Page Error"},
    {0xC0000017u, "No Memory"},
    {0xC000001Du, "Illegal Instruction"},
    {0xC0000025u, "Noncontinuable Exception"},
    {0xC0000026u, "Invalid Disposition"},
    {0xC000008Cu, "Array Bounds Exceeded"},
    {0xC000008Du, "Float Denormal Operand"},
    {0xC000008Eu, "Divide by Zero"},
    {0xC000008Fu, "Float Inexact Result"},
    {0xC0000090u, "Float Invalid Operation"},
    {0xC0000091u, "Float Overflow"},
    {0xC0000092u, "Float Stack Check"},
    {0xC0000093u, "Float Underflow"},
    {0xC0000094u, "Integer Divide by Zero"},
    {0xC0000095u, "Integer Overflow"},
    {0xC0000096u, "Privileged Instruction"},
    {0xC00000FDu, "Stack Overflow"},
    {0xC000013Au, "Ctrl+C Exit"},
    // What the fatal signals add to the classic table.
    {0x40000015u, "Abort (SIGABRT)"},
    {kSentSignalCodeBase | SIGSEGV, "SIGSEGV sent by kill"},
    {kSentSignalCodeBase | SIGBUS, "SIGBUS sent by kill"},
    {kSentSignalCodeBase | SIGFPE, "SIGFPE sent by kill"},
    {kSentSignalCodeBase | SIGILL, "SIGILL sent by kill"},
    {kSentSignalCodeBase | SIGTRAP, "SIGTRAP sent by kill"},
};

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed 1024-byte buffer; vsnprintf stops at 1023 characters plus the terminator,
// so longer output is cut short. The attribute above lets the compiler check the arguments against
// the format.
std::string Format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// "wb" truncates an existing file even when text is empty; the result is false only when the open
// fails or fwrite writes fewer bytes than the text holds.
bool WriteText(const std::string& path, const std::string& text) {
    std::unique_ptr<std::FILE, FileCloser> f(OpenFile(path, "wb"));
    if (!f) return false;
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f.get()) == text.size();
}

// The handler given to InstallFaultHandler; it forwards each fault to the singleton's HandleFault.
void OnFault(const FaultInfo& fault) {
    CrashReporter::Get().HandleFault(fault);
}

// The crash window program's arguments, outside the handler's stack.
char gProgramPath[1024];
// The volatile target that CrashNow stores through.
volatile int* volatile gNowhere = nullptr;
char gSubmissionPath[1024];

// AddressSanitizer owns the fatal signals in its builds (gcc and clang spell
// the check differently).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELL_ASAN_BUILD 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELL_ASAN_BUILD 1
#endif
#if !defined(VELL_ASAN_BUILD)
// Runs Install while this file's statics are initialised; Get builds the reporter on first use, so
// the initialisation order of other files does not matter here.
const bool gInstalledAtStart = (CrashReporter::Install(), true);
#endif

} // namespace

// --- submission file and request ---------------------------------------------

std::string CrashSubmission::Serialize() const {
    std::string out;
    // Each entry is name, space, value length, line feed, value, line feed: add("prod", "Ab")
    // appends "prod 2\nAb\n". The length lets values hold spaces and line feeds.
    auto add = [&out](const std::string& name, const std::string& value) {
        out += name + " " + std::to_string(value.size()) + "\n" + value + "\n";
    };
    add("server", reportServerHost);
    add("prod", productName);
    add("version", productVersion);
    add("errortitle", errorTitle);
    add("errortext", errorText);
    add("usertext", userText);
    add("attachment", attachmentPath);
    add("reportfile", reportFile);
    add("frames", frames);
    add("attachdemo", attachDemo ? "1" : "0");
    add("allowsubmit", allowReportSubmit ? "1" : "0");
    add("hasapp", hasApplication ? "1" : "0");
    add("clipboard", setClipboard ? "1" : "0");
    // Application fields go last, with a "field:" prefix that Parse strips to tell them from the
    // fixed names.
    for (const auto& [name, value] : fields)
        add("field:" + name, value);
    return out;
}

// Every member is reset first. Entries absent from the file keep their defaults (allowReportSubmit
// and setClipboard true), unknown names are skipped, a repeated name keeps its last value, and
// empty input returns true.
bool CrashSubmission::Parse(const std::string& bytes) {
    *this = CrashSubmission{};
    size_t pos = 0;
    while (pos < bytes.size()) {
        // Names may hold spaces (form field names); the length follows the last one.
        size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos || nl == pos) return false;
        // The last space before the line feed splits the name from the length: in "field:a b 3\n"
        // the name is "field:a b" and the digits are "3".
        size_t space = bytes.rfind(' ', nl - 1);
        if (space == std::string::npos || space < pos) return false;
        std::string name = bytes.substr(pos, space - pos);
        std::string digits = bytes.substr(space + 1, nl - space - 1);
        // Allowing at most ten digits keeps stoull far from overflow.
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        unsigned long long len = std::stoull(digits);
        // The value must fit in the bytes after the header and be followed by one more byte that
        // is a line feed. For "prod 2\nAb\n", len 2 leaves 3 bytes, and the third is the closing
        // '\n'.
        if (len > bytes.size() - (nl + 1) || bytes.size() - (nl + 1) - len < 1 ||
            bytes[nl + 1 + len] != '\n')
            return false;
        std::string value = bytes.substr(nl + 1, len);
        // Skips the value and its closing line feed, so pos lands on the next entry's name.
        pos = nl + 1 + len + 1;
        if (name == "server")
            reportServerHost = value;
        else if (name == "prod")
            productName = value;
        else if (name == "version")
            productVersion = value;
        else if (name == "errortitle")
            errorTitle = value;
        else if (name == "errortext")
            errorText = value;
        else if (name == "usertext")
            userText = value;
        else if (name == "attachment")
            attachmentPath = value;
        else if (name == "reportfile")
            reportFile = value;
        else if (name == "frames")
            frames = value;
        else if (name == "attachdemo")
            attachDemo = value == "1";
        else if (name == "allowsubmit")
            allowReportSubmit = value == "1";
        else if (name == "hasapp")
            hasApplication = value == "1";
        else if (name == "clipboard")
            setClipboard = value == "1";
        else if (name.compare(0, 6, "field:") == 0)
            fields[name.substr(6)] = value;
    }
    return true;
}

std::string BuildCrashReportBody(const CrashSubmission& s, const std::string& attachmentBytes) {
    const std::string boundary = kCrashBoundary;
    std::string body;
    // Each part is a boundary line, a Content-Disposition naming the field, a blank line and the
    // value; application fields come before the fixed ones.
    auto part = [&](const std::string& name, const std::string& value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n" +
                "\r\n" + value + "\r\n";
    };
    for (const auto& [name, value] : s.fields)
        part(name, value);
    part("prod", s.productName);
    part("version", s.productVersion);
    part("usertext", s.userText);
    part("errortitle", s.errorTitle);
    part("errortext", s.errorText);
    // The attachment part is added only with attachDemo, with the bytes copied in unchanged.
    if (s.attachDemo) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"wexley.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n"
                "\r\n" +
                attachmentBytes + "\r\n";
    }
    // The boundary with a trailing "--" closes the multipart body.
    body += "--" + boundary + "--\r\n";
    return body;
}

std::string BuildCrashReportRequest(const CrashSubmission& s, const std::string& attachmentBytes) {
    std::string body = BuildCrashReportBody(s, attachmentBytes);
    // Content-Length is taken from the finished body, attachment included; Host is the
    // submission's server.
    return std::string(
               "POST /tarvel_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=") +
           kCrashBoundary + "\r\nUser-Agent: Mozilla/4.0 (compatible; wexley)\r\n" +
           "Host: " + s.reportServerHost + "\r\n" +
           "Content-Length: " + std::to_string(body.size()) + "\r\n" + "Connection: close\r\n" +
           "\r\n" + body;
}

std::string PrepareCrashReportRequest(const CrashSubmission& s) {
    std::string attachment;
    // Works on a copy, so a failed read can clear attachDemo without changing the caller's
    // submission.
    CrashSubmission sent = s;
    if (s.attachDemo) {
        std::vector<unsigned char> bytes;
        // If the read fails (kMaxDemoFileBytes is passed as the limit), the file part is dropped
        // and the rest of the report is still sent.
        if (ReadFileBytes(s.attachmentPath, bytes, kMaxDemoFileBytes))
            attachment.assign(bytes.begin(), bytes.end());
        else
            sent.attachDemo = false;
    }
    return BuildCrashReportRequest(sent, attachment);
}

void StartCrashReportSubmission(HTTPTransfer& transfer, const CrashSubmission& s) {
    transfer.SendRequest(s.reportServerHost, PrepareCrashReportRequest(s));
}

// --- the reporter ----------------------------------------------------------------

CrashReporter& CrashReporter::Get() {
    static CrashReporter reporter;
    return reporter;
}

void CrashReporter::Install() {
    CrashReporter& r = Get();
    // Environment values override on every call. When VELL_CRASH_PROGRAM is unset, a program set
    // earlier is kept; the folder default applies only when none is set yet and the running
    // program's folder is known.
    if (const char* server = std::getenv("VELL_REPORT_SERVER")) r.reportServerHost = server;
    if (const char* program = std::getenv("VELL_CRASH_PROGRAM")) {
        r.crashProgram = program;
    } else if (r.crashProgram.empty()) {
        std::string folder = RunningProgramFolder();
        if (!folder.empty()) r.crashProgram = folder + "/spattix-crash";
    }
    InstallFaultHandler(OnFault);
}

void CrashReporter::SetHost(CrashHost* newHost) {
    Get().host = newHost;
}

void CrashReporter::PlaceFilesIn(const std::string& folder) {
    // Only the folder changes; both file names stay the same.
    reportFile = folder + "/crash.txt";
    submissionFile = folder + "/crash_submit.txt";
}

const char* CrashReporter::ExceptionName(uint32_t code) {
    for (const NamedCode& n : kExceptionNames)
        if (n.code == code) return n.name;
    return nullptr;
}

void CrashReporter::CrashNow() {
    // Through a volatile pointer, so the store stays a store (a visible null
    // would become a trap instruction) and the fault is an access violation.
    *gNowhere = 0;
    // Keeps the [[noreturn]] promise should the store ever return.
    std::abort(); // not reached
}

std::string CrashReporter::CoreReport(const FaultInfo& fault, std::string& errorTitle,
                                      std::string* frameList) {
    std::string text;
    const char* name = ExceptionName(fault.exceptionCode);
    auto address = static_cast<unsigned long long>(fault.address);
    auto thread = static_cast<unsigned long long>(fault.threadId);
    if (name)
        text += Format("Exception: %s (code 0x%x) at address %08llX in thread %llX\r\n", name,
                       fault.exceptionCode, address, thread);
    else
        text += Format("Unknown exception: (code 0x%x) at address %08llX in thread %llX\r\n",
                       fault.exceptionCode, address, thread);

    CodeLocation where;
    // Turns the fault address into a module and segment:offset; the title repeats that location,
    // so segment 1, offset 0x2A30 gives "Exception at 0001:00002A30".
    LocateCode(fault.address, where);
    text += std::string("Module: ") + where.module + "\r\n";
    text += Format("Logical Address: %04X:%08llX\r\n", where.segment,
                   static_cast<unsigned long long>(where.offset));
    text += "\r\n";
    errorTitle = Format("Exception at %04X:%08llX", where.segment,
                        static_cast<unsigned long long>(where.offset));

    // One line per frame: address, segment:offset in its module, the module,
    // and the function when a symbol covers it.
    uint64_t pcs[64];
    // At most 64 program counters are captured; frames is how many were filled.
    int frames = CaptureFaultStack(fault, pcs, 64);
    for (int i = 0; i < frames; ++i) {
        CodeLocation at;
        // Return addresses point after the call; the call itself is one back.
        uint64_t lookup = i == 0 ? pcs[i] : pcs[i] - 1;
        LocateCode(lookup, at);
        std::string line = Format(
            "%016llX  %04X:%08llX %s", static_cast<unsigned long long>(pcs[i]), at.segment,
            static_cast<unsigned long long>(at.offset + (lookup != pcs[i] ? 1 : 0)), at.module);
        if (at.hasSymbol)
            line += std::string(" ") + at.symbol +
                    Format("+0x%llX", static_cast<unsigned long long>(at.symbolOffset +
                                                                      (lookup != pcs[i] ? 1 : 0)));
        text += line + "\r\n";
        // Source lines are looked up by the crash program, never in here.
        if (frameList && at.path[0])
            *frameList += Format("%016llX %llX ", static_cast<unsigned long long>(pcs[i]),
                                 static_cast<unsigned long long>(at.fileAddress)) +
                          at.path + "\n";
    }
    text += "\r\n";

    text += FormatRegisters(fault);
    text += DescribeOperatingSystem();
    return text;
}

std::string CrashReporter::ApplicationPart() {
    std::string text;
    // Empty when there is no host or the host reports no application.
    if (host && host->HasApplication()) {
        text += DescribePlatformLibraries();
        std::string info = host->GetCrashInfoText();
        if (!info.empty()) text += "\r\n" + info;
    }
    return text;
}

std::string CrashReporter::BuildReport(const FaultInfo& fault, std::string& errorTitle) {
    // The same text HandleFault writes, without collecting the frame list.
    return CoreReport(fault, errorTitle) + ApplicationPart();
}

void CrashReporter::HandleFault(const FaultInfo& fault) {
    // Decided once here. ApplicationPart checks the host again itself.
    CrashHost* app = host && host->HasApplication() ? host : nullptr;

    // The part that needs nothing of the application is on disk first, so a
    // second fault in the application's code still leaves a report.
    std::string errorTitle, frames;
    std::string core = CoreReport(fault, errorTitle, &frames);
    // The report is written twice: first the core alone, then, once ApplicationPart returns, the
    // full text over it.
    WriteText(reportFile, core + "\n");

    std::string text = core + ApplicationPart();
    WriteText(reportFile, text + "\n");

    CrashSubmission s;
    s.reportServerHost = reportServerHost;
    s.allowReportSubmit = allowReportSubmit;
    s.errorTitle = errorTitle;
    s.errorText = text;
    s.frames = frames;
    s.hasApplication = app != nullptr;
    {
        std::error_code ec;
        // The window gets an absolute, normalised path; if absolute fails, reportFile is passed on
        // as set.
        std::filesystem::path where = std::filesystem::absolute(reportFile, ec);
        s.reportFile = ec ? reportFile : where.lexically_normal().string();
    }
    if (app) {
        s.productName = app->GetProductName();
        s.productVersion = app->GetProductVersion();
        // While a demo plays, the submission tells the crash program not to set the clipboard.
        s.setClipboard = !app->IsPlayingDemo();
        std::string demo = app->FinishDemoRecording();
        if (!demo.empty()) {
            s.attachmentPath = demo;
            s.attachDemo = true;
        }
        // A non-empty attachment path replaces the demo path set just above, so only one file is
        // attached.
        std::string attachment = app->GetCrashAttachmentPath();
        if (!attachment.empty()) {
            s.attachmentPath = attachment;
            s.attachDemo = true;
        }
        app->GetCrashReportFields(s.fields);
    }

    // The crash program is started only when the window is wanted, a program is known and the
    // submission file was written; otherwise only the report file remains.
    if (showCrashWindow && !crashProgram.empty() && WriteText(submissionFile, s.Serialize())) {
        // Copies the paths into global buffers for argv; paths longer than 1023 characters are cut
        // short.
        std::snprintf(gProgramPath, sizeof gProgramPath, "%s", crashProgram.c_str());
        std::snprintf(gSubmissionPath, sizeof gSubmissionPath, "%s", submissionFile.c_str());
        const char* argv[] = {gProgramPath, gSubmissionPath, nullptr};
        SpawnDetached(argv);
    }
    // Last, because it goes through the window system, which the fault may
    // have left holding a lock: a hang here costs neither the report nor the
    // crash window (the handler's alarm ends the process).
    if (app) app->HideAndSilence();
}

} // namespace Vell
