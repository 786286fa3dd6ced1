// Demo recording encodings, the demo file and its refusals, playback timing,
// the synchronous records and the playback controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/app/AppTestSupport.h"
#include "framework/util/Path.h"
#include "framework/util/Rand.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

// Reads records through a separate Buffer over the recorded bytes, starting from tick 0 and
// passing that running tick to each ReadDemoEvent call. It stops when a record fails to read, or
// when fewer than kMinDemoRecordBits bits remain, so leftover bits too short for any record end
// the list.
std::vector<DemoEvent> Decode(const Buffer& recorded) {
    Buffer b;
    b.SetData(recorded.GetDataPtr(), recorded.GetDataLen());
    std::vector<DemoEvent> out;
    int tick = 0;
    DemoEvent ev;
    while (b.BitsRemaining() >= kMinDemoRecordBits && ReadDemoEvent(b, tick, ev))
        out.push_back(ev);
    return out;
}

// Puts the record's tick in front of its description, giving strings such as "0 char\t120" that
// the tests compare against.
std::string Describe(const DemoEvent& e) {
    return std::to_string(e.tick) + " " + DescribeDemoEvent(e);
}

// Deletes and recreates the folder under VELL_TEST_OUT_DIR, so a file left by an earlier run
// cannot change whether a load succeeds.
fs::path OutDir(const char* name) {
    fs::path d = fs::path(VELL_TEST_OUT_DIR) / "demo" / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// Runs each test with the app recording into record/r.dmo, starting from an empty demo buffer.
class RecordTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        app->ParseCommandLine("-record");
        app->demoFileName = (OutDir("record") / "r.dmo").string();
        // Clears the buffer so that anything recorded during fixture setup is not decoded with the
        // test's own records.
        app->demo.buffer.Clear();
    }
    // Sends the message through WindowProc and then processes the queue, which is the path live
    // input takes.
    void Send(uint32_t msg, uint32_t wParam, uint32_t lParam) {
        app->WindowProc(kMainWindowHandle, msg, wParam, lParam);
        app->ProcessQueuedMessages();
    }
};

// Each record starts with a 4-bit tick gap, a 1-bit flag and a 5-bit code. A key record then
// carries an 8-bit key.
TEST_F(RecordTest, AFortyTickGapIsTwoFillersAndAPrefixOfTen) {
    Send(WM_KEYDOWN, 'Q', 1);
    // Moving the tick count from 0 to 40 puts the key up 40 ticks after the key down.
    app->updateCount = 40;
    Send(WM_KEYUP, 'Q', 1);
    Buffer b;
    b.SetData(app->demo.buffer.GetDataPtr(), app->demo.buffer.GetDataLen());
    // Skips the 18 bits of the first record: gap, flag, code and key.
    b.ReadNumBits(4 + 1 + 5 + 8, false); // the key down at tick 0
    // A 4-bit gap holds at most 15, so 40 ticks are split as 15 + 15 + 10: two fillers, each with
    // gap 15, flag 0 and code 31 and no payload, and then the real record.
    for (int filler = 0; filler < 2; ++filler) {
        EXPECT_EQ(b.ReadNumBits(4, false), 15u);
        EXPECT_EQ(b.ReadNumBits(1, false), 0u);
        EXPECT_EQ(b.ReadNumBits(5, false), 31u);
    }
    // The key up itself, with the remaining gap of 10, code 4 and the key 'Q'.
    EXPECT_EQ(b.ReadNumBits(4, false), 10u);
    EXPECT_EQ(b.ReadNumBits(1, false), 0u);
    EXPECT_EQ(b.ReadNumBits(5, false), 4u);
    EXPECT_EQ(b.ReadNumBits(8, false), static_cast<uint32_t>('Q'));
}

