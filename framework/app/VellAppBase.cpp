#include "framework/app/VellAppBase.h"

namespace Vell {

VellAppBase* gVellApp = nullptr;

VellAppBase::VellAppBase() { gVellApp = this; }
VellAppBase::~VellAppBase() {
    if (gVellApp == this) gVellApp = nullptr;
}

void VellAppBase::SetCursorType(int type) { cursorType = type; }

} // namespace Vell
