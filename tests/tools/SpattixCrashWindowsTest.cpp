// The crash windows driven by scripted clicks and typing on the null
// platform, sending to a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include "framework/net/LoopbackServer.h"
#include "framework/platform/null/NullPlatform.h"
#include "tools/spattix-crash/CrashWindows.h"

namespace SpattixCrash {
namespace {

using Vell::nettest::LoopbackServer;

uint32_t At(int x, int y) {
    return static_cast<uint32_t>(x) | (static_cast<uint32_t>(y) << 16);
}

// Each window gets its own part of the script when it opens, as a user acts
// on the window in front of them; a window with no part left is closed.
struct Script {
    void Window(std::vector<Vell::WindowMessage> messages) {
        perWindow.push_back(std::move(messages));
    }
    void Run(CrashWindows& windows) {
        windows.windowOpened = [this](const std::string& title) {
            titles.push_back(title);
            if (perWindow.empty()) {
                platform.PushMessage(Vell::WM_CLOSE);
                return;
            }
            for (const Vell::WindowMessage& m : perWindow.front())
                platform.PushMessage(m.message, m.wParam, m.lParam);
            perWindow.erase(perWindow.begin());
        };
        windows.Run();
    }

    Vell::NullPlatform platform;
    std::vector<std::vector<Vell::WindowMessage>> perWindow;
    std::vector<std::string> titles;
};

Vell::WindowMessage Click(int x, int y) {
    return {1, Vell::WM_LBUTTONUP, 0, At(x, y)};
}
Vell::WindowMessage Char(uint32_t c) {
    return {1, Vell::WM_CHAR, c, 0};
}

Vell::CrashSubmission Submission(const std::string& server) {
    Vell::CrashSubmission s;
    s.reportServerHost = server;
    s.hasApplication = true;
    s.productName = "Spattix";
    s.productVersion = "1.0";
    s.errorTitle = "Exception at 0002:00000010";
    s.errorText = "Exception: Access Violation (code 0xc0000005)\r\nModule: spattix\r\n";
    return s;
}

TEST(SpattixCrashWindows, SendReportWithANoteReachesTheServer) {
    LoopbackServer server([](LoopbackServer&, int fd, const std::string&) {
        LoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    Script platform;
    Vell::CrashSubmission s = Submission("127.0.0.1:" + std::to_string(server.Port()));
    platform.Window({Click(20, 280)}); // Send Report
    platform.Window(
        {Char('h'), Char('i'), Char(13), Char('x'), Char(8), Click(20, 280)}); // Continue
    platform.Window({}); // the progress window ends by itself
    CrashWindows windows(platform.platform, s);
    platform.Run(windows);
    server.Join();

    EXPECT_EQ(platform.titles,
              (std::vector<std::string>{"Fatal Error!", "Error Details", "Submitting Report"}));
    EXPECT_EQ(s.userText, "hi\r\n");
    EXPECT_EQ(server.Request(), Vell::BuildCrashReportRequest(s, ""));
    EXPECT_NE(server.Request().find("name=\"usertext\"\r\n\r\nhi\r\n\r\n"), std::string::npos);
}

TEST(SpattixCrashWindows, AFailedConnectionOffersRetryUntilCancel) {
    Script platform;
    Vell::CrashSubmission s =
        Submission("127.0.0.1:" + std::to_string(Vell::nettest::ClosedPort()));
    platform.Window({Click(20, 280)}); // Send Report
    platform.Window({Click(20, 280)}); // Continue
    platform.Window({});
    platform.Window({Click(50, 75)}); // Retry
    platform.Window({});
    platform.Window({Click(170, 75)}); // Cancel
    CrashWindows windows(platform.platform, s);
    platform.Run(windows);
    EXPECT_EQ(platform.titles, (std::vector<std::string>{
                                   "Fatal Error!", "Error Details", "Submitting Report",
                                   "Connection Failed", "Submitting Report", "Connection Failed"}));
}

TEST(SpattixCrashWindows, WithoutAServerCloseNowEndsEverything) {
    Script platform;
    Vell::CrashSubmission s = Submission("");
    platform.Window({Click(20, 280)}); // the full-width Close Now
    CrashWindows windows(platform.platform, s);
    platform.Run(windows);
    EXPECT_EQ(platform.titles, std::vector<std::string>{"Fatal Error!"});
}

TEST(SpattixCrashWindows, ClosingTheProgressWindowAbortsTheTransfer) {
    LoopbackServer server(
        [](LoopbackServer& srv, int fd, const std::string&) { srv.WaitForClientClose(fd); });
    Script platform;
    Vell::CrashSubmission s = Submission(server.Url(""));
    platform.Window({Click(20, 280)});
    platform.Window({Click(20, 280)});
    // No part is left for the progress window: it is closed at once.
    CrashWindows windows(platform.platform, s);
    platform.Run(windows);
    EXPECT_EQ(platform.titles.back(), "Submitting Report");
}

} // namespace
} // namespace SpattixCrash