TEST_F(RecordTest, MouseJumpsOfMoreThanThirtyOnePixelsAreAbsolute) {
    Send(WM_MOUSEMOVE, 0, MakeLParam(31, 0));    // relative from 0,0
    Send(WM_MOUSEMOVE, 0, MakeLParam(31, 32));   // absolute
    Send(WM_MOUSEMOVE, 0, MakeLParam(0, 1));     // relative -31, -31
    Send(WM_MOUSEMOVE, 0, MakeLParam(-31, -30)); // relative again, left of the window
    Send(WM_RBUTTONDBLCLK, 0, MakeLParam(-31, -30));
    Send(WM_RBUTTONUP, 0, MakeLParam(-31, -30));
    Send(WM_MOUSEMOVE, 0, MakeLParam(1, -30)); // 32 to the right: absolute
    std::vector<std::string> got;
    for (const DemoEvent& e : Decode(app->demo.buffer))
        got.push_back(Describe(e));
    // A move with either step above 31 is written as an absolute mouse-pos, such as 31,0 to 31,32
    // or -31,-30 to 1,-30. Steps of exactly -31 still fit a relative move. The first move is
    // followed by mouse-enter. A button record follows a zero move at the same spot: the right
    // double click is written as button -2 and the right release as -1.
    const std::vector<std::string> expect = {
        "0 mouse-move\t31 0",    "0 mouse-enter\t",       "0 mouse-pos\t31 32",
        "0 mouse-move\t-31 -31", "0 mouse-move\t-31 -31", "0 mouse-move\t0 0",
        "0 mouse-down\t-2",      "0 mouse-move\t0 0",     "0 mouse-up\t-1",
        "0 mouse-pos\t1 -30",
    };
    EXPECT_EQ(got, expect);
}

TEST_F(RecordTest, EveryWindowEventHasItsRecord) {
    Send(WM_CHAR, 'x', 1);
    // The wheel delta is in the high half of wParam. One notch of -120 is recorded as -1.
    Send(WM_MOUSEWHEEL, MakeLParam(0, -120), 0);
    Send(WM_ACTIVATEAPP, 0, 0);
    Send(WM_ACTIVATEAPP, 1, 0);
    Send(WM_SIZE, SIZE_MINIMIZED, 0);
    Send(WM_SIZE, SIZE_RESTORED, 0);
    // Bit 29 of lParam is the Alt flag of a system key. These messages are recorded as ordinary
    // key-down and key-up of 'A' (65).
    Send(WM_SYSKEYDOWN, 'A', 1u << 29);
    Send(WM_SYSKEYUP, 'A', 1u << 29);
    Send(WM_TIMER, kWindowTimerId, 0); // not recorded
    // Creating the main window adds a screen-mode record. The WM_TIMER message above adds no
    // record.
    app->CreateMainWindow();
    Send(WM_CLOSE, 0, 0);
    // The HTTP record keeps the id, the result and the body length (4 for "body").
    app->RecordHttpResult(7, 2, "body");
    std::vector<std::string> got;
    for (const DemoEvent& e : Decode(app->demo.buffer))
        got.push_back(Describe(e));
    const std::vector<std::string> expect = {
        "0 char\t120",
        "0 wheel\t-1",
        "0 activate\t0",
        "0 activate\t1",
        "0 minimize\t1",
        "0 minimize\t0",
        "0 key-down\t65",
        "0 key-up\t65",
        "0 screen-mode\twindowed 1 refresh 60",
        "0 close\t",
        "0 http-result\tid 7 result 2 length 4",
    };
    EXPECT_EQ(got, expect);
}

// Writes a demo file from parts, for the loader's refusals.
std::vector<uint8_t> DemoBytes(const std::string& version, uint32_t format = 2,
                               const std::vector<DemoMarker>& markers = {}) {
    // Only the version, format and markers vary between calls. Seed 99, end tick 500 and a
    // single-byte stream stay fixed, so a refusal comes from the part a test changed.
    DemoFileContents d;
    d.formatVersion = format;
    d.seed = 99;
    d.productVersion = version;
    d.markers = markers;
    d.endTick = 500;
    d.events = {0x00};
    return FormatDemoFile(d);
}

