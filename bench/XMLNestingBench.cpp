// Reading XML files nested 1,000, 10,000 and 100,000 levels deep.
//
//   cmake --preset bench && ninja -C build/bench XMLNestingBench && build/bench/XMLNestingBench
//
// Each element carries the names of every tag open around it, so without a
// bound the work grows with the square of the depth (10,000 levels took
// seconds, 100,000 minutes). The reader stops at its depth limit with
// "Nesting Too Deep", so a deeper file costs no more than one at the limit.
//
//   XMLNestingRead/N   one file of N nested tags read element by element until
//                      the end or the error; time per file, and elements read
//   XMLFlatRead/N      N sibling tags at depth 1, the same amount of text, for
//                      comparison
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "framework/resource/XMLParser.h"

namespace {

std::string WriteFile(const std::string& text, const char* name) {
    const std::string path = "/tmp/vell-xmlbench-" + std::to_string(getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

void ReadAll(benchmark::State& state, const std::string& path) {
    int64_t elements = 0;
    for (auto _ : state) {
        Vell::XMLParser parser;
        if (!parser.OpenFile(path)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        Vell::XMLElement e;
        while (parser.ReadElement(&e))
            ++elements;
        benchmark::DoNotOptimize(e);
    }
    state.counters["elements"] =
        benchmark::Counter(static_cast<double>(elements) / static_cast<double>(state.iterations()));
    std::remove(path.c_str());
}

void XMLNestingRead(benchmark::State& state) {
    const auto depth = static_cast<size_t>(state.range(0));
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<level>\n";
    for (size_t i = 0; i < depth; ++i)
        text += "</level>";
    ReadAll(state, WriteFile(text, "nested.xml"));
}

void XMLFlatRead(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::string text = "<top>\n";
    for (size_t i = 0; i < count; ++i)
        text += "<level>\n</level>";
    text += "</top>";
    ReadAll(state, WriteFile(text, "flat.xml"));
}

} // namespace

BENCHMARK(XMLNestingRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(XMLFlatRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
