// Demo files as data from outside: every record checked against what a
// recording can hold, cuts found wherever they fall, and a recording that is
// on disk while it runs, so a kill leaves a demo that replays up to there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "framework/app/AppTestSupport.h"
#include "framework/util/Path.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

fs::path OutDir(const std::string& name) {
    fs::path d = fs::path(VELL_TEST_OUT_DIR) / "demo-check" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void Command(Buffer& b, int gap, int code) {
    b.WriteNumBits(static_cast<uint32_t>(gap), 4);
    b.WriteNumBits(0, 1);
    b.WriteNumBits(static_cast<uint32_t>(code), 5);
}

std::vector<uint8_t> FileOf(const Buffer& stream, int endTick, uint32_t version = 2,
                            std::vector<DemoMarker> markers = {}) {
    DemoFileContents d;
    d.formatVersion = version;
    d.seed = 7;
    d.productVersion = "1.1";
    d.markers = std::move(markers);
    d.endTick = endTick;
    d.events.assign(stream.GetDataPtr(), stream.GetDataPtr() + stream.GetDataLen());
    return FormatDemoFile(d);
}

class DemoCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = OutDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        app = std::make_unique<TestApp>(std::make_unique<NullPlatform>());
        app->productVersion = "1.1";
        app->demoFileName = (dir / "d.dmo").string();
    }
    std::string Load(const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(WriteFileBytes(app->demoFileName, bytes.data(), bytes.size()));
        std::string error;
        return app->LoadDemoFile(error) ? "ok" : error;
    }
    fs::path dir;
    std::unique_ptr<TestApp> app;
};