// Uses no AppFixture. Each test gets a folder named after itself and an app whose own version is
// "1.1", the version the loaded file must name.
class LoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = OutDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        app = std::make_unique<TestApp>(std::make_unique<NullPlatform>());
        app->productVersion = "1.1";
        app->demoFileName = (dir / "d.dmo").string();
    }
    void Write(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WriteFileBytes(app->demoFileName, bytes.data(), bytes.size()));
    }
    // Returns "ok" or the loader's exact error text, so each refusal can be told apart from the
    // others.
    std::string Load() {
        std::string error;
        return app->LoadDemoFile(error) ? "ok" : error;
    }
    fs::path dir;
    std::unique_ptr<TestApp> app;
};

TEST_F(LoadTest, TheThreeRefusals) {
    // No file has been written yet in this fresh folder.
    EXPECT_EQ(Load(), "Demo file not found: " + app->demoFileName);
    Write(DemoBytes("1.0"));
    // A file that is well formed but written for another version is refused with that version
    // named in the message.
    EXPECT_EQ(Load(), "This demo file appears to be for '1.0'");
    std::vector<uint8_t> bytes = DemoBytes("1.1");
    // Flips one bit in the first byte, part of the file's leading magic.
    bytes[0] ^= 1;
    Write(bytes);
    EXPECT_EQ(Load(), "Invalid demo file.");
    Write(DemoBytes("1.1"));
    EXPECT_EQ(Load(), "ok");
}

