// Demo files from anywhere: the header, the marker block and every record of
// the event stream must be refused or read without reading past the data.
#include <cstddef>
#include <cstdint>

#include "framework/demo/DemoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::DemoFileContents demo;
    if (!Vell::ParseDemoFile(data, size, demo)) return 0;
    const Vell::DemoStreamCheck check = Vell::CheckDemoStream(demo);
    if (check.valid && (check.lastTick < 0 || check.records < 0)) __builtin_trap();
    Vell::Buffer stream;
    stream.SetData(demo.events);
    int tick = 0;
    Vell::DemoEvent ev;
    while (stream.BitsRemaining() >= Vell::kMinDemoRecordBits &&
           Vell::ReadDemoEvent(stream, tick, ev))
        (void)Vell::DescribeDemoEvent(ev);
    // What was read writes back to a file that reads the same.
    std::vector<uint8_t> again = Vell::FormatDemoFile(demo);
    Vell::DemoFileContents back;
    if (!Vell::ParseDemoFile(again.data(), again.size(), back) || back.events != demo.events ||
        back.markers.size() != demo.markers.size())
        __builtin_trap();
    return 0;
}
