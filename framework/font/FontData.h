#pragma once
// A font descriptor read once and shared by every ImageFont made from it.
// The descriptor is a list of ";"-terminated commands; each defines a value,
// creates a layer or fills in a layer's tables. The first failing command stops
// the load and is reported through FontError.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/font/DataElement.h"
#include "framework/font/FontLayer.h"

namespace Vell {

class Image;
class VellAppBase;

// Loads an image file for LayerSetImage (the application's LoadImageFromFile).
using FontImageLoader = std::function<std::unique_ptr<Image>(const std::string& path)>;
// Shows a descriptor error (the application's fatal-error display).
using FontErrorDisplay = std::function<void(const std::string& text)>;

class FontData {
  public:
    // Limits that keep hostile descriptors from exhausting memory or stack.
    static constexpr size_t kMaxDescriptorBytes = 16u << 20;
    static constexpr int kMaxListDepth = 64;
    static constexpr size_t kMaxValueNodes = 1u << 16;  // one resolved value
    static constexpr size_t kMaxDefineNodes = 1u << 20; // all defines together
    static constexpr size_t kMaxLayers = 128;

    VellAppBase* app = nullptr; // not owned
    int defaultPointSize = 0;
    std::array<uint8_t, 256> charMap{};
    std::map<std::string, std::unique_ptr<Image>> imageCache; // full path -> image
    std::shared_ptr<Image> keptImage;               // a legacy strip shared with its owner, or none
    std::vector<std::unique_ptr<FontLayer>> layers; // creation order; addresses stable
    std::map<std::string, FontLayer*> layerMap;     // upper-cased name
    std::string sourcePath;
    std::string errorPrefix;
    std::string commandContext;
    std::map<std::string, std::unique_ptr<DataElement>> defines; // upper-cased name
    bool initialized = false;

    // Both start as the process-wide defaults; tests and tools replace them.
    // Without a loader, layer images come from the application (LoadLayerImage);
    // without a display, errors go to the application's fatal-error display
    // when an application is set.
    FontImageLoader imageLoader;
    FontErrorDisplay errorDisplay;
    // Every error text as shown, in order (the first is what a fatal display shows).
    std::vector<std::string> errors;

    FontData();
    ~FontData();
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    // The application may install these once at start-up.
    static void SetDefaultImageLoader(FontImageLoader loader);
    static void SetDefaultErrorDisplay(FontErrorDisplay display);

    bool LoadDescriptor(VellAppBase* application, const std::string& path);
    // Runs descriptor text as if read from sourcePath (already set, may be empty).
    bool LoadDescriptorText(const std::string& text);
    bool LoadLegacyMetrics(Image* image, const std::string& path);
    bool ExecuteCommand(const std::string& command);
    void FontError(const std::string& text);
    // The first error shown, or empty.
    std::string GetErrorText() const { return errors.empty() ? std::string() : errors.front(); }

    bool SplitValues(const std::string& text, ListDataElement& out);
    bool ResolveList(const ListDataElement& list, ListDataElement& out);
    DataElement* FindDefine(const std::string& name);
    static bool IsImmediate(const std::string& text);
    static std::string Unquote(const std::string& text);
    bool GetTextValue(const DataElement* e, std::string& out);
    bool GetLayerValue(const DataElement* e, FontLayer*& out);
    bool GetListValue(const DataElement* e, ListDataElement& out);
    bool GetStringList(const DataElement* e, std::vector<std::string>& out);
    bool GetIntList(const DataElement* e, std::vector<int>& out);
    bool GetNumberList(const DataElement* e, std::vector<double>& out);
    static bool ParseInt(const std::string& text, int& out);
    static bool ParseNumber(const std::string& text, double& out);
    static std::string ToText(const DataElement& e);

    // LayerSetImage's path rule: relative to the descriptor's folder, "." and
    // ".." applied, either separator accepted; absolute paths stay as they are.
    static std::string ResolvePath(const std::string& descriptorPath, const std::string& file);
    // A layer image: through the installed loader, else the application's
    // LoadImageFromFile, else DecodeImage.
    std::unique_ptr<Image> LoadLayerImage(const std::string& path);
    // The loader used without either: the image file (alpha companion included)
    // decoded into a MemoryImage.
    static std::unique_ptr<Image> DecodeImage(const std::string& path);

  private:
    bool ResolveInto(const ListDataElement& list, ListDataElement& out, size_t& nodes);
    bool ExecuteValues(ListDataElement& values);
    bool CheckValueSize(const DataElement& e);
    FontLayer* CreateLayerNamed(const std::string& name);
    size_t defineNodes = 0;
};

} // namespace Vell