TEST_F(LoadTest, DamagedFilesAreRefusedWholeAtEveryLength) {
    std::vector<DemoMarker> markers = {{"start", 10}, {"boss", 400}};
    std::vector<uint8_t> good = DemoBytes("1.1", 2, markers);
    // Every cut of the file is refused (a cut inside the stream leaves no stream byte).
    for (size_t n = 0; n < good.size(); ++n) {
        Write(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
        EXPECT_EQ(Load(), "Invalid demo file.") << "cut at " << n;
    }
    Write(good);
    ASSERT_EQ(Load(), "ok");
    // Once the whole file loads, the markers and the end tick come through intact.
    ASSERT_EQ(app->demo.markers.size(), 2u);
    EXPECT_EQ(app->demo.markers[1].name, "boss");
    EXPECT_EQ(app->demo.markers[1].tick, 400);
    EXPECT_EQ(app->demo.endTick, 500);
}

TEST_F(LoadTest, ALyingMarkerCountOrBlockLengthIsRefused) {
    std::vector<uint8_t> good = DemoBytes("1.1", 2, {{"m", 1}});
    // This is the offset where the marker block starts: 4 + 4 + 4 + 2 + 3 = 17. Its first 4 bytes
    // hold the block length and the next 4 hold the marker count, lowest byte first.
    size_t block = 4 + 4 + 4 + 2 + 3; // magic, format, seed, version length, "1.1"
    auto count = good;
    count[block + 4] = 0xFF; // count 0x..FF with one marker present
    count[block + 7] = 0x7F;
    Write(count);
    EXPECT_EQ(Load(), "Invalid demo file.");
    auto two = good;
    // Raises the count to 2 while the block still holds only one marker.
    two[block + 4] = 2;
    Write(two);
    EXPECT_EQ(Load(), "Invalid demo file.");
    auto length = good;
    // Sets the lowest and highest bytes of the block length, giving a length far beyond the file's
    // end.
    length[block] = 0xF0;
    length[block + 3] = 0x7F;
    Write(length);
    EXPECT_EQ(Load(), "Invalid demo file.");
}

TEST_F(LoadTest, OversizedFilesAreRefusedAndFormatOneHasNoMarkers) {
    // Format 1 files carry no marker block, yet they still load.
    Write(DemoBytes("1.1", 1));
    EXPECT_EQ(Load(), "ok");
    EXPECT_TRUE(app->demo.markers.empty());
    Write(DemoBytes("1.1"));
    // The valid start of the file is kept, so only its size, one byte over kMaxDemoFileBytes,
    // makes it invalid.
    fs::resize_file(app->demoFileName, kMaxDemoFileBytes + 1); // sparse
    EXPECT_EQ(Load(), "Invalid demo file.");
}

TEST_F(LoadTest, LoadingSeedsTheGeneratorFromTheFile) {
    Write(DemoBytes("1.1"));
    // Seeds with 1 first, so matching the sequence of SeedRand(99) shows the seed came from the
    // file.
    SeedRand(1);
    ASSERT_EQ(Load(), "ok");
    int first = Rand();
    SeedRand(99);
    EXPECT_EQ(first, Rand());
    // The loaded seed is also kept in randSeed.
    EXPECT_EQ(app->randSeed, 99u);
}

TEST(DemoFileFormat, WrittenFilesReadBackWithTheirHeader) {
    fs::path dir = OutDir("format");
    auto p = std::make_unique<NullPlatform>();
    // The fake clock's 4242 reappears below as the seed written into the file.
    p->clock.Set(4242);
    TestApp app(std::move(p));
    app.productVersion = "1.0";
    app.ParseCommandLine("-record");
    app.demoFileName = (dir / "w.dmo").string();
    app.Init();
    app.demo.markers = {{"here", 3}};
    // The written end tick is taken from updateCount, here 77.
    app.updateCount = 77;
    app.WriteDemoFile();
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(ReadFileBytes(app.demoFileName, bytes, 1 << 20));
    DemoFileContents d;
    ASSERT_TRUE(ParseDemoFile(bytes.data(), bytes.size(), d));
    // Checks the first and fourth bytes of the header the writer puts at the start of the file.
    EXPECT_EQ(bytes[0], 0x78);
    EXPECT_EQ(bytes[3], 0x42);
    // The writer uses format 3, while the loader tests also accept formats 1 and 2.
    EXPECT_EQ(d.formatVersion, 3u);
    EXPECT_EQ(d.seed, 4242u);
    EXPECT_EQ(d.productVersion, "1.0");
    EXPECT_EQ(d.endTick, 77);
    ASSERT_EQ(d.markers.size(), 1u);
    EXPECT_EQ(d.markers[0].name, "here");
    // The recorded stream, closed by the end record at the end tick.
    EXPECT_GE(d.events.size(), app.demo.buffer.GetDataLen());
    const DemoStreamCheck check = CheckDemoStream(d);
    EXPECT_TRUE(check.valid) << check.problem;
    EXPECT_FALSE(check.truncated);
    // The stream parses cleanly up to the end record, whose tick equals the end tick of 77.
    EXPECT_EQ(check.lastTick, 77);
    app.ParseCommandLine("-play"); // nothing more to write
}

TEST(DemoFileFormat, ARecordingThatCannotBeWrittenIsReportedAndKeepsTheOldFile) {
    fs::path dir = OutDir("unwritable");
    auto p = std::make_unique<NullPlatform>();
    TestApp app(std::move(p));
    app.ParseCommandLine("-record");
    app.Init();
    // A folder where the file would go: the rename cannot replace it.
    app.demoFileName = (dir / "taken.dmo").string();
    fs::create_directories(dir / "taken.dmo" / "inside");
    ::testing::internal::CaptureStderr();
    app.WriteDemoFile();
    // The stderr message names the target file. Its text after ": " is not checked.
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The demo could not be written to " + app.demoFileName + ": "),
              std::string::npos)
        << err;
    EXPECT_TRUE(fs::is_directory(dir / "taken.dmo" / "inside"));
    // The temporary file beside the target is removed after the rename fails.
    EXPECT_FALSE(fs::exists(dir / "taken.dmo.tmp"));
    app.ParseCommandLine("-play"); // nothing more to write
}

