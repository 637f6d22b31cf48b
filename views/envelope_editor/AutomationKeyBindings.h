#pragma once

// The keyboard commands of every envelope view: the key-binding category "Automation", which
// applies while a TEnvelopeView holds the keyboard focus. The actions do not use the view that
// got the key: each finds its target (FindTargetEnvelopeView) when it runs, so the envelope
// graph's context menu runs the same actions by their binding names and acts on the view under
// the pointer. Every action runs on key down only and does nothing without a target.
//
//   RegisterAutomationKeyBindings(bindings);
//
// GUI thread only.

class TEnvelopeView;
class TKeyboardBindings;

void RegisterAutomationKeyBindings(TKeyboardBindings& bindings);

// The focused envelope view of the main window (or, while a dialog is open, of the innermost
// dialog) unless a menu command runs; else the envelope view under that window's last mouse
// position; null without either.
TEnvelopeView* FindTargetEnvelopeView();
