// Deterministic backend: see NullPlatform.h for what it covers and its limits.
#include "framework/platform/null/NullPlatform.h"

#include <cstdio>
#include <cstring>

namespace Vell {

bool NullPlatform::InitVideo(std::string* error) {
    // The reason is written only when an error pointer is given.
    if (!videoAvailable && error) *error = "No available video device";
    return videoAvailable;
}

bool NullPlatform::CreateMainWindow(const std::string& t, int width, int height, bool isWindowed,
                                    int x, int y) {
    if (!videoAvailable) return false;
    // Only full-screen creation is made to fail; windowed creation is unaffected by
    // fullScreenFails.
    if (!isWindowed && fullScreenFails) return false;
    hasWindow = true;
    title = t;
    windowWidth = width;
    windowHeight = height;
    windowed = isWindowed;
    if (!isWindowed) {
        windowX = 0;
        windowY = 0;
    } else {
        // A negative x or y centres the scaled window in the work area: workX 0, workWidth 1920,
        // width 640 and windowScale 2 give 320.
        windowX = x >= 0 ? x : display.workX + (display.workWidth - width * windowScale) / 2;
        windowY = y >= 0 ? y : display.workY + (display.workHeight - height * windowScale) / 2;
    }
    ++createWindowCount;
    return true;
}

bool NullPlatform::GetWindowPosition(int* x, int* y) {
    if (!hasWindow) return false;
    if (x) *x = windowX;
    if (y) *y = windowY;
    return true;
}

bool NullPlatform::PresentFrame(const void* pixels, int pitch, int width, int height,
                                FrameFormat format) {
    if (!pixels || width <= 0 || height <= 0) return false;
    // A failed present still costs presentCostMs of fake time but skips the vblank wait in
    // Present.
    if (failPresents > 0 || !presentResult) {
        if (failPresents > 0) --failPresents;
        clock.Advance(presentCostMs);
        return false;
    }
    // XRGB8888 takes 4 bytes per pixel and the other format 2; a pitch shorter than one row is
    // refused.
    size_t rowBytes = static_cast<size_t>(width) * (format == FrameFormat::XRGB8888 ? 4 : 2);
    if (pitch < static_cast<int>(rowBytes)) return false;
    // Rows are stored packed, without pitch padding, so PresentFrameRects can patch them.
    lastNativeFrame.resize(rowBytes * static_cast<size_t>(height));
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(lastNativeFrame.data() + rowBytes * static_cast<size_t>(y),
                    src + static_cast<ptrdiff_t>(y) * pitch, rowBytes);
    lastFrameFormat = format;
    ++nativePresentCount;
    // The base converts to 0xAARRGGBB and shows it through Present.
    return Platform::PresentFrame(pixels, pitch, width, height, format);
}

bool NullPlatform::PresentFrameRects(const void* pixels, int pitch, int width, int height,
                                     FrameFormat format, const Rect* changed, int count) {
    const size_t bytes = format == FrameFormat::XRGB8888 ? 4 : 2;
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    // Falls back to a full present unless patching is on and a previous native frame of the same
    // format and size exists.
    if (!patchChangedRects || !pixels || width <= 0 || height <= 0 ||
        pitch < static_cast<int>(rowBytes) || nativePresentCount == 0 ||
        lastFrameFormat != format || lastPresentWidth != width || lastPresentHeight != height ||
        lastNativeFrame.size() != rowBytes * height)
        return PresentFrame(pixels, pitch, width, height, format);
    // Unchanged areas keep the previous frame. A rect (10,5,4,2) in XRGB8888 copies two 16-byte
    // rows starting at byte 40 of rows 5 and 6.
    std::vector<uint8_t> frame = lastNativeFrame;
    const auto* src = static_cast<const uint8_t*>(pixels);
    for (int i = 0; i < count; ++i) {
        const Rect r = changed[i].Intersection(Rect(0, 0, width, height));
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(frame.data() + rowBytes * static_cast<size_t>(y) + r.x * bytes,
                        src + static_cast<ptrdiff_t>(y) * pitch + r.x * bytes,
                        static_cast<size_t>(r.width) * bytes);
    }
    // The patched frame goes through PresentFrame, so nativePresentCount and lastNativeFrame
    // advance here too.
    if (!PresentFrame(frame.data(), static_cast<int>(rowBytes), width, height, format))
        return false;
    lastChangedRects.assign(changed, changed + count);
    ++partialPresentCount;
    return true;
}

bool NullPlatform::ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) {
    // Returns a frame only when the size matches the last present; alpha is forced opaque.
    if (!pixels || width != lastPresentWidth || height != lastPresentHeight || lastFrame.empty())
        return false;
    *pixels = lastFrame;
    for (uint32_t& p : *pixels)
        p |= 0xFF000000u;
    return true;
}

