// The playback dialogs, Jump To Time (J) and Marker List (L): modal dialogs of
// the framework's own, with a text field or a list above "Ok" and "Cancel".
//
// They open from the window procedure while a demo plays, and the demo must
// not notice them: while one is open no tick runs and no recorded event is
// played, live input goes to the dialog only (not to the playback controls),
// and the widget manager's focus, pointer and held keys are given back to the
// replay afterwards. Time spent in the dialog is not caught up.
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/demo/PlaybackDialogs.h"
#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/Platform.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {

constexpr const char* kJumpTimeValue = "DemoJumpTime";
constexpr int kJumpTextMaxChars = 32;

// "1:30", "90", "0:0:5": groups of digits between colons. A group of more
// than nine digits would overflow the number it is read into.
bool IsTimeText(const std::string& text) {
    int digitsInGroup = 0;
    for (char c : text) {
        if (c == ':') {
            if (digitsInGroup == 0) return false;
            digitsInGroup = 0;
        } else if (c >= '0' && c <= '9') {
            if (++digitsInGroup > 9) return false;
        } else {
            return false;
        }
    }
    return digitsInGroup > 0;
}

int FontHeight(Font* f) {
    return f ? f->GetHeight() : 0;
}

// A modal dialog with one field (a text entry or a list) between the caption
// and the buttons. Ok, Enter and a double click on the list all go through
// accept, which may refuse and keep the dialog open.
class PlaybackDialog : public Dialog, public EditListener, public ListListener {
  public:
    std::unique_ptr<EditWidget> edit;
    std::unique_ptr<ListWidget> list;
    std::function<bool()> accept;
    bool plainLook = true; // no box image: drawn like a system dialog

    PlaybackDialog(int dialogId, const std::string& caption, bool withList)
        : Dialog(nullptr, nullptr, dialogId, true, caption, "", "", 2) {
        if (withList)
            list = std::make_unique<ListWidget>(dialogId, this);
        else
            edit = std::make_unique<EditWidget>(dialogId, this);
        yesButton->label = "Ok";
        noButton->label = "Cancel";
    }

    ~PlaybackDialog() override {
        if (manager && Field()) manager->RemoveWidget(Field());
    }

    Widget* Field() const {
        return edit ? static_cast<Widget*>(edit.get()) : static_cast<Widget*>(list.get());
    }

    // Takes the look of the application's own dialogs when it makes them, else
    // the system look in "Tahoma" 8.
    void TakeLook(PlaybackDialogHost& host) {
        std::unique_ptr<Dialog> model(host.MakeDialogModel(id));
        std::unique_ptr<Font> systemFont = CreateSystemFont("Tahoma", 8, 0, false);
        Font* header = systemFont.get();
        Font* lines = systemFont.get();
        Font* buttons = systemFont.get();
        if (model) {
            plainLook = model->componentImage == nullptr;
            componentImage = model->componentImage;
            contentInsets = model->contentInsets;
            backgroundInsets = model->backgroundInsets;
            spaceAfterHeader = model->spaceAfterHeader;
            if (model->headerFont) header = model->headerFont.get();
            if (model->linesFont) lines = model->linesFont.get();
            DialogButton* modelButton = model->yesButton ? model->yesButton.get() : nullptr;
            if (modelButton && modelButton->font) buttons = modelButton->font.get();
            for (int i = 0; i < 5; ++i)
                SetColor(i, model->GetColor(i));
            for (DialogButton* b : {yesButton.get(), noButton.get()}) {
                if (!modelButton) break;
                b->componentImage = modelButton->componentImage;
                b->colors = modelButton->colors;
            }
        }
        if (plainLook) {
            contentInsets = Insets(10, 8, 10, 10);
            spaceAfterHeader = 8;
            SetColor(0, Color::Black);
            SetColor(3, Color::Black);
            SetColor(4, Color::Black);
        }
        SetHeaderFont(header);
        SetLinesFont(lines);
        SetButtonFont(buttons);
        if (edit) edit->SetFont(lines);
        if (list) list->SetFont(lines);
    }

    int ButtonHeight() const {
        if (yesButton->componentImage) return yesButton->componentImage->height;
        return FontHeight(yesButton->font.get()) + 10;
    }

    int FieldTop() {
        Font* header = headerFont.get();
        int headerHeight = header ? header->GetHeight() - header->GetAscentPadding() : 0;
        return contentInsets.top + backgroundInsets.top + headerHeight + spaceAfterHeader;
    }

    // Sizes the dialog around a field of the given size and centres it on the screen.
    void Layout(int fieldWidth, int fieldHeight, int screenWidth, int screenHeight) {
        const int sides = contentInsets.left + contentInsets.right + backgroundInsets.left +
                          backgroundInsets.right;
        fieldHeightWanted = fieldHeight;
        int w = std::min(std::max(fieldWidth, 200) + sides, std::max(screenWidth - 16, 0));
        int h = FieldTop() + fieldHeight + 12 + ButtonHeight() + contentInsets.bottom +
                backgroundInsets.bottom;
        Resize((screenWidth - w) / 2, (screenHeight - h) / 2, w, h);
    }

