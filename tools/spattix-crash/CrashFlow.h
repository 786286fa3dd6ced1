#pragma once
// The decisions of the crash windows, apart from any drawing: which buttons
// each window has and where, what the progress text says at each second, and
// what a polled transfer result leads to. One flow: crash window, optionally
// the details window, then progress with retries; any end leaves all of it.
#include <string>
#include <vector>

#include "framework/crash/CrashReporter.h"
#include "framework/graphics/Rect.h"

namespace SpattixCrash {

enum ButtonId {
    kSendReport = 1,
    kCloseNow,
    kContinue,
    kAbortDetails,
    kAbortProgress,
    kRetry,
    kCancel
};

struct Button {
    int id;
    std::string label;
    Vell::Rect rect;
    bool enabled = true;
};

// "Send Report" only with a report server and submitting allowed, disabled
// without an application; "Close Now" takes the whole width when alone.
inline std::vector<Button> CrashWindowButtons(const Vell::CrashSubmission& s) {
    bool canSend = s.allowReportSubmit && !s.reportServerHost.empty();
    if (!canSend) return {{kCloseNow, "Close Now", Vell::Rect(8, 268, 384, 24)}};
    return {{kSendReport, "Send Report", Vell::Rect(8, 268, 188, 24), s.hasApplication},
            {kCloseNow, "Close Now", Vell::Rect(204, 268, 188, 24)}};
}

inline std::vector<Button> DetailsWindowButtons(const Vell::CrashSubmission& s) {
    return {{kContinue, "Continue", Vell::Rect(8, 268, 188, 24), s.hasApplication},
            {kAbortDetails, "Abort", Vell::Rect(204, 268, 188, 24)}};
}

inline std::vector<Button> ProgressWindowButtons() {
    return {{kAbortProgress, "Abort", Vell::Rect(72, 36, 96, 22)}};
}

inline std::vector<Button> RetryButtons() {
    return {{kRetry, "Retry", Vell::Rect(40, 68, 100, 24)},
            {kCancel, "Cancel", Vell::Rect(160, 68, 100, 24)}};
}

// The button under a click, 0 for none (disabled buttons take no clicks).
inline int HitButton(const std::vector<Button>& buttons, int x, int y) {
    for (const Button& b : buttons)
        if (b.enabled && x >= b.rect.x && y >= b.rect.y && x < b.rect.x + b.rect.width &&
            y < b.rect.y + b.rect.height)
            return b.id;
    return 0;
}

// The n-th second of waiting.
inline std::string ProgressText(int n) {
    std::string s = "Please Wait";
    for (int i = 0; i < n % 10; ++i)
        s += " .";
    return s;
}

enum class PollAction { Wait, End, AskRetry };

// 1 and 2: not finished; 0 (done) and 5 (aborted) end the crash windows;
// anything else failed and asks whether to try again.
inline PollAction OnTransferResult(int result) {
    if (result == 1 || result == 2) return PollAction::Wait;
    if (result == 0 || result == 5) return PollAction::End;
    return PollAction::AskRetry;
}

// What the user typed, as it goes into the report.
inline std::string TakeUserText(const std::string& typed) {
    return typed.size() > Vell::kMaxUserTextChars ? typed.substr(0, Vell::kMaxUserTextChars)
                                                  : typed;
}

} // namespace SpattixCrash