bool NullPlatform::Present(const uint32_t* pixels, int width, int height) {
    clock.Advance(presentCostMs);
    // At 60 Hz with now 1000: next = 61, at = (61000 + 59) / 60 = 1017, so the clock advances 17.
    // A time exactly on a refresh waits for the following one.
    if (vblankHz > 0) {
        // Refresh k starts at k * 1000 / vblankHz ms (rounded up to the clock's ms).
        const uint64_t now = clock.NowMs();
        const uint64_t next = now * static_cast<uint64_t>(vblankHz) / 1000 + 1;
        const uint64_t at =
            (next * 1000 + static_cast<uint64_t>(vblankHz) - 1) / static_cast<uint64_t>(vblankHz);
        clock.Advance(static_cast<int>(at - now));
    }
    // Checked after time has advanced, so failures still cost frame time.
    if (failPresents > 0) {
        --failPresents;
        return false;
    }
    if (!presentResult || !pixels) return false;
    ++presentCount;
    lastPresentWidth = width;
    lastPresentHeight = height;
    lastFrame.assign(pixels, pixels + static_cast<size_t>(width) * height);
    return true;
}

bool NullPlatform::PollMessage(WindowMessage* out) {
    // Messages come out in the order PushMessage queued them.
    if (script.empty()) return false;
    *out = script.front();
    script.pop_front();
    return true;
}

MouseState NullPlatform::GetMouseState() {
    // The lock lets a test thread set the mouse while the application reads it.
    std::lock_guard<std::mutex> guard(mouseLock);
    return mouse;
}

void NullPlatform::SetMouseState(const MouseState& m) {
    std::lock_guard<std::mutex> guard(mouseLock);
    mouse = m;
}

int NullPlatform::ShowMessageBox(const std::string& t, const std::string& text, int flags) {
    // Every box is recorded, even the ones that cannot be shown.
    boxes.push_back(Box{t, text, flags});
    // Like the real backend: without a display no box can be shown.
    if (!videoAvailable) return 0;
    // Answer order: a non-zero onMessageBox answer, then messageBoxAnswer, then IDYES for an
    // MB_YESNO box (low four bits of flags) or IDOK.
    if (onMessageBox) {
        int answer = onMessageBox(boxes.back());
        if (answer != 0) return answer;
    }
    if (messageBoxAnswer != 0) return messageBoxAnswer;
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void NullPlatform::ExitProcess(int code) {
    std::string why = "the application ended the process with status " + std::to_string(code);
    if (!boxes.empty()) why += " after \"" + boxes.back().title + ": " + boxes.back().text + "\"";
    // Throws rather than ending, so a test can catch ProcessExit; the message names the last box
    // shown.
    throw ProcessExit(code, why);
}

std::unique_ptr<AudioDevice> NullPlatform::OpenAudioDevice() {
    if (!audioOutput) return CreateSilentAudioDevice();
    auto device = std::make_unique<NullAudioDevice>();
    // audioDevice points to a device owned by the caller and is valid only while the caller keeps
    // it.
    audioDevice = device.get();
    return device;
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

void NullPlatform::NotifyFirstInstance(const std::string& productName) {
    notifiedName = productName;
}

void NullPlatform::PushMessage(uint32_t message, uint32_t wParam, uint32_t lParam,
                               uint32_t window) {
    script.push_back(WindowMessage{window, message, wParam, lParam});
}

std::string NullPlatform::GetSettingsFolder(const std::string& key) {
    return settingsRoot.empty() ? std::string() : KeyFolder(key, settingsRoot, "", "");
}

std::unique_ptr<SettingsStore> NullPlatform::OpenSettingsStore(const std::string& key) {
    // With settingsRoot set, settings go to files under it; otherwise every store shares
    // settingsHive in memory.
    if (!settingsRoot.empty()) return CreateFileSettingsStore(key, settingsRoot);
    return std::make_unique<MemorySettingsStore>(settingsHive, key);
}

} // namespace Vell
