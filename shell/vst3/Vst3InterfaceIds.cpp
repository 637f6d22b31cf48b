// The identifiers of the VST3 view interfaces that the SDK copy declares but does not define
// (its edit controller answers them).

#include <pluginterfaces/gui/iplugview.h>

namespace Steinberg {
DEF_CLASS_IID(IPlugView)
DEF_CLASS_IID(IPlugFrame)
}  // namespace Steinberg
