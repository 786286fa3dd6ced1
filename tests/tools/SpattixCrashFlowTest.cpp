// The crash windows' decisions: buttons and their places, the progress text,
// and what each transfer result leads to.
#include <gtest/gtest.h>

#include "tools/spattix-crash/CrashFlow.h"

namespace SpattixCrash {
namespace {

TEST(SpattixCrashFlow, WithoutAReportServerOnlyCloseNowShowsAcrossTheFullWidth) {
    Vell::CrashSubmission s;
    s.hasApplication = true;
    std::vector<Button> b = CrashWindowButtons(s);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].id, kCloseNow);
    EXPECT_EQ(b[0].label, "Close Now");
    EXPECT_EQ(b[0].rect, Vell::Rect(8, 268, 384, 24));
}

TEST(SpattixCrashFlow, WithAServerSendReportSitsBesideCloseNow) {
    Vell::CrashSubmission s;
    s.reportServerHost = "127.0.0.1:8080";
    s.hasApplication = true;
    std::vector<Button> b = CrashWindowButtons(s);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].label, "Send Report");
    EXPECT_EQ(b[0].rect, Vell::Rect(8, 268, 188, 24));
    EXPECT_TRUE(b[0].enabled);
    EXPECT_EQ(b[1].rect, Vell::Rect(204, 268, 188, 24));
    EXPECT_EQ(HitButton(b, 10, 270), kSendReport);
    EXPECT_EQ(HitButton(b, 200, 270), 0); // the gap between them
    // Without an application the button is there but takes no clicks.
    s.hasApplication = false;
    b = CrashWindowButtons(s);
    EXPECT_FALSE(b[0].enabled);
    EXPECT_EQ(HitButton(b, 10, 270), 0);
    EXPECT_FALSE(DetailsWindowButtons(s)[0].enabled);
    // Submitting switched off hides it again.
    s.allowReportSubmit = false;
    EXPECT_EQ(CrashWindowButtons(s).size(), 1u);
}

TEST(SpattixCrashFlow, ProgressTextAndTransferResults) {
    EXPECT_EQ(ProgressText(0), "Please Wait");
    EXPECT_EQ(ProgressText(3), "Please Wait . . .");
    EXPECT_EQ(ProgressText(10), "Please Wait");
    EXPECT_EQ(OnTransferResult(1), PollAction::Wait);
    EXPECT_EQ(OnTransferResult(2), PollAction::Wait);
    EXPECT_EQ(OnTransferResult(0), PollAction::End);
    EXPECT_EQ(OnTransferResult(5), PollAction::End);
    for (int r : {3, 4, 6, 7, 8, 9})
        EXPECT_EQ(OnTransferResult(r), PollAction::AskRetry) << r;
    EXPECT_EQ(TakeUserText(std::string(9000, 'x')).size(), 8192u);
}

} // namespace
} // namespace SpattixCrash