// A player on a hand-made stream.
class PlayTest : public ::testing::Test {
  protected:
    // Initialises the app in its normal mode with a focused LogWidget, then switches to playback.
    // The end tick of 1000 is what the control tests count back from.
    void SetUp() override {
        auto p = std::make_unique<NullPlatform>();
        platform = p.get();
        app = std::make_unique<TestApp>(std::move(p));
        app->registryKey = "FernwoodWorks\\Spattix";
        app->Init();
        widget = std::make_unique<LogWidget>();
        app->widgetManager->AddWidget(widget.get());
        app->widgetManager->SetFocus(widget.get());
        // Drops whatever the widget logged while it was added and focused, so tests see only the
        // played input.
        widget->ownLog.clear();
        // Turn it into a player of `stream`.
        app->ParseCommandLine("-play");
        app->demo.endTick = 1000;
    }
    void TearDown() override { app->widgetManager->RemoveWidget(widget.get()); }
    // Writes a record header in the same layout as recording: 4-bit gap, flag 0, 5-bit code. The
    // caller then writes the payload.
    void Command(int gap, int code) {
        stream.WriteNumBits(static_cast<uint32_t>(gap), 4);
        stream.WriteNumBits(0, 1);
        stream.WriteNumBits(static_cast<uint32_t>(code), 5);
    }
    // Points playback at the hand-built stream. needNextRecord makes the player read the first
    // header before anything is due.
    void Start() {
        app->demo.buffer.SetData(stream.GetDataPtr(), stream.GetDataLen());
        app->demo.nextEventTick = 0;
        app->demo.needNextRecord = true;
    }
    // Ticks and plays like the main loop: events first, then a tick if allowed.
    void Step() {
        app->PlayDemoEvents();
        app->TryUpdate();
    }

    NullPlatform* platform = nullptr;
    std::unique_ptr<TestApp> app;
    std::unique_ptr<LogWidget> widget;
    Buffer stream;
};

TEST_F(PlayTest, EventsLandOnTheirRecordedTicks) {
    // Key down and char are due at tick 2 (gap 2, then gap 0). The wheel is due at tick 5 (gap 3).
    Command(2, DEMO_KEY_DOWN);
    stream.WriteByte('Q');
    Command(0, DEMO_KEY_CHAR);
    stream.WriteByte('q');
    Command(3, DEMO_MOUSE_WHEEL);
    stream.WriteByte(static_cast<uint8_t>(-1));
    Start();
    std::vector<int> ticksOfEvents;
    for (int i = 0; i < 10; ++i) {
        size_t before = widget->ownLog.size();
        Step();
        // Step plays events before it ticks, so an event seen in a step was due at updateCount -
        // 1. Both tick-2 events show up in one step, giving the result 2, 5.
        if (widget->ownLog.size() != before) ticksOfEvents.push_back(app->updateCount - 1);
    }
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"key 81", "char q", "wheel -1"}));
    EXPECT_EQ(ticksOfEvents, (std::vector<int>{2, 5}));
}

TEST_F(PlayTest, NoTickRunsWhileARecordIsDue) {
    Command(1, DEMO_KEY_DOWN);
    stream.WriteByte('A');
    Start();
    EXPECT_TRUE(app->TryUpdate());  // tick 0 -> 1
    EXPECT_FALSE(app->TryUpdate()); // the key is due at 1
    EXPECT_FALSE(app->TryUpdate());
    EXPECT_EQ(app->updateCount, 1);
    // Playing the key that is due releases the held tick.
    app->PlayDemoEvents();
    EXPECT_TRUE(app->TryUpdate());
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"key 65"}));
    // After the last record the program keeps ticking without input.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(app->TryUpdate());
}

TEST_F(PlayTest, TheLoadingHandOverWaitsForTheDemo) {
    // The loader thread finishes at once, but the hand-over happens only when the record's tick 3
    // is reached. After that, ticks run normally to 6.
    Command(3, DEMO_LOADING_COMPLETE);
    Start();
    app->StartLoadingThread();
    app->WaitForLoadingThread();
    for (int i = 0; i < 6; ++i)
        Step();
    EXPECT_EQ(app->loadingCompleteCalls, 1);
    EXPECT_TRUE(app->loadingComplete);
    EXPECT_EQ(app->updateCount, 6);
    EXPECT_TRUE(app->demo.loadingComplete);
}

TEST_F(PlayTest, ALoadingCompleteTheLoaderHasNotReachedHoldsTheTicks) {
    // The record is due at tick 0, but the loader thread was never started. Playback waits for it
    // and no tick runs.
    Command(0, DEMO_LOADING_COMPLETE);
    Start();
    Step();
    EXPECT_EQ(app->updateCount, 0);
    EXPECT_FALSE(app->loadingComplete);
}