    using Dialog::Resize;
    void Resize(int newX, int newY, int newWidth, int newHeight) override {
        Dialog::Resize(newX, newY, newWidth, newHeight);
        const int left = contentInsets.left + backgroundInsets.left;
        const int right = contentInsets.right + backgroundInsets.right;
        if (Widget* field = Field())
            field->Resize(x + left, y + FieldTop(), width - left - right, fieldHeightWanted);
        // The buttons sit at the bottom even without a button image to size them.
        const int buttonHeight = ButtonHeight();
        const int buttonY =
            y + height - contentInsets.bottom - backgroundInsets.bottom - buttonHeight;
        const int buttonWidth =
            (width - left - right - 2 * buttonSidePadding - buttonHorzSpacing) / 2;
        const int yesX = x + buttonSidePadding + left;
        yesButton->Resize(yesX, buttonY, buttonWidth, buttonHeight);
        noButton->Resize(yesX + buttonWidth + buttonHorzSpacing, buttonY, buttonWidth,
                         buttonHeight);
    }

    void AddedToManager(WidgetManager* mgr) override {
        Dialog::AddedToManager(mgr);
        if (Widget* field = Field()) mgr->AddWidget(field);
    }
    void RemovedFromManager(WidgetManager* mgr) override {
        Dialog::RemovedFromManager(mgr);
        if (Widget* field = Field()) mgr->RemoveWidget(field);
    }
    void OrderInManagerChanged() override {
        Dialog::OrderInManagerChanged();
        if (manager && Field()) manager->PutInFront(Field(), this);
    }

    void Draw(Graphics* g) override {
        if (plainLook) {
            g->SetColor(PlainFaceColor());
            g->FillRect(0, 0, width, height);
            DrawPlainFrame(g, width, height, false);
        }
        Dialog::Draw(g);
    }

    void Accept() {
        if (result == -1 && accept && accept()) result = 1;
    }

    using Dialog::ButtonClicked;
    void ButtonClicked(int buttonId) override {
        // A refused Ok keeps the dialog open.
        if (buttonId == id + kYesOffset && !(accept && accept())) return;
        Dialog::ButtonClicked(buttonId);
    }

    void EditWidgetText(int, const std::string&) override { Accept(); }
    void ListChosen(int, int) override { Accept(); }

  private:
    int fieldHeightWanted = 0;
};

// What the widget manager knew of the replay's input before a dialog took it over.
struct ManagerInputState {
    Widget* focus = nullptr;
    bool mouseIn = false;
    int lastMouseX = 0, lastMouseY = 0;
    int buttonState = 0;
    int lastInputUpdateCount = 0;
    std::array<bool, 255> keyDown{};

    explicit ManagerInputState(const WidgetManager& wm)
        : focus(wm.focus), mouseIn(wm.mouseIn), lastMouseX(wm.lastMouseX),
          lastMouseY(wm.lastMouseY), buttonState(wm.buttonState),
          lastInputUpdateCount(wm.lastInputUpdateCount), keyDown(wm.keyDown) {}

    void Restore(WidgetManager& wm) const {
        wm.keyDown = keyDown;
        wm.mouseIn = mouseIn;
        wm.lastMouseX = lastMouseX;
        wm.lastMouseY = lastMouseY;
        wm.buttonState = buttonState;
        wm.lastInputUpdateCount = lastInputUpdateCount;
        if (focus && wm.HasWidget(focus)) wm.SetFocus(focus);
        wm.RefreshMouseOver();
    }
};

// Hands one live message to the open dialog, or to the window procedure when
// it is none of the dialog's business (painting, closing, Alt keys, timers).
void RouteToDialog(PlaybackDialogHost& host, WidgetManager& wm, PlaybackDialog& dialog,
                   const WindowMessage& m) {
    switch (m.message) {
    case WM_KEYDOWN:
        if (m.wParam == VK_ESCAPE) {
            dialog.result = 0;
            return;
        }
        wm.KeyDown(static_cast<int>(m.wParam));
        return;
    case WM_KEYUP:
        wm.KeyUp(static_cast<int>(m.wParam));
        return;
    case WM_CHAR:
        wm.KeyChar(static_cast<char>(m.wParam));
        return;
    case WM_MOUSEWHEEL:
        wm.MouseWheel(HighWordSigned(m.wParam) / WHEEL_DELTA);
        return;
    case WM_CLOSE:
        // The close still reaches the program; the dialog gives way to it.
        dialog.result = 0;
        host.PassToWindowProc(m);
        return;
    default:
        break;
    }
    if (!IsMouseMessage(m.message)) {
        host.PassToWindowProc(m);
        return;
    }
    int x = LowWordSigned(m.lParam), y = HighWordSigned(m.lParam);
    wm.MouseMove(x, y);
    int code = MouseClickCode(m.message);
    if (code == 0) return;
    bool release =
        m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP;
    if (release) {
        wm.MouseUp(x, y, code);
        if (wm.buttonState == 0) host.GetPlatform().SetMouseCapture(false);
    } else {
        host.GetPlatform().SetMouseCapture(true);
        wm.MouseDown(x, y, code);
    }
}

