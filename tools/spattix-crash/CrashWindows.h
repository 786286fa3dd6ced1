/*
 * Runs the crash dialogs one platform window at a time. Each Run* method opens its window with
 * Open, then hands its buttons and two lambdas to Loop. Loop polls messages, repaints the shared
 * MemoryImage and presents it every 20 ms until a button, a close or the draw callback yields an
 * id. Run chains the crash window, then the details window, then the progress and retry windows in
 * a loop around one HTTPTransfer. That transfer is reset before each submission. The
 * CrashSubmission is shared by reference, and the details window writes its userText before the
 * transfer starts.
 */
#pragma once
// The crash windows, one at a time through the platform layer, drawn with the
// framework's software drawing and system fonts: "Fatal Error!" with the
// report, "Error Details" for the user's note, "Submitting Report" while the
// transfer runs, and "Connection Failed" with Retry and Cancel.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CrashFlow.h"
#include "framework/crash/CrashReporter.h"
#include "framework/font/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/platform/Platform.h"

namespace SpattixCrash {

using Vell::Color;
using Vell::CrashSubmission;
using Vell::Font;
using Vell::Graphics;
using Vell::HTTPTransfer;
using Vell::MemoryImage;
using Vell::Platform;
using Vell::Rect;
using Vell::SysFont;
using Vell::WindowMessage;

// Window face, text, edit field, bevel and disabled-label colours; kFace fills both the window
// background and the buttons.
inline const Color kFace(212, 208, 200);
inline const Color kText(0, 0, 0);
inline const Color kField(255, 255, 255);
inline const Color kShadow(128, 128, 128);
inline const Color kGreyText(150, 150, 150);

// Splits on '\n' and drops every '\r', so CRLF and LF text give the same lines; the last piece is
// always pushed, so "a\n" gives {"a", ""} and an empty text gives one empty line.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string cur;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

// Word wrap of each line to the width.
inline std::vector<std::string> Wrap(Font& font, const std::string& text, int width) {
    std::vector<std::string> out;
    for (const std::string& line : SplitLines(text)) {
        std::string cur;
        size_t i = 0;
        // The <= lets an empty line run once and yield one empty output line. A line breaks only
        // when cur is non-empty, so a word wider than the width still gets a line of its own. Two
        // spaces in a row give an empty word, which keeps the extra space.
        while (i <= line.size()) {
            size_t sp = line.find(' ', i);
            std::string word = line.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
            std::string tryLine = cur.empty() ? word : cur + " " + word;
            if (!cur.empty() && font.StringWidth(tryLine) > width) {
                out.push_back(cur);
                cur = word;
            } else {
                cur = tryLine;
            }
            if (sp == std::string::npos) break;
            i = sp + 1;
        }
        out.push_back(cur);
    }
    return out;
}

class CrashWindows {
  public:
    CrashWindows(Platform& platform, CrashSubmission& s)
        : platform(platform), s(s), headerFont("Arial", 9, 0, true), reportFont("Courier New", 8),
          editFont("Tahoma", 8), waitFont("Tahoma", 10, 0, true) {}

    // Told each window's title as it opens (scripted runs act on it).
    std::function<void(const std::string& title)> windowOpened;

    // Each step continues only on its forward button; a closed window returns 0 and ends the flow.
    // A failed transfer loops back through the retry window, and each retry starts a fresh
    // submission from the same CrashSubmission.
    void Run() {
        if (RunCrashWindow() != kSendReport) return;
        if (RunDetailsWindow() != kContinue) return;
        for (;;) {
            transfer.Reset();
            Vell::StartCrashReportSubmission(transfer, s);
            PollAction end = RunProgressWindow();
            if (end == PollAction::End) return;
            transfer.Reset();
            if (RunRetryWindow() != kRetry) return;
        }
    }

  private:
    // Resizes the back buffer and width/height to the new window; Present and Loop's background
    // fill use these, so they must change together. windowOpened hears the title only after the
    // window is shown.
    bool Open(const std::string& title, int w, int h, int x, int y) {
        if (!platform.CreateMainWindow(title, w, h, true, x, y)) return false;
        platform.ShowMainWindow(true);
        if (windowOpened) windowOpened(title);
        image.Create(w, h);
        width = w;
        height = h;
        return true;
    }

