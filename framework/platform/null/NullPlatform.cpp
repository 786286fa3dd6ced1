#include "framework/platform/null/NullPlatform.h"

#include <cstdio>

namespace Vell {

bool NullPlatform::InitVideo(std::string* error) {
    if (!videoAvailable && error) *error = "No available video device";
    return videoAvailable;
}

bool NullPlatform::CreateMainWindow(const std::string& t, int width, int height, bool isWindowed,
                                    int x, int y) {
    if (!videoAvailable) return false;
    hasWindow = true;
    title = t;
    windowWidth = width;
    windowHeight = height;
    windowed = isWindowed;
    windowX = x;
    windowY = y;
    ++createWindowCount;
    return true;
}

bool NullPlatform::Present(const uint32_t* pixels, int width, int height) {
    clock.Advance(presentCostMs);
    if (!presentResult || !pixels) return false;
    ++presentCount;
    lastPresentWidth = width;
    lastPresentHeight = height;
    lastFrame.assign(pixels, pixels + static_cast<size_t>(width) * height);
    return true;
}

bool NullPlatform::PollMessage(WindowMessage* out) {
    if (script.empty()) return false;
    *out = script.front();
    script.pop_front();
    return true;
}

MouseState NullPlatform::GetMouseState() {
    std::lock_guard<std::mutex> guard(mouseLock);
    return mouse;
}

void NullPlatform::SetMouseState(const MouseState& m) {
    std::lock_guard<std::mutex> guard(mouseLock);
    mouse = m;
}

int NullPlatform::ShowMessageBox(const std::string& t, const std::string& text, int flags) {
    boxes.push_back(Box{t, text, flags});
    // Like the real backend: without a display the text goes to standard error.
    if (!videoAvailable) std::fprintf(stderr, "%s: %s\n", t.c_str(), text.c_str());
    if (messageBoxAnswer != 0) return messageBoxAnswer;
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
}

bool NullPlatform::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    return openUrlResult;
}

bool NullPlatform::AcquireInstanceLock(const std::string& productName) {
    if (otherInstanceRunning) return false;
    lockedName = productName;
    return true;
}

void NullPlatform::NotifyFirstInstance(const std::string& productName) { notifiedName = productName; }

void NullPlatform::PushMessage(uint32_t message, uint32_t wParam, uint32_t lParam, uint32_t window) {
    script.push_back(WindowMessage{window, message, wParam, lParam});
}

std::unique_ptr<SettingsStore> NullPlatform::OpenSettingsStore(const std::string& key) {
    if (!settingsRoot.empty()) return CreateFileSettingsStore(key, settingsRoot);
    return std::make_unique<MemorySettingsStore>(settingsHive, key);
}

} // namespace Vell