TEST_F(PlayTest, SynchronousRecordsAnswerRegistryFileAndSyncReads) {
    // Registry read of an integer 5, a failed write, a file read, a sync.
    Command(1, DEMO_REGISTRY_READ);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(REG_DWORD, 32);
    stream.WriteNumBits(4, 32);
    const uint8_t five[] = {5, 0, 0, 0};
    stream.WriteBytes(five, 4);
    Command(0, DEMO_REGISTRY_WRITE);
    stream.WriteNumBits(0, 1);
    Command(0, DEMO_FILE_READ);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(3, 32);
    stream.WriteBytes(reinterpret_cast<const uint8_t*>("abc"), 3);
    Command(0, DEMO_SYNC);
    stream.WriteNumBits(2, 32);
    stream.WriteBytes(reinterpret_cast<const uint8_t*>("hi"), 2);
    Command(0, DEMO_KEY_DOWN);
    stream.WriteByte('K');
    Start();
    // Counts every use of the real settings store, so the check below shows that the answers came
    // only from the demo.
    int storeUse = platform->settingsHive->readCount + platform->settingsHive->writeCount;

    // The records are taken whatever their tick, in order.
    int v = 0;
    EXPECT_TRUE(app->RegistryReadInteger("Anything", v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(app->RegistryWriteInteger("Anything", 1));
    Buffer file;
    EXPECT_TRUE(app->ReadBufferFromFile("/no/such/file", file));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetDataPtr()), file.GetDataLen()),
              "abc");
    std::string s = "live";
    app->DemoSyncString(s);
    EXPECT_EQ(s, "hi");
    // A read the demo does not hold fails and leaves the pending key in place.
    EXPECT_FALSE(app->RegistryReadInteger("More", v));
    // The answers, including the failed read, left the real store untouched.
    EXPECT_EQ(platform->settingsHive->readCount + platform->settingsHive->writeCount, storeUse);
    Step();
    // The key follows the records at tick 1. The first step ticks from 0 to 1 and the second step
    // plays the key.
    Step();
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"key 75"}));
    // Bypassing the demo reads the real file.
    EXPECT_FALSE(app->ReadBufferFromFile("/no/such/file", file, true));
}

TEST_F(PlayTest, ARecordCutOffByTheEndStopsPlayback) {
    Command(0, DEMO_REGISTRY_READ);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(REG_DWORD, 32);
    // This length is larger than the remaining stream, so the read fails instead of taking bytes.
    stream.WriteNumBits(0x7FFFFFFF, 32); // a length the stream cannot hold
    Command(0, DEMO_MOUSE_POS);
    // The mouse-pos record lacks its y, so the stream ends mid-record.
    stream.WriteNumBits(5, 12); // y missing
    Start();
    int v = 0;
    EXPECT_FALSE(app->RegistryReadInteger("X", v));
    for (int i = 0; i < 5; ++i)
        Step();
    // Even after the broken records, steps keep ticking without input.
    EXPECT_GE(app->updateCount, 4);
}

TEST_F(PlayTest, MouseRecordsMoveTheRecordedPointer) {
    Command(0, DEMO_MOUSE_POS);
    stream.WriteNumBits(100, 12);
    stream.WriteNumBits(static_cast<uint32_t>(-4), 12);
    // After the absolute 100,-4, a record with gap 0, flag 1 and next bit 0 moves by 6-bit steps
    // of -32 and +31, to 68,27. The next record has flag 1, then two 1 bits, and presses the 3-bit
    // button -2 at that spot.
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(0, 1);
    stream.WriteNumBits(static_cast<uint32_t>(-32), 6);
    stream.WriteNumBits(31, 6);
    stream.WriteNumBits(0, 4);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(1, 1);
    stream.WriteNumBits(static_cast<uint32_t>(-2), 3);
    Command(0, DEMO_MOUSE_EXIT);
    Start();
    Step();
    EXPECT_EQ(app->demo.mouseX, 68);
    EXPECT_EQ(app->demo.mouseY, 27);
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"down 68,27 -2", "leave"}));
    EXPECT_FALSE(app->mouseInWindow);
}