    void Present() { platform.Present(image.GetBits(), width, height); }

    void DrawButtons(Graphics& g, const std::vector<Button>& buttons) {
        for (const Button& b : buttons) {
            g.SetColor(kFace);
            g.FillRect(b.rect);
            g.SetColor(kShadow);
            g.DrawRect(b.rect.x, b.rect.y, b.rect.width - 1, b.rect.height - 1);
            int tw = editFont.StringWidth(b.label);
            // Baseline that centres the label vertically: with height 24, ascent 11 and descent 3
            // it sits at y + 16. The label is also centred horizontally and greyed when the button
            // is disabled.
            int ty = b.rect.y + (b.rect.height + editFont.GetAscent() - editFont.GetDescent()) / 2;
            editFont.DrawString(&g, b.rect.x + (b.rect.width - tw) / 2, ty, b.label,
                                b.enabled ? kText : kGreyText, b.rect);
        }
    }

    // Draws from index first, a negative first counting as 0, into area inset by 2 px, optionally
    // on a bordered white field. It stops once the next line's top reaches the inner bottom, and
    // passes the inner rect to DrawString with each line.
    void DrawLines(Graphics& g, Font& font, const std::vector<std::string>& lines, const Rect& area,
                   int first, bool field) {
        if (field) {
            g.SetColor(kField);
            g.FillRect(area);
            g.SetColor(kShadow);
            g.DrawRect(area.x, area.y, area.width - 1, area.height - 1);
        }
        Rect inner(area.x + 2, area.y + 2, area.width - 4, area.height - 4);
        int y = inner.y + font.GetAscent();
        for (size_t i = static_cast<size_t>(std::max(first, 0));
             i < lines.size() && y - font.GetAscent() < inner.y + inner.height; ++i) {
            font.DrawString(&g, inner.x + 2, y, lines[i], kText, inner);
            y += font.GetLineSpacing();
        }
    }

