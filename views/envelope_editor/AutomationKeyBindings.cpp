/*
 * Registers the envelope editor's keyboard commands and holds the functions they run. Each
 * function looks up its target view afresh through FindTargetEnvelopeView, acts on a key press and
 * ignores the release. Some commands call the view, others the envelope it currently shows; if
 * either is absent, nothing happens. Commands that remove points also delete an envelope left
 * empty, and they do so as their last step.
 */
#include "views/envelope_editor/AutomationKeyBindings.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/MainFrameView.h"
#include "gui/core/View.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/core/windows/ViewWindow.h"
#include "model/devices/Envelope.h"
#include "model/devices/EnvelopeSelection.h"
#include "views/envelope_editor/EnvelopeGraphContextMenu.h"
#include "views/envelope_editor/EnvelopeView.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

namespace {

// Letters A to Z are codes 11 to 36.

TEnvelopeView* AutomationEnvelopeViewAt(TView* view, const TPointT<int>& point) {
  // A hidden view, or one that does not contain the point, rules out its whole subtree. This check
  // also takes care of null children.
  if (!view || !view->IsVisible() || !view->AbsoluteRect().ContainsPoint(point)) {
    return nullptr;
  }
  if (auto* envelopeView = dynamic_cast<TEnvelopeView*>(view)) {
    return envelopeView;
  }
  // Depth first in child order, so where siblings overlap the one with the lower index wins.
  for (int i = 0; i < view->ChildCount(); ++i) {
    if (TEnvelopeView* inner = AutomationEnvelopeViewAt(view->ChildAt(i), point)) {
      return inner;
    }
  }
  return nullptr;
}

// The view of a key press (never on its release).
TEnvelopeView* AutomationTarget(uint32_t kind) { return kind != 0 ? nullptr : FindTargetEnvelopeView(); }

// The operation is a template argument, which gives each command a plain function whose address
// fits in the binding table without any stored state.
template <void (TEnvelopeView::*Operation)()>
void AutomationViewAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    (view->*Operation)();
  }
}

// The plain and the "and Select" rows of the table share one instance per move, so any difference
// between them has to come from within MoveCursor.
template <int Move>
void AutomationMoveAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    view->MoveCursor(Move);
  }
}

// The target's shown envelope, with its view.
TEnvelope* AutomationShownEnvelope(uint32_t kind, TEnvelopeView*& view) {
  // A non-null result implies that view is set as well, so callers need to test just the envelope.
  view = AutomationTarget(kind);
  return view ? view->CurrentEnvelope() : nullptr;
}

template <void (TEnvelope::*Operation)()>
void AutomationEnvelopeAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  if (TEnvelope* envelope = AutomationShownEnvelope(kind, view)) {
    (envelope->*Operation)();
  }
}

// The shape numbers are those passed in the table: 0 linear, 1 exponential, 2 random, 3 sine. A
// locked envelope is left as it is, and the step width comes from the view.
template <int Shape>
void AutomationGenerateAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  TEnvelope* envelope = AutomationShownEnvelope(kind, view);
  if (envelope && !envelope->mLocked) {
    envelope->Generate(Shape, view->GenerateStep());
  }
}

void AutomationDrawToolAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    view->SetDrawTool(!view->IsDrawToolOn());
  }
}

void AutomationLineToolAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    view->SetLineTool(!view->IsLineToolOn());
  }
}

void AutomationLockZoomAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    if (view->IsZoomLocked()) {
      view->UnlockZoom();
    } else {
      view->LockZoom();
    }
  }
}

void AutomationZoomOutFullyAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    // A locked zoom stays locked and merely changes its level; an unlocked one is left to the
    // view's own ZoomOutFully.
    if (view->IsZoomLocked()) {
      view->SetZoomLevel(TEnvelopeView::kZoomFull);
    } else {
      view->ZoomOutFully();
    }
  }
}

void AutomationZoomToCurrentAction(uint32_t kind, bool) {
  if (TEnvelopeView* view = AutomationTarget(kind)) {
    // The rack is read before the zoom changes, so that the view can be brought back to the place
    // the user was at. An existing lock is kept, and the scrolling comes last because it depends
    // on the new zoom level.
    const int rack = view->CurrentRack();
    if (!view->IsZoomLocked()) {
      view->LockZoom();
    }
    view->SetZoomLevel(TEnvelopeView::kZoom1);
    view->EnsureRackVisible(rack);
  }
}

// An envelope whose last point went is removed with it.
void AutomationDropEmptyEnvelope(TEnvelopeView& view, TEnvelope& envelope) {
  // Callers do this after their last use of the envelope, since the deletion may release it.
  if (!envelope.HasPointsInLength()) {
    view.DeleteCurrentEnvelope();
  }
}

