// Placeholder bodies: the display back end is being written; Init fails.
#include "framework/graphics/DDInterface.h"

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"

namespace Vell {

DDInterface::DDInterface(Platform& p, DisplayHost& h) : platform(p), host(h) {}
DDInterface::~DDInterface() = default;
int DDInterface::Init(bool) { return RESULT_FAIL; }
bool DDInterface::Redraw(const Rect*) { return false; }
DDImage* DDInterface::GetScreenImage() { return screenImage.get(); }
void DDInterface::SetVideoOnlyDraw(bool v) { videoOnlyDraw = v; }
void DDInterface::SetCursorPos(int x, int y) {
    cursorX = x;
    cursorY = y;
}
std::string DDInterface::ResultName(int code) const {
    static const char* const names[] = {"RESULT_OK",
                                        "RESULT_FAIL",
                                        "RESULT_DD_CREATE_FAIL",
                                        "RESULT_SURFACE_FAIL",
                                        "RESULT_EXCLUSIVE_FAIL",
                                        "RESULT_DISPCHANGE_FAIL",
                                        "RESULT_INVALID_COLORDEPTH"};
    if (code >= 0 && code <= 6) return names[code];
    return "RESULT_UNKNOWN";
}
int64_t DDInterface::GetTotalVideoMemory() { return 0; }
int64_t DDInterface::GetUsedVideoMemory() { return 0; }
void DDInterface::AddDDImage(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    images.insert(image);
}
void DDInterface::RemoveDDImage(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    images.erase(image);
}
std::recursive_mutex& DDInterface::DisplayLock() { return ImageRegistry::Instance().DisplayLock(); }
std::string DDInterface::TesterFailure() const { return tester ? tester->failureReason : ""; }
std::string DDInterface::TesterWarning() const { return tester ? tester->warning : ""; }

} // namespace Vell
