#pragma once
// The playback dialogs, Jump To Time (J) and Marker List (L), and what they
// need of the program that shows them. Both are modal: they return when
// closed, after running their own small message loop.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Vell {

class Dialog;
class Platform;
class SettingsStore;
class WidgetManager;
struct WindowMessage;

constexpr int kJumpToTimeDialogId = 1001;
constexpr int kMarkerListDialogId = 1002;

class PlaybackDialogHost {
  public:
    virtual ~PlaybackDialogHost() = default;
    virtual WidgetManager* GetWidgetManager() = 0; // null: no dialog can be shown
    virtual Platform& GetPlatform() = 0;
    // The program's own dialog for this id, whose look the playback dialogs
    // take; null for the system look. Owned by the caller.
    virtual Dialog* MakeDialogModel(int id) = 0;
    virtual Dialog* GetDialog(int id) = 0;
    virtual void AddDialog(int id, Dialog* dialog) = 0; // takes ownership
    virtual bool KillDialog(int id) = 0;
    virtual void DrawFrame() = 0;
    // A live message that is none of the dialog's business (painting, closing, timers).
    virtual void PassToWindowProc(const WindowMessage& m) = 0;
    // Time spent in the dialog is not caught up afterwards.
    virtual void ResetUpdateTimer() = 0;
    virtual bool IsShuttingDown() = 0;
    virtual int FrameTimeMs() = 0;
    virtual int ScreenWidth() = 0;
    virtual int ScreenHeight() = 0;
    // The last time typed into Jump To Time in this run.
    virtual std::string& LastJumpText() = 0;
    // Where an earlier version kept the last time typed (read only, beside the
    // demo, never through it); may be null.
    virtual SettingsStore* GetSettingsStore() = 0;
};

// jump(text) takes a typed time ("1:30") or refuses it, which keeps the dialog open.
void ShowJumpToTimeDialog(PlaybackDialogHost& host,
                          const std::function<bool(const std::string&)>& jump);
// entries: "NAME (HH:MM:SS)" and the marker's tick; goTo gets the chosen tick.
void ShowMarkerListDialog(PlaybackDialogHost& host,
                          const std::vector<std::pair<std::string, int>>& entries,
                          const std::function<void(int)>& goTo);

} // namespace Vell
