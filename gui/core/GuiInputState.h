#pragma once

// The toolkit's global input state, one per plug-in instance: the mouse capture and the current
// drag content. Its record and the queries are GuiInputRecord.h's, the capture's start and
// release the event targets' (GuiEventTarget.h); this header names them all with the drag's
// setting and cancelling, which call the contents and targets. GUI thread only.

#include "base/values/Point.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputRecord.h"

class TDragContent;

// Makes the content (or none) the current drag content; from the next mouse event on the
// mouse routing runs the drag loop. Nothing when it is current already.
void SetCurrentDragContent(TDragContent* content);
// Ends a running drag without a drop: OnDragLeave on the current target, OnDragEnded on the
// source, the content cleared, the capture released with (0, 0, 0), the arrow cursor unpinned.
void CancelDragAndDrop();