// Each of these once made playback run for hours or act on a record no
// program writes.
TEST_F(DemoCheckTest, RecordsNoRecordingHoldsAreRefusedWithTheirReason) {
    struct Case {
        const char* name;
        std::function<void(Buffer&)> stream;
        int endTick;
        uint32_t version;
        const char* reason;
    };
    const Case cases[] = {
        {"unknown kind", [](Buffer& b) { Command(b, 3, 13); }, 10, 2, "unknown event kind 13"},
        {"click code 0",
         [](Buffer& b) {
             b.WriteNumBits(1, 4), b.WriteNumBits(1, 1), b.WriteNumBits(1, 1);
             b.WriteNumBits(1, 1), b.WriteNumBits(0, 3);
         },
         10, 2, "click code 0 at tick 1"},
        {"HTTP result",
         [](Buffer& b) {
             Command(b, 0, DEMO_HTTP_RESULT), b.WriteNumBits(0, 32), b.WriteByte(77);
             b.WriteShort(0);
         },
         10, 2, "HTTP result 77"},
        {"registry type",
         [](Buffer& b) {
             Command(b, 0, DEMO_REGISTRY_READ), b.WriteNumBits(1, 1), b.WriteNumBits(9, 32);
             b.WriteNumBits(0, 32);
         },
         10, 2, "registry value type 9"},
        {"record after the end", [](Buffer& b) { Command(b, 12, DEMO_KEY_DOWN), b.WriteByte(81); },
         10, 2, "a record at tick 12 after the end tick"},
        {"billion ticks", [](Buffer& b) { Command(b, 5, DEMO_CLOSE); }, 1000000000, 2,
         "end tick 1000000000 long after the last record at tick 5"},
        {"negative end", [](Buffer& b) { Command(b, 0, DEMO_CLOSE); }, -5, 2, "end tick -5"},
        {"format 9", [](Buffer& b) { Command(b, 0, DEMO_CLOSE); }, 0, 9, "format version 9"},
        {"end record early", [](Buffer& b) { Command(b, 0, DEMO_CLOSE), Command(b, 2, DEMO_END); },
         9, 3, "end record before the end tick"},
        {"after the end record",
         [](Buffer& b) { Command(b, 2, DEMO_END), Command(b, 0, DEMO_CLOSE); }, 2, 3,
         "records after the end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer b;
        c.stream(b);
        std::string result = Load(FileOf(b, c.endTick, c.version));
        EXPECT_EQ(result.rfind("Invalid demo file. (", 0), 0u) << result;
        EXPECT_NE(result.find(c.reason), std::string::npos) << result;
    }
    Buffer marker;
    Command(marker, 4, DEMO_CLOSE);
    EXPECT_NE(Load(FileOf(marker, 4, 2, {{"late", 50}})).find("marker at tick 50"),
              std::string::npos);
}

// A display that reports no refresh rate is recorded as 0 Hz; its demo paces
// by the clock instead of dividing the frame time by zero.
TEST_F(DemoCheckTest, AZeroHertzDemoPlaysToItsEnd) {
    Buffer b;
    Command(b, 0, DEMO_SCREEN_MODE);
    b.WriteByte(1);
    b.WriteByte(0);
    Command(b, 0, DEMO_LOADING_COMPLETE);
    Command(b, 5, DEMO_KEY_DOWN);
    b.WriteByte(81);
    Command(b, 15, DEMO_FILLER);
    Command(b, 10, DEMO_CLOSE);
    ASSERT_TRUE(WriteFileBytes(app->demoFileName, FileOf(b, 30).data(), FileOf(b, 30).size()));
    auto p = std::make_unique<NullPlatform>();
    p->commandLine = "t -play -demofile=\"" + app->demoFileName + "\"";
    auto player = std::make_unique<TestApp>(std::move(p));
    player->productVersion = "1.1";
    player->vsyncPacing = true;
    player->loadingThreadDone = true;
    player->Init();
    ASSERT_TRUE(player->IsPlayingDemo());
    EXPECT_EQ(player->refreshRate, 0);
    EXPECT_TRUE(player->RunHeadlessUntil([&] { return player->shuttingDown.load(); }, 100000));
    EXPECT_EQ(player->updateCount, 30);
}

// A recording made by the program, cut anywhere after its fixed header, is
// either refused or replays up to its last whole record and says it is
// truncated; only the whole file passes for a whole run.
TEST_F(DemoCheckTest, ARecordingCutAnywhereIsRefusedOrReportedTruncated) {
    auto rec = std::make_unique<TestApp>(std::make_unique<NullPlatform>());
    rec->productVersion = "1.1";
    rec->ParseCommandLine("-record");
    rec->demoFileName = (dir / "rec.dmo").string();
    rec->Init();
    for (int i = 0; i < 30; ++i) {
        rec->WindowProc(kMainWindowHandle, WM_KEYDOWN, 'Q' + static_cast<uint32_t>(i % 3), 1);
        rec->WindowProc(kMainWindowHandle, WM_MOUSEMOVE, 0, MakeLParam(10 + i * 7, 20 + i));
        rec->ProcessQueuedMessages();
        rec->updateCount += 1 + i % 20;
    }
    rec->WriteDemoFile();
    const int endTick = rec->updateCount;
    rec->ParseCommandLine("-play"); // written: nothing more on the way out
    rec.reset();

    std::vector<unsigned char> whole;
    ASSERT_TRUE(ReadFileBytes((dir / "rec.dmo").string(), whole, 1 << 20));
    ASSERT_EQ(Load(whole), "ok");
    EXPECT_FALSE(app->demo.truncated);
    EXPECT_EQ(app->demo.endTick, endTick);
    for (size_t n = 24; n < whole.size(); ++n) {
        std::string result = Load(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
        if (result == "ok") {
            EXPECT_TRUE(app->demo.truncated) << "cut at " << n;
            EXPECT_LT(app->demo.endTick, endTick) << "cut at " << n;
            EXPECT_NE(app->demo.warning.find("cut off after tick"), std::string::npos);
        } else {
            EXPECT_EQ(result.rfind("Invalid demo file.", 0), 0u) << "cut at " << n;
        }
    }
}

// The recording goes to disk as the run goes (at least every second of the
// clock), so a process killed without a word leaves the run up to then.
TEST_F(DemoCheckTest, ARecordingIsOnDiskWhileItRuns) {
    auto p = std::make_unique<NullPlatform>();
    NullPlatform* clock = p.get();
    auto rec = std::make_unique<TestApp>(std::move(p));
    rec->productVersion = "1.1";
    rec->ParseCommandLine("-record");
    rec->demoFileName = (dir / "live.dmo").string();
    rec->Init();
    rec->RunFrameStep(true);
    ASSERT_TRUE(fs::exists(rec->demoFileName)) << "started with the run";
    for (int i = 0; i < 12; ++i) {
        rec->WindowProc(kMainWindowHandle, WM_KEYDOWN, 'A' + static_cast<uint32_t>(i), 1);
        const uint32_t until = clock->clock.NowMs() + 1000;
        rec->RunHeadlessUntil([&] { return clock->clock.NowMs() >= until; }, 100000);
    }
    const int ticksRun = rec->updateCount;
    ASSERT_GT(ticksRun, 1000);

    // What a kill at this moment leaves: a demo of the keys up to the last second.
    std::vector<unsigned char> live;
    ASSERT_TRUE(ReadFileBytes(rec->demoFileName, live, 1 << 20));
    ASSERT_EQ(Load(live), "ok");
    EXPECT_TRUE(app->demo.truncated);
    EXPECT_GT(app->demo.endTick, ticksRun - 250);
    int keys = 0;
    Buffer b;
    b.SetData(app->demo.buffer.GetDataPtr(), app->demo.buffer.GetDataLen());
    int tick = 0;
    DemoEvent ev;
    while (ReadDemoEvent(b, tick, ev))
        keys += !ev.mouse && ev.code == DEMO_KEY_DOWN;
    EXPECT_GE(keys, 11);

    rec->WriteDemoFile();
    rec->ParseCommandLine("-play");
    rec.reset();
    std::vector<unsigned char> finished;
    ASSERT_TRUE(ReadFileBytes((dir / "live.dmo").string(), finished, 1 << 20));
    ASSERT_EQ(Load(finished), "ok");
    EXPECT_FALSE(app->demo.truncated);
    EXPECT_EQ(app->demo.endTick, ticksRun);
}

} // namespace
} // namespace Vell::apptest
