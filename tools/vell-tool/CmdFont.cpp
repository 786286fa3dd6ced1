/*
 * Loads a font descriptor the way the game would, optionally at a point size and with tags, then
 * builds the active layers. It prints the font's metrics and the width of each --measure string.
 * Descriptor and layer errors go to standard error and exit with 1.
 */
#include <cstdio>
#include <memory>
#include <sstream>

#include "Tool.h"
#include "framework/font/FontData.h"
#include "framework/font/ImageFont.h"

namespace VellTool {
namespace {

int RunFont(const Args& args) {
    if (args.empty() || args[0].rfind("--", 0) == 0) return UsageError("font");
    const std::string& file = args[0];
    long long size = 0;
    bool hasSize = false;
    std::vector<std::string> tags;
    std::vector<std::string> measures;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Every option takes a value, so an option in last place is a usage error.
        if (i + 1 >= args.size()) return UsageError("font");
        const std::string& value = args[++i];
        if (opt == "--size") {
            // The size must fit a signed 32-bit int before the cast below; -2147483648 itself is
            // refused.
            if (!ParseInt(value, size) || size < -2147483647LL || size > 2147483647LL) return UsageError("font");
            hasSize = true;
        } else if (opt == "--tags") {
            std::stringstream ss(value);
            std::string tag;
            // "a,,b" gives the tags a and b: empty pieces are dropped.
            while (std::getline(ss, tag, ','))
                if (!tag.empty()) tags.push_back(tag);
        } else if (opt == "--measure") {
            measures.push_back(value);
        } else {
            return UsageError("font");
        }
    }

    auto data = std::make_shared<Vell::FontData>();
    data->errorDisplay = nullptr; // the text is printed below instead
    // When loading fails without recording any error text, the generic "cannot read" message is
    // printed instead.
    if (!data->LoadDescriptor(nullptr, file)) {
        if (data->errors.empty())
            std::fprintf(stderr, "vell-tool font: cannot read %s\n", file.c_str());
        else
            std::fprintf(stderr, "%s\n", data->GetErrorText().c_str());
        return 1;
    }
    Vell::ImageFont font(data);
    if (hasSize) font.SetPointSize(static_cast<int>(size));
    for (const auto& tag : tags) font.AddTag(tag);
    // Layers are built before the error check so that a layer failing at this size is caught
    // there; only the last recorded error is printed.
    font.EnsureActiveLayers();
    // A layer that cannot be built at this size is the descriptor's error too.
    if (!data->errors.empty()) {
        std::fprintf(stderr, "%s\n", data->errors.back().c_str());
        return 1;
    }
    std::printf("ascent %d padding %d height %d linespacing %d\n", font.GetAscent(), font.GetAscentPadding(),
                font.GetHeight(), font.GetLineSpacing());
    for (const auto& text : measures) std::printf("width %s %d\n", Escape(text).c_str(), font.StringWidth(text));
    return 0;
}

const ToolCommand kFont("font", "font FILE [--size N] [--tags A,B] [--measure TEXT]...", RunFont);

} // namespace
} // namespace VellTool
