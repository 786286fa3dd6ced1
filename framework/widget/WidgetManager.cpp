/*
 * Keeps the widgets in one list from bottom to top, routes pointer and key input to them, runs
 * their per-tick updates and repaints the dirty ones. The pointer goes to the topmost hit widget
 * (over). A press makes the hit widget the capture holder (lastDown), which gets the drags and
 * releases until every button it is owed has been released. Keys, characters and the wheel go to
 * the focus widget. MarkDirty and MarkDirtyFull spread repaints to overlapping widgets, and
 * DrawScreen paints the dirty ones, caching what lies below the first every-frame widget; a modal
 * base blocks the pointer and focus for everything beneath it.
 */
#include "framework/widget/WidgetManager.h"

#include <algorithm>
#include <iterator>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/CursorWidget.h"
#include "framework/widget/Widget.h"

namespace Vell {

namespace {
constexpr int kKeyTab = 9;
constexpr int kKeyCtrl = 17;
constexpr int kNumKeys = 255;

// Owed releases go out left, right, middle.
constexpr struct {
    int bit;
    int code;
} kReleaseOrder[] = {{1, 1}, {2, -1}, {4, 3}};
} // namespace

// Returns null for an empty size, or when the pixels cannot be allocated; DrawScreen then paints
// straight to the screen.
std::unique_ptr<Image> CreateDefaultCacheImage(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->Create(width, height);
    // Opaque: the cache always replaces the whole screen when it is copied.
    image->SetImageMode(false, false);
    if (!image->GetBits()) return nullptr; // too large: paint the screen directly
    image->FillRect(Rect(0, 0, width, height), Color(0, 0, 0, 255), DRAWMODE_NORMAL);
    return image;
}

// updateIterator starts at end(), which no erased node can equal, so Unlink outside an update
// leaves it alone.
WidgetManager::WidgetManager(VellAppBase* application)
    : app(application), cursorWidget(std::make_unique<CursorWidget>()),
      updateIterator(widgets.end()), cacheImageFactory(CreateDefaultCacheImage) {
    cursorWidget->visible = false;
}

WidgetManager::~WidgetManager() {
    // Widgets still listed belong to their owners; only make sure none of them
    // keeps pointing at a manager that is going away.
    for (Widget* w : widgets)
        w->manager = nullptr;
    widgets.clear();
}

WidgetManager::WidgetList::iterator WidgetManager::Find(Widget* w) {
    return std::find(widgets.begin(), widgets.end(), w);
}

// Null never counts as listed.
bool WidgetManager::HasWidget(Widget* w) {
    return w && Find(w) != widgets.end();
}

void WidgetManager::Unlink(WidgetList::iterator it) {
    // The update loop may be standing on this node: move it on first so that
    // it neither touches the freed node nor skips the one after it.
    if (it == updateIterator) {
        ++updateIterator;
        iteratorRemoved = true;
    }
    widgets.erase(it);
}

// Adding a widget that is already listed keeps its place, but still lifts the cursor and refreshes
// the hover.
void WidgetManager::AddWidget(Widget* w) {
    if (!w) return;
    if (Find(w) == widgets.end()) {
        widgets.push_back(w);
        w->AddedToManager(this);
        MarkDirty(w);
    }
    // Keeps the software cursor above every newly added widget.
    if (cursorShown && w != cursorWidget.get()) BringToFront(cursorWidget.get());
    // The new widget may now be under the pointer.
    RefreshMouseOver();
}

void WidgetManager::RemoveWidget(Widget* w) {
    auto it = Find(w);
    if (it == widgets.end()) return;
    // A modal widget going away gives the keyboard back to where it was taken
    // from, when the focus is still with it (on it or on what lies above it,
    // its own buttons).
    Widget* restore = nullptr;
    // Runs before the unlink, because IsBelow needs w still in the list.
    for (auto saved = focusBeforeModal.begin(); saved != focusBeforeModal.end();) {
        if (saved->modal == w) {
            if (!focus || focus == w || IsBelow(w, focus)) restore = saved->focus;
            saved = focusBeforeModal.erase(saved);
        } else {
            ++saved;
        }
    }
    // Also done while w is still listed, because MarkDirtyFull finds the neighbours from w's
    // position.
    MarkDirtyFull(w); // what was beneath shows again
    Unlink(it);
    // Drops the hover, capture, focus and modal base that w held, and sends w the releases it was
    // owed.
    DisableWidget(w);
    w->RemovedFromManager(this);
    // No saved entry may hand the focus back to the widget being removed.
    std::erase_if(focusBeforeModal, [w](const SavedFocus& s) { return s.focus == w; });
    if (restore == w) restore = nullptr;
    // The focus is restored only to a listed, enabled widget that no current modal base blocks.
    if (restore && HasWidget(restore) && !restore->disabled &&
        !(modalBase && IsBelow(restore, modalBase)))
        SetFocus(restore);
}

void WidgetManager::DisableWidget(Widget* w) {
    if (!w) return;
    if (over == w) {
        // Each pointer is cleared before its handler runs, so a handler that calls back into the
        // manager finds w already released.
        over = nullptr;
        w->MouseLeave();
    }
    if (lastDown == w) {
        int owed = downButtons;
        lastDown = nullptr;
        downButtons = 0;
        SendOwedMouseUps(w, owed);
    }
    if (focus == w) {
        focus = nullptr;
        w->LostFocus();
    }
    if (modalBase == w) modalBase = nullptr;
}

void WidgetManager::BringToFront(Widget* w) {
    auto it = Find(w);
    if (it == widgets.end()) return;
    // If the update loop stands on w, Unlink moves the loop on; w then comes round again at the
    // end of the list, and UpdateFrame's stamp keeps it from a second Update in the same tick.
    Unlink(it);
    widgets.push_back(w);
    // The recursion on the cursor ends at once, because the cursor is then the widget being
    // raised.
    if (cursorShown && w != cursorWidget.get()) BringToFront(cursorWidget.get());
    w->OrderInManagerChanged();
}

void WidgetManager::PutInFront(Widget* w, Widget* ref) {
    auto it = Find(w);
    if (it == widgets.end()) return;
    // w is unlinked before ref is looked up, so a ref equal to w, or one not listed, puts w on
    // top.
    Unlink(it);
    auto refIt = Find(ref);
    widgets.insert(refIt == widgets.end() ? widgets.end() : std::next(refIt), w);
    w->OrderInManagerChanged();
}

void WidgetManager::SetFocus(Widget* w) {
    if (w == focus) return;
    Widget* old = focus;
    // The focus is cleared before LostFocus, so the handler sees no focus widget.
    focus = nullptr;
    if (old) old->LostFocus();
    if (HasWidget(w)) {
        focus = w;
        // While the app is inactive, the widget becomes the focus without being told, and gets
        // GotFocus when the app regains focus.
        if (appHasFocus) w->GotFocus();
    }
}

// Passing null only lifts the block; the saved focus entries stay until their modal widget is
// removed.
void WidgetManager::SetModalBase(Widget* w) {
    modalBase = w;
    // With no base nothing is blocked, so nothing has to let go.
    if (!w) return;
    if (over && IsBelow(over, w)) {
        Widget* old = over;
        over = nullptr;
        old->MouseLeave();
    }
    if (lastDown && IsBelow(lastDown, w)) {
        Widget* old = lastDown;
        int owed = downButtons;
        lastDown = nullptr;
        downButtons = 0;
        SendOwedMouseUps(old, owed);
    }
    if (focus && IsBelow(focus, w)) {
        Widget* old = focus;
        focus = nullptr;
        old->LostFocus();
        // Remembered so that RemoveWidget can give the focus back when w goes away.
        focusBeforeModal.push_back({w, old});
    }
    // The keyboard belongs to the modal widget now (a dialog hands it on to
    // its default button).
    if (!focus) SetFocus(w);
}

std::vector<Widget*> WidgetManager::GetFocusOrder() {
    std::vector<Widget*> order;
    // With a modal base, only the base and the widgets above it can take the focus.
    bool reachable = modalBase == nullptr;
    for (Widget* w : widgets) {
        if (w == modalBase) reachable = true;
        if (reachable && w->focusable && w->visible && !w->disabled) order.push_back(w);
    }
    // Reading order is top to bottom, then left to right; the sort is stable, so widgets at the
    // same point keep their list order.
    std::stable_sort(order.begin(), order.end(), [](const Widget* a, const Widget* b) {
        return a->y != b->y ? a->y < b->y : a->x < b->x;
    });
    return order;
}

bool WidgetManager::MoveFocus(int step) {
    std::vector<Widget*> order = GetFocusOrder();
    if (order.empty()) return false;
    const int n = static_cast<int>(order.size());
    auto at = std::find(order.begin(), order.end(), focus);
    int next;
    // When the current focus is not in the order, moving forward starts at the first widget and
    // moving back at the last.
    if (at == order.end())
        next = step >= 0 ? 0 : n - 1;
    else
        next = ((static_cast<int>(at - order.begin()) + step) % n + n) % n;
    // The double modulo wraps both ways: with 4 entries, index 0 and step -1 give ((0 - 1) % 4 +
    // 4) % 4 = 3.
    SetFocus(order[static_cast<size_t>(next)]);
    return true;
}

// True when a comes first in the list, which runs from bottom to top; also true when a is listed
// and b is not.
bool WidgetManager::IsBelow(Widget* a, Widget* b) {
    // A widget is not below itself.
    if (a == b) return false;
    for (Widget* w : widgets) {
        if (w == a) return true;
        if (w == b) return false;
    }
    return false;
}

Widget* WidgetManager::GetWidgetAt(int x, int y) {
    // Searched from the top down.
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        Widget* w = *it;
        if (w->visible && w->acceptsMouse && w->GetInsetRect().Contains(x, y)) {
            if (w->disabled) return nullptr; // blocks everything beneath it
            // A point that IsPointHit rejects falls through to the widgets beneath.
            if (w->IsPointHit(x - w->x, y - w->y)) return w;
        }
        // Nothing below the modal base can be hit, whether or not the base itself was.
        if (w == modalBase) return nullptr;
    }
    return nullptr;
}

