/*
 * Builds demo files in memory with Vell::Buffer and FormatDemoFile, runs demo-info on them, and
 * checks the header lines, the one line per event, and the errors for missing, invalid and
 * truncated files. Each event starts with a header written by Command. The expected output shows
 * ticks adding up from each header's gap field.
 */
#include "ToolRunner.h"
#include "framework/demo/DemoFile.h"

using namespace ToolTest;

namespace {

std::string WriteDemo(const std::string& dir, const Vell::DemoFileContents& demo) {
    std::vector<uint8_t> bytes = Vell::FormatDemoFile(demo);
    return WriteText(dir, "d.dmo", std::string(bytes.begin(), bytes.end()));
}

// Writes one event header: a 4-bit tick gap, a 0 flag bit, then a 5-bit command code; the mouse
// move below sets that flag bit to 1 and follows it with a 0 bit instead.
void Command(Vell::Buffer& b, int gap, int code) {
    b.WriteNumBits(static_cast<uint32_t>(gap), 4);
    b.WriteNumBits(0, 1);
    b.WriteNumBits(static_cast<uint32_t>(code), 5);
}

TEST(DemoInfo, PrintsTheHeaderAndOneLinePerEvent) {
    Vell::Buffer b;
    Command(b, 0, Vell::DEMO_SCREEN_MODE);
    b.WriteByte(1);
    b.WriteByte(60);
    // Tick trace: screen-mode at gap 0 is tick 0, filler at gap 15 is 15, key-down at gap 5 is 20,
    // the mouse move at gap 0 stays 20, registry-read at gap 1 is 21, and close at gap 0 stays 21,
    // which matches endTick.
    Command(b, 15, Vell::DEMO_FILLER);
    Command(b, 5, Vell::DEMO_KEY_DOWN);
    b.WriteByte('Q');
    b.WriteNumBits(0, 4); // a relative mouse move of -3, 2
    b.WriteNumBits(1, 1);
    b.WriteNumBits(0, 1);
    // -3 cast to uint32_t and cut to 6 bits is printed back as -3, so the field is read as signed.
    b.WriteNumBits(static_cast<uint32_t>(-3), 6);
    b.WriteNumBits(2, 6);
    Command(b, 1, Vell::DEMO_REGISTRY_READ);
    b.WriteNumBits(1, 1);
    b.WriteNumBits(1, 32);
    b.WriteNumBits(3, 32);
    // The tab in this value and in the marker name is printed as the escape "\t", so the output's
    // own tab separators stay unambiguous.
    b.WriteBytes(reinterpret_cast<const uint8_t*>("a\tb"), 3);
    Command(b, 0, Vell::DEMO_CLOSE);
    Vell::DemoFileContents demo;
    demo.formatVersion = 2; // no end record
    demo.seed = 4357;
    demo.productVersion = "1.0";
    demo.markers = {{"stage\t2", 17}};
    demo.endTick = 21;
    demo.events.assign(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
    Result r = RunTool({"demo-info", WriteDemo(ScratchDir(), demo)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "version\t2\nseed\t4357\nproduct\t1.0\nmarkers\t1\nmarker\tstage\\t2\t17\nend-tick\t21\n"
        "0\tscreen-mode\twindowed 1 refresh 60\n"
        "15\tfiller\t\n"
        "20\tkey-down\t81\n"
        "20\tmouse-move\t-3 2\n"
        "21\tregistry-read\t1 type 1 length 3 a\\tb\n"
        "21\tclose\t\n");
    EXPECT_EQ(r.err, "");
}

TEST(DemoInfo, RefusedFilesGiveTheLoadersMessage) {
    std::string dir = ScratchDir();
    Result missing = RunTool({"demo-info", dir + "/none.dmo"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Demo file not found: " + dir + "/none.dmo\n");
    Result bad = RunTool({"demo-info", WriteText(dir, "bad.dmo", "not a demo at all")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "Invalid demo file.\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(RunTool({"demo-info"}).exitCode, 2);
}

TEST(DemoInfo, ARecordCutOffByTheEndIsReported) {
    Vell::Buffer b;
    Command(b, 2, Vell::DEMO_SYNC);
    // The 32-bit field claims 1000 bytes but only one follows, so the record cannot be read. The
    // header is still printed with end-tick 0, and the error points to bit 0, where that record
    // starts.
    b.WriteNumBits(1000, 32); // more bytes than follow
    b.WriteByte(1);
    Vell::DemoFileContents demo;
    demo.events.assign(b.GetDataPtr(), b.GetDataPtr() + b.GetDataLen());
    Result r = RunTool({"demo-info", WriteDemo(ScratchDir(), demo)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("end-tick\t0\n"), std::string::npos);
    EXPECT_EQ(r.err, "damaged record at bit 0 of the event stream\n");
}

} // namespace
