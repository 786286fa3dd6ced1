// The playback dialogs: Jump To Time and Marker List.
// Seam: both are to be built from the framework's Dialog with a text-entry
// field and a list (dialog work). Until then J and L do nothing; the
// computations behind them are JumpToDemoTime and GetMarkerListEntries.
#include "framework/app/VellAppBase.h"

namespace Vell {

void VellAppBase::ShowJumpToTimeDialog() {}

void VellAppBase::ShowMarkerListDialog() {}

} // namespace Vell