void WidgetManager::MoveCursorToPointer() {
    // Placed so that the cursor image's hot spot sits on the pointer.
    Point hot = cursorWidget->GetHotSpot();
    cursorWidget->Move(lastMouseX - hot.x, lastMouseY - hot.y);
}

void WidgetManager::MousePosition(int x, int y) {
    // A widget newly under the pointer gets MouseEnter and a MouseMove even when the pointer has
    // not moved, as after a hide or a resize.
    bool moved = x != lastMouseX || y != lastMouseY;
    lastMouseX = x;
    lastMouseY = y;
    Widget* w = GetWidgetAt(x, y);
    if (w != over) {
        Widget* old = over;
        over = nullptr;
        if (old) old->MouseLeave();
        over = w;
        if (w) {
            w->MouseEnter();
            w->MouseMove(x - w->x, y - w->y);
        }
    } else if (moved && w) {
        w->MouseMove(x - w->x, y - w->y);
    }
    if (cursorShown && moved) MoveCursorToPointer();
}

bool WidgetManager::MouseMove(int x, int y) {
    lastInputUpdateCount = updateCount;
    // While any owed button is held, a move is a drag for the capture holder.
    if (downButtons != 0) return MouseDrag(x, y);
    mouseIn = true;
    MousePosition(x, y);
    return true;
}

