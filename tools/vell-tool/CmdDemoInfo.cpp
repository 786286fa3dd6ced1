/*
 * Prints a demo recording as text once it passes the same stream check the player applies: the
 * header fields and markers first, then one line per event record. A missing, unparsable, refused
 * or truncated file exits with 1.
 */
#include <cstdio>
#include <memory>

#include "Tool.h"
#include "framework/demo/DemoFile.h"
#include "framework/util/Path.h"

namespace VellTool {
namespace {

// The header as NAME<TAB>VALUE lines, then one line per record:
// TICK<TAB>KIND<TAB>payload.
int RunDemoInfo(const Args& args) {
    if (args.size() != 1) return UsageError("demo-info");
    // The file is opened only to tell a missing file apart from a bad one. It is closed again
    // before ReadFileBytes reads it whole, up to kMaxDemoFileBytes.
    std::unique_ptr<std::FILE, Vell::FileCloser> f(Vell::OpenFile(args[0], "rb"));
    if (!f) {
        std::fprintf(stderr, "Demo file not found: %s\n", args[0].c_str());
        return 1;
    }
    f.reset();
    std::vector<unsigned char> bytes;
    Vell::DemoFileContents demo;
    if (!Vell::ReadFileBytes(args[0], bytes, Vell::kMaxDemoFileBytes) ||
        !Vell::ParseDemoFile(bytes.data(), bytes.size(), demo)) {
        std::fprintf(stderr, "Invalid demo file.\n");
        return 1;
    }
    // Refused as the player refuses it: nothing is printed of a file no
    // recording can be.
    const Vell::DemoStreamCheck check = Vell::CheckDemoStream(demo);
    if (!check.valid) {
        std::fprintf(stderr, "Invalid demo file. (%s)\n", check.problem.c_str());
        return 1;
    }
    std::printf("version\t%u\n", demo.formatVersion);
    std::printf("seed\t%u\n", demo.seed);
    std::printf("product\t%s\n", Escape(demo.productVersion).c_str());
    std::printf("markers\t%zu\n", demo.markers.size());
    for (const Vell::DemoMarker& m : demo.markers)
        std::printf("marker\t%s\t%d\n", Escape(m.name).c_str(), m.tick);
    std::printf("end-tick\t%d\n", demo.endTick);

    Vell::Buffer stream;
    stream.SetData(demo.events);
    // tick starts at 0, is passed by reference to every ReadDemoEvent call and is never reset
    // between records.
    int tick = 0;
    Vell::DemoEvent ev;
    // When fewer bits are left than the smallest record needs, the stream counts as done and those
    // leftover bits are not read.
    while (stream.BitsRemaining() >= Vell::kMinDemoRecordBits) {
        size_t at = stream.GetReadPos();
        if (!Vell::ReadDemoEvent(stream, tick, ev)) {
            std::fprintf(stderr, "damaged record at bit %zu of the event stream\n", at);
            return 1;
        }
        std::printf("%d\t%s\n", ev.tick, Vell::DescribeDemoEvent(ev).c_str());
    }
    // A truncated recording still has every readable record printed before it exits with 1.
    if (check.truncated) {
        std::fprintf(stderr, "truncated: the recording stops after tick %d\n", check.lastTick);
        return 1;
    }
    return 0;
}

const ToolCommand kDemoInfo("demo-info", "demo-info FILE", RunDemoInfo);

} // namespace
} // namespace VellTool