// Shows the dialog modally and runs until it has a result or the program is
// shutting down; returns the result (1 accepted, 0 cancelled, -1 shut down).
int RunPlaybackDialog(PlaybackDialogHost& host, WidgetManager& wm, PlaybackDialog* dialog) {
    const ManagerInputState before(wm);
    const int id = dialog->id;
    host.AddDialog(id, dialog);
    wm.SetFocus(dialog->Field());

    int result = -1;
    Platform& platform = host.GetPlatform();
    while (!host.IsShuttingDown()) {
        WindowMessage m;
        bool any = false;
        while (dialog->result == -1 && !host.IsShuttingDown() && platform.PollMessage(&m)) {
            any = true;
            RouteToDialog(host, wm, *dialog, m);
        }
        result = dialog->result;
        if (result != -1) break;
        host.DrawFrame();
        // Nothing to do until the next input; the dialog has no animation.
        if (!any) platform.GetClock().SleepMs(std::max(1, host.FrameTimeMs()));
    }

    host.KillDialog(id);
    before.Restore(wm);
    platform.SetMouseCapture(false);
    host.ResetUpdateTimer();
    return result;
}

} // namespace

void ShowJumpToTimeDialog(PlaybackDialogHost& host,
                          const std::function<bool(const std::string&)>& jump) {
    WidgetManager* wm = host.GetWidgetManager();
    if (!wm || host.GetDialog(kJumpToTimeDialogId)) return;

    // The last time typed is a setting of the player's tools, not of the
    // recorded run: it is read beside the demo, never through it (a read
    // through the demo would take the recording's next record). It is kept
    // for this run only: a playback leaves the player's settings as they were.
    std::string lastText = host.LastJumpText();
    SettingsStore* store = host.GetSettingsStore();
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    if (lastText.empty() && store && store->ReadValue("", kJumpTimeValue, type, bytes) &&
        type == REG_SZ)
        lastText.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));

    auto* dialog = new PlaybackDialog(kJumpToTimeDialogId, "Jump To Time", false);
    dialog->TakeLook(host);
    dialog->edit->maxChars = kJumpTextMaxChars;
    dialog->edit->SetText(lastText);
    dialog->edit->SelectAll();
    Font* f = dialog->edit->font.get();
    dialog->Layout(std::max(160, f ? f->StringWidth("00:00:00") * 3 : 0), FontHeight(f) + 8,
                   host.ScreenWidth(), host.ScreenHeight());
    EditWidget* edit = dialog->edit.get();
    std::string accepted;
    dialog->accept = [edit, &accepted, &jump] {
        if (!IsTimeText(edit->text) || !jump(edit->text)) {
            // Refused: the text stays, selected, for the next try.
            edit->SelectAll();
            return false;
        }
        accepted = edit->text;
        return true;
    };

    if (RunPlaybackDialog(host, *wm, dialog) != 1) return;
    host.LastJumpText() = accepted;
}

void ShowMarkerListDialog(PlaybackDialogHost& host,
                          const std::vector<std::pair<std::string, int>>& entries,
                          const std::function<void(int)>& goTo) {
    WidgetManager* wm = host.GetWidgetManager();
    if (!wm || host.GetDialog(kMarkerListDialogId)) return;

    std::vector<std::string> lines;
    for (const auto& e : entries)
        lines.push_back(e.first);

    auto* dialog = new PlaybackDialog(kMarkerListDialogId, "Marker List", true);
    dialog->TakeLook(host);
    ListWidget* list = dialog->list.get();
    list->SetLines(lines);
    if (!lines.empty()) list->SetSelection(0);
    // Wide enough for the widest entry plus one average character, and the scroll thumb.
    Font* f = list->font.get();
    int fieldWidth = list->GetWidestLine() + (f ? f->CharWidth('x') : 0) + 2 * list->textInset + 6;
    int rows = std::clamp(static_cast<int>(lines.size()), 4, 10);
    dialog->Layout(fieldWidth, rows * list->GetItemHeight() + 2 * list->textInset,
                   host.ScreenWidth(), host.ScreenHeight());
    dialog->accept = [list, &entries, &goTo] {
        int index = list->selectedIndex;
        // Nothing to go to: Ok closes the list like Cancel.
        if (index < 0 || index >= static_cast<int>(entries.size())) return true;
        goTo(entries[index].second);
        return true;
    };
    RunPlaybackDialog(host, *wm, dialog);
}

} // namespace Vell