bool WidgetManager::MouseDrag(int x, int y) {
    lastInputUpdateCount = updateCount;
    mouseIn = true;
    bool moved = x != lastMouseX || y != lastMouseY;
    lastMouseX = x;
    lastMouseY = y;
    // During a drag, only the capture holder can be hovered.
    if (over && over != lastDown) {
        Widget* old = over;
        over = nullptr;
        old->MouseLeave();
    }
    if (lastDown) {
        Widget* down = lastDown;
        // The holder gets every drag in its own coordinates, even outside its bounds.
        down->MouseDrag(x - down->x, y - down->y);
        Widget* w = GetWidgetAt(x, y);
        if (w != lastDown && over) {
            Widget* old = over;
            over = nullptr;
            old->MouseLeave();
        }
        // The handler may have dropped the capture; only the holder may re-enter.
        if (lastDown && w == lastDown && !over) {
            over = lastDown;
            over->MouseEnter();
        }
    }
    if (cursorShown && moved) MoveCursorToPointer();
    return true;
}

bool WidgetManager::MouseDown(int x, int y, int clickCode) {
    lastInputUpdateCount = updateCount;
    int bit = ClickCodeButtonBit(clickCode);
    // buttonState follows the physical buttons; downButtons holds the buttons the capture holder
    // is still owed a release for.
    buttonState |= bit;
    MousePosition(x, y);
    // A second button while one is held goes to the capture holder, wherever the pointer is.
    Widget* w = lastDown ? lastDown : GetWidgetAt(x, y);
    // Set even when no widget was hit, so later moves are drags until the release; left then right
    // gives 1 | 2 = 3.
    downButtons |= bit;
    lastDown = w;
    if (w) {
        // The focus moves before the press is delivered.
        if (w->WantsFocus()) SetFocus(w);
        w->MouseDown(x - w->x, y - w->y, clickCode);
    }
    return true;
}

