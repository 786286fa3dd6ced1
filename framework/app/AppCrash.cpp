// The application's side of crash reports: its part of the report text, the
// demo being recorded (finished so the run can be replayed), and what it adds
// to a submission. The reporter reaches the current application through
// this host.
#include <cstdio>

#include "framework/app/VellAppBase.h"
#include "framework/crash/CrashReporter.h"
#include "framework/platform/CrashSignals.h"

namespace Vell {

namespace {

class AppCrashHost : public CrashHost {
  public:
    bool HasApplication() override { return gVellApp != nullptr; }
    std::string GetProductName() override { return gVellApp->productName; }
    std::string GetProductVersion() override { return gVellApp->productVersion; }
    std::string GetCrashInfoText() override { return gVellApp->GetCrashInfoText(); }
    bool IsPlayingDemo() override { return gVellApp->IsPlayingDemo(); }
    std::string FinishDemoRecording() override {
        VellAppBase* app = gVellApp;
        if (!app->IsRecordingDemo()) return {};
        // A filler record marks the tick of the crash, then the file is
        // written as at a normal end.
        app->demo.RecordFiller(app->updateCount);
        app->WriteDemoFile();
        return app->demoFileName;
    }
    std::string GetCrashAttachmentPath() override { return gVellApp->GetCrashAttachmentPath(); }
    void GetCrashReportFields(std::map<std::string, std::string>& fields) override {
        gVellApp->GetCrashReportFields(fields);
    }
    void HideAndSilence() override { gVellApp->HideAndSilence(); }
};

AppCrashHost gCrashHost;
const bool gCrashHostSet = (CrashReporter::SetHost(&gCrashHost), true);

} // namespace

std::string VellAppBase::GetCrashInfoText() {
    uint32_t seconds = (Now() - startTickCount) / 1000;
    char loaded[48], thread[24];
    std::snprintf(loaded, sizeof loaded, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    std::snprintf(thread, sizeof thread, "%llX", static_cast<unsigned long long>(MainThreadId()));
    return "Product: " + productName + "\r\n" + "Version: " + productVersion + "\r\n" +
           "Time Loaded: " + loaded + "\r\nFullscreen: " + (windowed ? "No" : "Yes") +
           "\r\nPrimary ThreadId: " + thread + "\r\n";
}

} // namespace Vell
