#pragma once

// What the preference documents share: registration of their members inside the constructor
// (under the member's own name, the element the name without "m" or "mp", never recorded for
// undo; saved members are bound to the XML, unsaved ones live only for the plug-in instance),
// and the repair of a remembered window position after loading.

#include "base/values/Point.h"
#include "document/NamingRules.h"
#include "document/ObservableValue.h"

#define LUMBO_SAVED_PREF(member) \
  AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), TDocumentNode::kXmlReadWrite)
#define LUMBO_UNSAVED_PREF(member) AddObservableMember(member, LUMBO_MEMBER_ELEMENT_NAME(member), 0)

// A stored position (anything but (-1, -1)) outside the work area of the monitor nearest to it
// becomes (-1, -1): the dialog then opens at its default place. Left and top edges belong to the
// area, right and bottom ones do not. Against a screen not known yet nothing is forgotten.
void ForgetPositionOutsideWorkArea(TObservableBaseType<TPointT<int>>& position);
