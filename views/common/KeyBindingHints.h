#pragma once

// Buttons that stand for a key-binding action: their tooltip names the key that runs the same
// action, read from the window's bindings when the tooltip shows (so a changed binding shows at
// once), and a button can run the action itself as a key press would.
//
// GUI thread only.

#include "base/text/String.h"

class TView;

// The text, then the action's key in brackets ("Stop phrase preview playback. (Return)"); the
// text alone while the action has no key or the view is in no window.
TString TooltipWithBindingKey(const TView& view, const TString& text, const TString& category, const TString& topic,
                              const TString& name);

// Runs the action as a press of its key; false when the view's window has no such binding.
bool RunKeyBindingAction(const TView& view, const TString& category, const TString& topic, const TString& name);