TEST_F(PlayTest, FocusMinimiseAndCloseRecords) {
    Command(0, DEMO_ACTIVATE);
    // Deactivating mutes once (muteCount 1). Minimising at tick 1 adds a second mute. At tick 2,
    // restoring and reactivating bring muteCount back to 0. The close at tick 3 starts the
    // shutdown.
    stream.WriteNumBits(0, 1);
    Command(1, DEMO_SIZE);
    stream.WriteByte(1);
    Command(1, DEMO_SIZE);
    stream.WriteByte(0);
    Command(0, DEMO_ACTIVATE);
    stream.WriteNumBits(1, 1);
    Command(1, DEMO_CLOSE);
    Start();
    Step();
    EXPECT_FALSE(app->active);
    EXPECT_EQ(app->muteCount, 1);
    Step();
    EXPECT_TRUE(app->minimized);
    EXPECT_EQ(app->muteCount, 2);
    Step();
    EXPECT_FALSE(app->minimized);
    EXPECT_TRUE(app->active);
    EXPECT_EQ(app->muteCount, 0);
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"lost", "got"}));
    Step();
    EXPECT_TRUE(app->shuttingDown);
}

TEST_F(PlayTest, PlaybackControlCharacters) {
    Start();
    struct Case {
        char c;
        int target;
    };
    // Seconds before the end at 100 ticks per second.
    const Case targets[] = {{'0', 1000},        {'4', 1000 - 12000}, {'5', 1000 - 9000},
                            {'6', 1000 - 6000}, {'7', 1000 - 3000},  {'8', 0},
                            {'9', 500}};
    // At 100 ticks per second, '4' to '7' go back 120, 90, 60 and 30 seconds from end tick 1000.
    // So those targets can be negative. '0' goes to the end, '8' to tick 0, and '9' to half of
    // endTick.
    for (const Case& c : targets) {
        EXPECT_TRUE(app->DemoControlChar(c.c));
        EXPECT_EQ(app->fastForwardTarget, c.target) << c.c;
    }
    app->DemoControlChar('+');
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.5);
    app->DemoControlChar('-');
    app->DemoControlChar('-');
    // '+' multiplies the speed by 1.5 and '-' divides it by 1.5. From 1.5, two presses give 1.0
    // and then 1/1.5.
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.0 / 1.5);
    app->DemoControlChar('=');
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.0);
    app->DemoControlChar('p');
    EXPECT_TRUE(app->paused);
    app->DemoControlChar('P');
    EXPECT_FALSE(app->paused);
    app->DemoControlChar('m');
    EXPECT_TRUE(app->fastForwardToMarker);
    app->fastForwardToMarker = false;
    app->updateCount = 20;
    app->DemoControlChar('n');
    // 'n' aims one tick past the current count (20 + 1) and sets stepOnce.
    EXPECT_EQ(app->fastForwardTarget, 21);
    EXPECT_TRUE(app->stepOnce);
    // An unhandled character returns false.
    EXPECT_FALSE(app->DemoControlChar('x'));

    app->DemoControlChar('s');
    EXPECT_EQ(app->musicVolume, 0.0);
    EXPECT_EQ(app->sfxVolume, 0.0);
    app->DemoControlChar('S');
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app->sfxVolume, 0.85);
    // Silenced at the end, the volumes come back before they are saved.
    app->DemoControlChar('s');
    // 's' at shutdown is undone before the volumes are saved, so 0.85 is restored.
    app->Shutdown();
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.85);
}

TEST_F(PlayTest, ControlCharactersArriveThroughTheWindowProcedure) {
    Start();
    app->WindowProc(kMainWindowHandle, WM_CHAR, '+', 1);
    // The speed changes before the queue is processed, so WindowProc itself handles control
    // characters during playback.
    EXPECT_DOUBLE_EQ(app->updateSpeed, 1.5);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(widget->ownLog.empty()); // live input is not dispatched during playback
}