bool WidgetManager::MouseUp(int x, int y, int clickCode) {
    lastInputUpdateCount = updateCount;
    int bit = ClickCodeButtonBit(clickCode);
    buttonState &= ~bit;
    // Releasing a button not owed to the holder only clears its bit.
    if (lastDown && (downButtons & bit)) {
        downButtons &= ~bit;
        Widget* w = lastDown;
        // The capture ends only with the last owed button, and it ends before the handler runs.
        if (downButtons == 0) lastDown = nullptr;
        w->MouseUp(x - w->x, y - w->y, clickCode);
    } else {
        downButtons &= ~bit;
    }
    // The hover is worked out again after the release, so a widget the drag ended over now gets
    // MouseEnter.
    MousePosition(x, y);
    return true;
}

bool WidgetManager::MouseExit(int, int) {
    lastInputUpdateCount = updateCount;
    mouseIn = false;
    if (over) {
        Widget* old = over;
        over = nullptr;
        old->MouseLeave();
    }
    return true;
}

bool WidgetManager::MouseWheel(int delta) {
    lastInputUpdateCount = updateCount;
    // The wheel goes to the focus widget, not to the widget under the pointer.
    if (focus) focus->MouseWheel(delta);
    return true;
}

void WidgetManager::SendOwedMouseUps(Widget* w, int buttons) {
    for (const auto& release : kReleaseOrder) {
        // The releases are sent at the last known pointer position.
        if (buttons & release.bit) w->MouseUp(lastMouseX - w->x, lastMouseY - w->y, release.code);
    }
}

void WidgetManager::DropMouseCapture() {
    Widget* w = lastDown;
    int owed = downButtons;
    lastDown = nullptr;
    // Cleared even without a holder: a press that landed on no widget must not
    // leave every later move treated as a drag.
    downButtons = 0;
    if (w && owed) SendOwedMouseUps(w, owed);
}

void WidgetManager::RefreshMouseOver() {
    // Without a capture, the hover is worked out again while the pointer is in the window; with a
    // capture, it is only dropped when the pointer is off the holder.
    if (!lastDown) {
        if (mouseIn) MousePosition(lastMouseX, lastMouseY);
    } else if (over && GetWidgetAt(lastMouseX, lastMouseY) != lastDown) {
        Widget* old = over;
        over = nullptr;
        old->MouseLeave();
    }
}

bool WidgetManager::KeyChar(char c) {
    lastInputUpdateCount = updateCount;
    // The Tab character is swallowed while Ctrl is held, as the Tab release is in KeyUp.
    if (c == kKeyTab && keyDown[kKeyCtrl]) return true;
    if (focus) focus->KeyChar(c);
    return true;
}

