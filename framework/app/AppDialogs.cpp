// The application's dialogs by id, single images from files and the
// resource error display.
#include <algorithm>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resource/ResourceManager.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

// The base version builds no dialog and returns null, so ShowDialog with it only closes any dialog
// under that id and returns null.
Dialog* VellAppBase::MakeDialog(int, bool, const std::string&, const std::string&,
                                const std::string&, int) {
    return nullptr;
}

Dialog* VellAppBase::ShowDialog(int id, bool isModal, const std::string& header,
                                const std::string& lines, const std::string& footer,
                                int buttonMode) {
    // Closing first makes a reused id replace its dialog rather than sit beside it. The kill
    // repeated inside AddDialog then finds nothing under the id.
    KillDialog(id);
    Dialog* d = MakeDialog(id, isModal, header, lines, footer, buttonMode);
    if (d) AddDialog(id, d);
    return d;
}

Dialog* VellAppBase::GetDialog(int id) {
    auto it = dialogMap.find(id);
    return it == dialogMap.end() ? nullptr : it->second;
}

void VellAppBase::AddDialog(int id, Dialog* dialog) {
    if (!dialog) return;
    // AddDialog can also be called directly with an id in use, so the old dialog goes first and
    // the map and the list keep one dialog per id.
    KillDialog(id);
    dialogMap[id] = dialog;
    dialogList.push_back(dialog);
    if (widgetManager) {
        widgetManager->AddWidget(dialog);
        if (dialog->IsModal()) {
            // The dialog just added becomes the widget manager's modal base, and OnModalOpened is
            // told after it.
            widgetManager->SetModalBase(dialog);
            OnModalOpened();
        }
    }
}

bool VellAppBase::KillDialog(int id) {
    auto it = dialogMap.find(id);
    if (it == dialogMap.end()) return false;
    Dialog* dialog = it->second;
    // A message loop waiting for this dialog ends when it has a result.
    if (dialog->result == -1) dialog->result = 0;
    if (dialog->IsModal()) OnModalClosed();
    if (widgetManager) widgetManager->RemoveWidget(dialog);
    dialogList.remove(dialog);
    dialogMap.erase(it);
    // The dialog is handed to DeferDelete rather than deleted here. By this point it has already
    // left the widget manager, the list and the map.
    DeferDelete(dialog);
    // If the widget manager has no modal base now, the modal dialog added most recently among
    // those still open takes it. The list is searched from its back; with no modal dialog left,
    // none is set.
    if (widgetManager && !widgetManager->modalBase) {
        for (auto rit = dialogList.rbegin(); rit != dialogList.rend(); ++rit)
            if ((*rit)->IsModal()) {
                widgetManager->SetModalBase(*rit);
                break;
            }
    }
    return true;
}

bool VellAppBase::KillDialog(Dialog* dialog) {
    return dialog && KillDialog(dialog->id);
}

int VellAppBase::GetDialogCount() {
    return static_cast<int>(dialogMap.size());
}

// Unlike KillDialog, each dialog is deleted at once, with no result set, no OnModalClosed and no
// deferred delete. Both containers are cleared only after the loop, so the loop never sees the
// list change.
void VellAppBase::RemoveAllDialogs() {
    for (Dialog* d : dialogList) {
        if (widgetManager) widgetManager->RemoveWidget(d);
        delete d;
    }
    dialogList.clear();
    dialogMap.clear();
}

// Returns a new DDImage that the caller owns, or null when decoding fails or the image ends up
// without pixels. The unique_ptr frees the half-built image on those early returns.
DDImage* VellAppBase::LoadImageFromFile(const std::string& path) {
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::DecodeImageFile(path, true);
    if (!decoded || !decoded->GetBits()) return nullptr;
    auto image = std::make_unique<DDImage>(ddInterface.get());
    image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight());
    if (!image->HasPixels()) return nullptr;
    return image.release();
}

void VellAppBase::ShowResourceError(bool exitAfter) {
    // With no resource manager, the fatal error shows an empty text.
    ShowFatalError(resourceManager ? resourceManager->GetErrorText() : std::string());
    // The program cannot run without its data: a failure, as its status says,
    // also when the caller ends it through Shutdown (data that fails on the
    // loading thread).
    exitStatus = 1;
    if (exitAfter) ExitApp(1);
}

} // namespace Vell