TEST_F(PlayTest, JumpToTimeCountsBackFromTheEnd) {
    // A typed time counts back from endTick by its value plus one more second. "1:30" is 9000 +
    // 100 ticks, "0:0:5" is 500 + 100, and "2" is 200 + 100.
    EXPECT_TRUE(app->JumpToDemoTime("1:30"));
    EXPECT_EQ(app->fastForwardTarget, 1000 - 9100);
    app->demo.endTick = 20000;
    app->JumpToDemoTime("0:0:5");
    EXPECT_EQ(app->fastForwardTarget, 20000 - 600);
    app->JumpToDemoTime("2");
    EXPECT_EQ(app->fastForwardTarget, 20000 - 300);
}

TEST_F(PlayTest, ClockAndMarkerTexts) {
    // An end of 372500 ticks reads as 01:02:05 at tick 0. Past the end, the clock stays at zero.
    app->demo.endTick = 100 * (3600 + 2 * 60 + 5);
    app->updateCount = 0;
    EXPECT_EQ(app->GetDemoClockText(), "01:02:05");
    app->updateCount = app->demo.endTick + 50;
    EXPECT_EQ(app->GetDemoClockText(), "00:00:00");
    app->updateCount = 100;
    // Only markers after the current tick are listed. For "boss", 372500 - 6100 = 366400 ticks
    // remain, which is 01:01:04.
    app->demo.markers = {{"past", 50}, {"now", 100}, {"boss", 6100}};
    auto entries = app->GetMarkerListEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, "boss (01:01:04)");
    EXPECT_EQ(entries[0].second, 6100);
}

TEST_F(PlayTest, FastForwardRunsMutedAndRedrawsOncePerSecond) {
    Start();
    app->loadingComplete = app->demo.loadingComplete = true;
    struct TickCost : Widget {
        explicit TickCost(FakeClock* c) : clock(c) {}
        // Each tick advances the fake clock by 10, so time passes during fast-forward as the ticks
        // run.
        void Update() override {
            Widget::Update();
            clock->Advance(10);
        }
        FakeClock* clock;
    } cost(&platform->clock);
    app->widgetManager->AddWidget(&cost);
    app->fastForwardTarget = 350;
    int draws = app->drawCount;
    EXPECT_TRUE(app->RunFrameStep(true));
    EXPECT_TRUE(app->IsMuted());
    // The first fast-forward step runs 100 ticks muted and then draws once.
    EXPECT_EQ(app->updateCount, 100); // a second of ticks, then a picture
    EXPECT_EQ(app->drawCount, draws + 1);
    for (int guard = 0; guard < 100 && app->updateCount < 350; ++guard)
        app->RunFrameStep(true);
    // The step that reaches the target goes on as a normal step.
    EXPECT_GE(app->updateCount, 350);
    // The step that reaches 350 finishes as a normal step and may tick once more. Sound comes back
    // with no automatic mute left over.
    EXPECT_LE(app->updateCount, 351);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_EQ(app->autoMuteCount, 0);
    app->widgetManager->RemoveWidget(&cost);
}

TEST_F(PlayTest, SingleStepTicksOnceAndDrawsWhilePaused) {
    Start();
    app->loadingComplete = app->demo.loadingComplete = true;
    app->DemoControlChar('p');
    app->RunFrameStep(true);
    // While paused, a frame step runs no tick.
    EXPECT_EQ(app->updateCount, 0);
    int draws = app->drawCount;
    app->DemoControlChar('n');
    app->RunFrameStep(true);
    EXPECT_EQ(app->updateCount, 1);
    // 'n' runs exactly one tick and draws it unmuted. The next step is paused again.
    EXPECT_EQ(app->drawCount, draws + 1);
    EXPECT_FALSE(app->IsMuted());
    app->RunFrameStep(true);
    EXPECT_EQ(app->updateCount, 1);
}

} // namespace
} // namespace Vell::apptest