bool WidgetManager::KeyDown(int keyCode) {
    lastInputUpdateCount = updateCount;
    // Codes outside 0 to kNumKeys - 1 are passed on without being recorded.
    if (keyCode >= 0 && keyCode < kNumKeys) keyDown[static_cast<size_t>(keyCode)] = true;
    if (focus) focus->KeyDown(keyCode);
    return true;
}

bool WidgetManager::KeyUp(int keyCode) {
    lastInputUpdateCount = updateCount;
    if (keyCode >= 0 && keyCode < kNumKeys) keyDown[static_cast<size_t>(keyCode)] = false;
    if (keyCode == kKeyTab && keyDown[kKeyCtrl]) return true;
    if (focus) focus->KeyUp(keyCode);
    return true;
}

void WidgetManager::GotFocus() {
    lastInputUpdateCount = updateCount;
    // A repeated notice is ignored.
    if (appHasFocus) return;
    appHasFocus = true;
    if (focus) focus->GotFocus();
}

void WidgetManager::LostFocus() {
    lastInputUpdateCount = updateCount;
    if (!appHasFocus) return;
    buttonState = 0;
    // The focus widget sees the release of every held key before it loses the focus.
    for (int k = 0; k < kNumKeys; ++k) {
        // KeyUp clears each key from the table as it goes, so the focus widget sees each release
        // once.
        if (keyDown[static_cast<size_t>(k)]) KeyUp(k);
    }
    appHasFocus = false;
    if (focus) focus->LostFocus();
}

// Returns whether any widget was marked dirty during this tick's updates.
bool WidgetManager::UpdateFrame() {
    ++updateCount;
    anyDirtied = false;
    for (updateIterator = widgets.begin(); updateIterator != widgets.end();) {
        iteratorRemoved = false;
        Widget* w = *updateIterator;
        // The stamp keeps a widget that was moved to the end of the list during the loop from
        // being updated twice in one tick.
        if (w->updateStamp != updateCount) {
            w->updateStamp = updateCount;
            w->Update();
        }
        // After a removal, Unlink has already moved the iterator on.
        if (!iteratorRemoved) ++updateIterator;
    }
    iteratorRemoved = false;
    return anyDirtied;
}

bool WidgetManager::UpdateFrameSmooth(float frac) {
    ++updateCount;
    anyDirtied = false;
    for (updateIterator = widgets.begin(); updateIterator != widgets.end();) {
        iteratorRemoved = false;
        (*updateIterator)->UpdateSmooth(frac);
        if (!iteratorRemoved) ++updateIterator;
    }
    iteratorRemoved = false;
    return anyDirtied;
}

void WidgetManager::MarkDirty(Widget* w) {
    anyDirtied = true;
    // A widget already dirty has spread its mark before, which also ends any cycle between
    // overlapping widgets.
    if (w->dirty) return;
    w->dirty = true;
    if (w->redrawsEveryFrame) return; // repainted anyway
    if (w->blendsWithBackground) {
        MarkDirtyFull(w);
        return;
    }
    auto it = Find(w);
    if (it == widgets.end()) return;
    // Each visible widget above that overlaps w is marked, since repainting w would paint over it,
    // and each of those spreads the mark further up in turn.
    for (++it; it != widgets.end(); ++it) {
        Widget* v = *it;
        if (v->visible && v->Intersects(w)) MarkDirty(v);
    }
}

void WidgetManager::MarkDirtyFull(Widget* w) {
    anyDirtied = true;
    w->dirty = true;
    if (w->redrawsEveryFrame) return;
    auto it = Find(w);
    if (it == widgets.end()) return;

    // Downwards until an opaque widget covers the whole visible area of w.
    Rect area = w->GetRect().Intersection(Rect(0, 0, width, height));
    // Walks strictly below w, starting with the widget just beneath it.
    for (auto down = std::make_reverse_iterator(it); down != widgets.rend(); ++down) {
        Widget* v = *down;
        if (!v->visible) continue;
        // A visible opaque widget that contains both corners of the area covers it, so nothing
        // beneath needs repainting: a full-screen background under a 50 by 50 widget ends the walk
        // there.
        if (!v->hasHoles && !v->blendsWithBackground && !area.IsEmpty() &&
            v->Contains(area.x, area.y) &&
            v->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
            MarkDirty(v);
            break;
        }
        if (v->Intersects(w)) MarkDirty(v);
    }
    for (auto up = std::next(it); up != widgets.end(); ++up) {
        Widget* v = *up;
        if (v->visible && v->Intersects(w)) MarkDirty(v);
    }
}