    // Waits for a button or the window's close (0); handler sees other messages.
    template <typename Draw, typename Other>
    int Loop(const std::vector<Button>& buttons, Draw draw, Other other) {
        for (;;) {
            WindowMessage m;
            while (platform.PollMessage(&m)) {
                // A close request counts as 0, which every caller treats as leaving its window.
                if (m.message == Vell::WM_CLOSE) return 0;
                if (m.message == Vell::WM_LBUTTONUP) {
                    // lParam holds the click position as signed low and high words, x then y.
                    int id = HitButton(buttons, Vell::LowWordSigned(m.lParam),
                                       Vell::HighWordSigned(m.lParam));
                    if (id) return id;
                }
                // other sees every message, including a button-up that hit no button; a non-zero
                // return ends the loop.
                if (int id = other(m)) return id;
            }
            Graphics g(&image);
            g.SetColor(kFace);
            g.FillRect(0, 0, width, height);
            // The draw callback runs before the buttons, so it can end the loop without presenting
            // another frame. The progress window does this, returning -1 once the transfer is
            // decided.
            if (int id = draw(g)) return id;
            DrawButtons(g, buttons);
            Present();
            // About 50 passes a second, which also sets how often the progress window polls the
            // transfer.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    int RunCrashWindow() {
        if (!Open("Fatal Error!", 400, 300, 64, 64)) return 0;
        std::vector<Button> buttons = CrashWindowButtons(s);
        std::string headerText = "An unexpected error has occured!";
        // Where the report is kept, for a player who wants to send it elsewhere.
        if (!s.reportFile.empty()) headerText += " The report is saved in " + s.reportFile + ".";
        std::vector<std::string> header = Wrap(headerFont, headerText, 380);
        std::vector<std::string> report = SplitLines(s.errorText);
        int first = 0;
        // Report lines that fit the 164 px inside the field; max(1, …) guards a zero line spacing.
        // With spacing 13 this gives 12.
        int visible = 164 / std::max(1, reportFont.GetLineSpacing());
        return Loop(
            buttons,
            [&](Graphics& g) {
                DrawLines(g, headerFont, header, Rect(8, 8, 384, 84), 0, false);
                DrawLines(g, reportFont, report, Rect(8, 92, 384, 168), first, true);
                return 0;
            },
            [&](const WindowMessage& m) {
                if (m.message == Vell::WM_MOUSEWHEEL) {
                    // The wheel delta comes in 120ths per notch, at three lines per notch: 120
                    // scrolls up 3 and -240 scrolls down 6. The clamp keeps the last page full; a
                    // report shorter than visible makes the upper bound negative and the result 0.
                    first -= Vell::HighWordSigned(m.wParam) / 120 * 3;
                    first = std::max(0, std::min(first, static_cast<int>(report.size()) - visible));
                }
                return 0;
            });
    }

    int RunDetailsWindow() {
        if (!Open("Error Details", 400, 300, 80, 80)) return 0;
        std::vector<Button> buttons = DetailsWindowButtons(s);
        std::vector<std::string> prompt = Wrap(
            headerFont,
            "Please help out by providing as much information as you can about this crash.", 380);
        std::string typed;
        int id = Loop(
            buttons,
            [&](Graphics& g) {
                DrawLines(g, headerFont, prompt, Rect(8, 8, 384, 84), 0, false);
                // The underscore marks the caret. Starting at lines.size() - visible keeps the end
                // of the text in view, and DrawLines treats a negative start as 0.
                std::vector<std::string> lines = Wrap(editFont, typed + "_", 376);
                int visible = 164 / std::max(1, editFont.GetLineSpacing());
                DrawLines(g, editFont, lines, Rect(8, 92, 384, 168),
                          static_cast<int>(lines.size()) - visible, true);
                return 0;
            },
            [&](const WindowMessage& m) {
                if (m.message != Vell::WM_CHAR) return 0;
                // WM_CHAR 8 removes the last byte and 13 adds a CRLF line break; other codes below
                // 32 are ignored. Only printable characters check the length limit.
                if (m.wParam == 8) {
                    if (!typed.empty()) typed.pop_back();
                } else if (m.wParam == 13) {
                    typed += "\r\n";
                } else if (m.wParam >= 32 && typed.size() < Vell::kMaxUserTextChars) {
                    typed += static_cast<char>(m.wParam);
                }
                return 0;
            });
        // Enter is not counted against the limit, so the text is trimmed again here. The note is
        // stored even when the window was left with Abort or a close.
        s.userText = TakeUserText(typed);
        return id;
    }

    // Returns End when the window cannot open, on Abort or close, or when the transfer finished or
    // was aborted; returns AskRetry when the polled result is a failure.
    PollAction RunProgressWindow() {
        if (!Open("Submitting Report", 240, 64, 64, 64)) return PollAction::End;
        auto start = std::chrono::steady_clock::now();
        PollAction action = PollAction::Wait;
        int id = Loop(
            ProgressWindowButtons(),
            [&](Graphics& g) {
                int seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::steady_clock::now() - start)
                                                   .count());
                waitFont.DrawString(&g, 24, 10 + waitFont.GetAscent(), ProgressText(seconds), kText,
                                    Rect(24, 10, 224, 24));
                // Polled once per frame; any result other than Wait ends Loop with -1, and action
                // keeps that decision for the return.
                action = OnTransferResult(transfer.GetResultState());
                return action == PollAction::Wait ? 0 : -1;
            },
            [](const WindowMessage&) { return 0; });
        if (id == kAbortProgress || id == 0) {
            // Abort (or closing) stops the transfer, which then says 5.
            transfer.Abort();
            // The transfer has stopped by the time this returns, so Run's Reset acts on a finished
            // transfer.
            transfer.WaitFinish();
            return PollAction::End;
        }
        return action;
    }

    int RunRetryWindow() {
        // A window that cannot open or is closed counts as Cancel, which ends Run.
        if (!Open("Connection Failed", 300, 100, 96, 96)) return kCancel;
        int id = Loop(
            RetryButtons(),
            [&](Graphics& g) {
                editFont.DrawString(&g, 16, 24 + editFont.GetAscent(),
                                    "Failed to connect to server.", kText, Rect(0, 0, 300, 60));
                return 0;
            },
            [](const WindowMessage&) { return 0; });
        return id == 0 ? kCancel : id;
    }

    Platform& platform;
    CrashSubmission& s;
    // The fonts are made once and shared by every window; Open recreates image at each window's
    // size.
    SysFont headerFont, reportFont, editFont, waitFont;
    MemoryImage image;
    int width = 0, height = 0;
    HTTPTransfer transfer;
};

} // namespace SpattixCrash
