#pragma once

// The context menu of an envelope graph (and of its selection bar): the clipboard, processing,
// curve, zoom and tool commands. Every entry runs the action bound under its name in the
// "Automation" key bindings, so that a menu entry and a key of the same name do the same, and
// shows that binding's key; an entry whose action is not bound is shown disabled rather than
// doing nothing. The menu is built anew from the state of the moment on every right-button
// release.
//
//   TContextMenuEntries entries = EnvelopeGraphMenuEntries(graph, MainWindowKeyBindings());
//
// GUI thread only.

#include "base/text/String.h"
#include "gui/widgets/menus/ContextMenu.h"

class TApplicationClipboard;
class TEnvelopeGraphView;
class TKeyBinding;
class TKeyboardBindings;

// The key-binding category whose actions the menu runs.
extern const char16_t* const kAutomationBindingCategory;

// The binding of the category with the name (ignoring case); null without one or when it has
// no action.
TKeyBinding* FindAutomationBinding(const TKeyboardBindings* bindings, const TString& name);
// The clipboard of envelope selection contents; null while the application has none.
TApplicationClipboard* EnvelopeSelectionClipboard();
// The bindings of the application's main window; null without one.
TKeyboardBindings* MainWindowKeyBindings();

TContextMenuEntries EnvelopeGraphMenuEntries(const TEnvelopeGraphView& graph, const TKeyboardBindings* bindings);