// The selection's span, both ends included: the range end itself only for a single position
// or when it is the envelope's last one.
void AutomationClearSelectedSpan(TEnvelopeView& view, TEnvelope& envelope) {
  // Requires a selection, which the callers check first. In an envelope of length 64, cursor 4 and
  // range 8 clear 4 to 7, cursor 4 and range 63 clear 4 to 63, and cursor and range both at 4
  // clear that single position.
  const TEnvelopeSelection& selection = *envelope.Selection();
  const int cursor = selection.mCursorPos.Value();
  const int range = selection.mRangePos.Value();
  const int end = range == cursor || range == envelope.mLength.Value() - 1 ? range : range - 1;
  envelope.Clear(std::min(cursor, end), std::max(cursor, end));
  AutomationDropEmptyEnvelope(view, envelope);
}

// Accepts null, so the result of AutomationShownEnvelope can be passed straight in; true therefore
// also means that the view was found.
bool AutomationHasSelection(const TEnvelope* envelope) {
  return envelope && envelope->Selection() && envelope->Selection()->IsValid();
}

void AutomationDeleteAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  TEnvelope* envelope = AutomationShownEnvelope(kind, view);
  if (AutomationHasSelection(envelope)) {
    AutomationClearSelectedSpan(*view, *envelope);
  }
}

void AutomationCutAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  TEnvelope* envelope = AutomationShownEnvelope(kind, view);
  if (AutomationHasSelection(envelope)) {
    // Holds a reference for the whole action, because clearing the last points removes the
    // envelope from the view. The copy must precede the clearing, or there would be nothing left
    // to put on the clipboard.
    const TPtr<TEnvelope> keep(envelope);
    view->CopySelection();
    AutomationClearSelectedSpan(*view, *envelope);
  }
}

void AutomationCutTimeAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  TEnvelope* envelope = AutomationShownEnvelope(kind, view);
  if (!envelope) {
    return;
  }
  const TPtr<TEnvelope> keep(envelope);
  view->CopySelection();
  TEnvelopeSelection& selection = *envelope->Selection();
  // The start is saved before DeleteSelection, and both ends are set to it afterwards: cursor 4
  // and range 8 end up as 4 and 4, an empty selection where the cut was made.
  const int start = selection.mCursorPos.Value();
  envelope->DeleteSelection();
  selection.mCursorPos = start;
  selection.mRangePos = start;
  AutomationDropEmptyEnvelope(*view, *envelope);
}

void AutomationDeleteEnvelopeAction(uint32_t kind, bool) {
  TEnvelopeView* view = nullptr;
  // The deletion goes through the view, but it is asked for just when an envelope is actually
  // shown.
  if (AutomationShownEnvelope(kind, view)) {
    view->DeleteCurrentEnvelope();
  }
}

using TAutomationView = TEnvelopeView;

}  // namespace

// Prefers the focused envelope view and falls back to the one under the mouse. Returns null if the
// default parent window holds no main frame or neither way finds a view, so callers must check.
TEnvelopeView* FindTargetEnvelopeView() {
  const auto* holder = dynamic_cast<const TMainFrameHolder*>(DefaultParentWindow());
  TMainFrameView* root = holder ? holder->HeldMainFrameView() : nullptr;
  if (!root) {
    return nullptr;
  }
  // While a menu entry runs its action the focus is passed over, and the mouse position alone
  // decides.
  if (!TMenuEntry::IsInvokingAction()) {
    if (auto* focused = dynamic_cast<TEnvelopeView*>(root->FocusView())) {
      return focused;
    }
  }
  return AutomationEnvelopeViewAt(root, root->MouseWindowPosition());
}

void RegisterAutomationKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  const TString category(kAutomationBindingCategory);
  // Rows with this key are registered without a default shortcut but still have a name and an
  // action.
  const int none = kNoKey;
  // No two rows share the same key with the same modifiers; keep it so when adding one. Related
  // commands differ by modifier: Control+F flips and Shift+Control+F mirrors, while plain Up
  // shifts values and Control+Up amplifies them.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Move to Previous Line", &AutomationMoveAction<TAutomationView::kPreviousLine>,
       kLeft, 0, true},
      {u"Navigation", u"Move to Next Line", &AutomationMoveAction<TAutomationView::kNextLine>,
       kRight, 0, true},
      {u"Navigation", u"Move to Start", &AutomationMoveAction<TAutomationView::kStart>, kLeft,
       kControl, false},
      {u"Navigation", u"Move to End", &AutomationMoveAction<TAutomationView::kEnd>, kRight,
       kControl, false},
      {u"Navigation", u"Move to Start and Select", &AutomationMoveAction<TAutomationView::kStart>,
       kLeft, kShift | kControl, false},
      {u"Navigation", u"Move to End and Select", &AutomationMoveAction<TAutomationView::kEnd>,
       kRight, kShift | kControl, false},
      {u"Modify Points", u"Create/Delete Point", &AutomationViewAction<&TAutomationView::CreateOrDeletePoint>,
       kReturn, 0, false},
      {u"Modify Points", u"Edit Point Time", &AutomationViewAction<&TAutomationView::EditSelectedPointTime>,
       Letter('T'), kControl, false},
      {u"Modify Points", u"Edit Point Value", &AutomationViewAction<&TAutomationView::EditSelectedPointValue>,
       kReturn, kShift, false},
      {u"Selection", u"Begin Selection", &AutomationViewAction<&TAutomationView::BeginSelection>,
       Letter('B'), kControl, false},
      {u"Selection", u"End Selection", &AutomationViewAction<&TAutomationView::EndSelection>,
       Letter('E'), kControl, false},
      {u"Selection", u"Select Whole Envelope",
       &AutomationViewAction<&TAutomationView::SelectAllOfCurrentEnvelope>, Letter('A'),
       kControl, false},
      {u"Selection", u"Unselect Envelope", &AutomationViewAction<&TAutomationView::Unselect>, none, 0, false},
      {u"Tools", u"Draw Tool", &AutomationDrawToolAction, none, 0, false},
      {u"Tools", u"Line Tool", &AutomationLineToolAction, none, 0, false},
      {u"Zoom", u"Lock Zoom", &AutomationLockZoomAction, none, 0, false},
      {u"Zoom", u"Zoom Out Fully", &AutomationZoomOutFullyAction, none, 0, false},
      {u"Zoom", u"Zoom to Current", &AutomationZoomToCurrentAction, none, 0, false},
      {u"Shift / Amplify", u"Shift Values Up", &AutomationViewAction<&TAutomationView::ShiftValuesUp>,
       kUp, 0, true},
      {u"Shift / Amplify", u"Shift Values Down", &AutomationViewAction<&TAutomationView::ShiftValuesDown>,
       kDown, 0, true},
      {u"Shift / Amplify", u"Shift Values Left", &AutomationViewAction<&TAutomationView::ShiftValuesLeft>,
       kTab, kShift, true},
      {u"Shift / Amplify", u"Shift Values Right", &AutomationViewAction<&TAutomationView::ShiftValuesRight>,
       kTab, 0, true},
      {u"Shift / Amplify", u"Amplify Values Up", &AutomationViewAction<&TAutomationView::AmplifyValuesUp>,
       kUp, kControl, true},
      {u"Shift / Amplify", u"Amplify Values Down", &AutomationViewAction<&TAutomationView::AmplifyValuesDown>,
       kDown, kControl, true},
      {u"Process", u"Delete", &AutomationDeleteAction, kDelete, 0, false},
      {u"Process", u"Cut", &AutomationCutAction, Letter('X'), kControl, false},
      {u"Process", u"Cut Time", &AutomationCutTimeAction, Letter('K'), kControl, false},
      {u"Process", u"Copy", &AutomationViewAction<&TAutomationView::CopySelection>, Letter('C'),
       kControl, false},
      {u"Process", u"Paste", &AutomationViewAction<&TAutomationView::Paste>, Letter('V'),
       kControl, false},
      {u"Process", u"Paste Continuously", &AutomationViewAction<&TAutomationView::PasteContinuously>,
       Letter('P'), kControl, false},
      {u"Process", u"Insert", &AutomationViewAction<&TAutomationView::InsertPaste>, Letter('I'),
       kControl, false},
      {u"Process", u"Delete Envelope", &AutomationDeleteEnvelopeAction, none, 0, false},
      {u"Process", u"Flip", &AutomationEnvelopeAction<&TEnvelope::Flip>, Letter('F'),
       kControl, false},
      {u"Process", u"Mirror", &AutomationEnvelopeAction<&TEnvelope::Mirror>, Letter('F'),
       kShift | kControl, false},
      {u"Process", u"Humanize", &AutomationEnvelopeAction<&TEnvelope::Humanize>, Letter('R'),
       kControl, false},
      {u"Generate", u"Create Linear Ramp", &AutomationGenerateAction<0>, none, 0, false},
      {u"Generate", u"Create Exponential Ramp", &AutomationGenerateAction<1>, none, 0, false},
      {u"Generate", u"Create Random Points", &AutomationGenerateAction<2>, none, 0, false},
      {u"Generate", u"Create Sine Curve", &AutomationGenerateAction<3>, none, 0, false},
  };
  // The view type goes along with the table, tying these bindings to TEnvelopeView.
  RegisterViewKeyBindings(bindings, category, typeid(TEnvelopeView), table);
}