void WidgetManager::MarkAllDirty() {
    // Sets only the flags and leaves anyDirtied as it is.
    for (Widget* w : widgets)
        w->dirty = true;
}

void WidgetManager::DrawWidget(Graphics& g, Widget* w) {
    // A copy, so the clip and the translation do not reach the caller's graphics.
    Graphics wg(g);
    // Clipped in screen coordinates before the origin moves to the widget.
    if (w->clipsToBounds) wg.ClipRect(w->x, w->y, w->width, w->height);
    wg.Translate(w->x, w->y);
    w->Draw(&wg);
    wg.Translate(-w->x, -w->y);
    w->dirty = false;
}

// With a visible every-frame widget, the widgets below the first one are painted into the cache,
// only the dirty ones unless everything must be painted, and then the cache and everything from
// that widget up go to the screen. Otherwise the dirty widgets are painted straight to the screen.
// Example: bg, panel, anim (every frame), button puts bg and panel in the cache and paints anim
// and button over it. Returns whether anything was painted.
bool WidgetManager::DrawScreen() {
    if (!screenImage) return false;

    // Only visible widgets count: a hidden redrawsEveryFrame widget must not
    // switch to the cache and hide the widgets above it from both passes.
    int dirtyCount = 0;
    bool useCache = false;
    bool everyFrameDirty = false;
    for (Widget* w : widgets) {
        if (!w->visible) continue;
        if (w->dirty) ++dirtyCount;
        if (w->redrawsEveryFrame) {
            useCache = true;
            if (w->dirty) everyFrameDirty = true;
        }
    }

    bool cacheFresh = false;
    if (useCache && (!cacheImage || cacheImage->width != width || cacheImage->height != height)) {
        cacheImage = cacheImageFactory ? cacheImageFactory(width, height) : nullptr;
        cacheFresh = true;
    }
    // If the factory fails, painting goes directly to the screen.
    if (!cacheImage) useCache = false;

    Graphics screen(screenImage);
    int painted = 0;

    // A newly made cache holds nothing yet, so it needs every widget like a switch does.
    bool paintAll = useCache != cacheWasUsed || (useCache && cacheFresh);
    if (dirtyCount > 0 || paintAll) {
        Graphics base(useCache ? cacheImage.get() : screenImage);
        for (Widget* w : widgets) {
            if (!w->visible) continue;
            // The first every-frame widget ends the cache pass.
            if (useCache && w->redrawsEveryFrame) break;
            if (w->dirty || paintAll) {
                DrawWidget(base, w);
                ++painted;
            }
        }
    }

    // The screen pass runs only when something was dirty or painted, or the cache mode has just
    // begun.
    if (useCache && (dirtyCount > 0 || painted > 0 || everyFrameDirty || !cacheWasUsed)) {
        screen.DrawImage(cacheImage.get(), 0, 0);
        bool reached = false;
        for (Widget* w : widgets) {
            if (!w->visible) continue;
            // Once it is reached, every visible widget above is painted as well, since copying the
            // cache has erased them from the screen.
            if (w->redrawsEveryFrame) reached = true;
            if (reached) {
                DrawWidget(screen, w);
                ++painted;
            }
        }
    }

    // Remembered so that a switch of mode on the next frame repaints everything.
    cacheWasUsed = useCache;
    return painted > 0;
}

void WidgetManager::Resize(int newWidth, int newHeight) {
    if (newWidth == width && newHeight == height) return;
    width = newWidth;
    height = newHeight;
    cacheImage.reset(); // rebuilt on demand at the new size
}

} // namespace Vell
