#include "app/platform/SystemClipboard.h"

namespace {

// Set and read on the GUI thread only.
TSystemClipboard* gSystemClipboard = nullptr;

}  // namespace

TSystemClipboard* SystemClipboard() { return gSystemClipboard; }

void SetSystemClipboard(TSystemClipboard* clipboard) { gSystemClipboard = clipboard; }
