// The playback dialogs: Jump To Time and Marker List.
#include "framework/app/VellAppBase.h"

namespace Vell {

void VellAppBase::ShowJumpToTimeDialog() {}

void VellAppBase::ShowMarkerListDialog() {}

} // namespace Vell
