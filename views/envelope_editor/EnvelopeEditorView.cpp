/*
 * Builds a panel that shows a source view's current envelope in a larger envelope view, with a
 * toolbar below it and a button that flips the stored detached setting. The constructor creates
 * the children and subscribes to the source, whose changes then arrive through Refresh and
 * OnSourceRackChanged. Point edits pass through AdjustPoint, which hands them to the source's hook
 * or, without one, to SnapPoint. The snapping state lives in the preferences, not in the panel:
 * the getters read it on each call, and the setters store it before they push a grid into the
 * envelope view. The source is held weakly and may disappear first, so each use checks it.
 */
#include "views/envelope_editor/EnvelopeEditorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/devices/Envelope.h"
#include "views/envelope_editor/EnvelopeGraphView.h"
#include "views/envelope_editor/EnvelopeTimePixelConverter.h"
#include "views/envelope_editor/EnvelopeView.h"
#include "views/envelope_editor/MultipleEnvelopeScrollerView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kEnvelopeEditorPanelBackgroundStyle = 2;

// May return null, and the callers check for it: snapping then counts as off, the quanta fall back
// to their defaults and the setters do nothing.
TBaseViewsPrefs* EnvelopeEditorPanelPrefs() { return TBaseViewsPrefs::Instance(); }

// Halves away from zero, then truncated: the nearest multiple of the step.
double EnvelopeEditorSnapTo(double value, double step) {
  // The half step takes the sign of the value because trunc rounds toward zero. With step 16, 25
  // gives (25 + 8) / 16 = 2.06, so 32, and -25 gives -32. The step must not be zero.
  const double half = value < 0.0 ? -step / 2.0 : step / 2.0;
  return std::trunc((value + half) / step) * step;
}

// Keeps a time inside 0 to length - 1. Snapping can round past the end: with length 64 and step
// 16, time 63 snaps to 64 and comes back as 63, which is off the grid. An empty envelope yields 0.
int EnvelopeEditorClampTime(double time, const TEnvelope& envelope) {
  const double last = std::max(0, envelope.mLength.Value() - 1);
  return int(std::clamp(time, 0.0, last));
}

}  // namespace

// Children are created in dependency order: the background holds the envelope view, and the
// toolbar needs both the envelope view and the snapping values. The sizes set here are starting
// values that OnResized replaces.
TEnvelopeEditorView::TEnvelopeEditorView(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar)
    : mpSourceEnvelopeView(sourceView) {
  TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  mpBackground = new TBackgroundView(kEnvelopeEditorPanelBackgroundStyle);
  mpBackground->SetSize(200, 100);
  mpBackground->SetPosition(4, 4);
  InsertChild(mpBackground.Get(), ChildCount());

  mpEnvelopeView = new TEnvelopeView(true);
  mpEnvelopeView->UnlockZoom();
  mpEnvelopeView->mTitle = ExpandProductPlaceholders(TString(u"Envelope Editor"));
  mpEnvelopeView->mFocusOnClick = true;
  // Read once here; a later change of this preference does not reach a panel that is already
  // built.
  mpEnvelopeView->SetDrawTool(prefs && prefs->mEnvelopeEditorViewDrawModeEnabled.Value());
  mpEnvelopeView->SetSize(mpBackground->Width() - 4, mpBackground->Height() - 4);
  mpEnvelopeView->SetPosition(2, 2);
  mpEnvelopeView->mPixelsPerUnit = kPixelsPerUnit;
  mpBackground->InsertChild(mpEnvelopeView.Get(), mpBackground->ChildCount());

  // The view owns the linked values.
  mpSnapXEnabled = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeEditorView::SnapXEnabled),
                                              TDelegate<void(bool)>(this, &TEnvelopeEditorView::SetSnapXEnabled));
  mpSnapXQuantum = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TEnvelopeEditorView::SnapXQuantum),
                                             TDelegate<void(int)>(this, &TEnvelopeEditorView::SetSnapXQuantum));
  mpSnapYEnabled = new TLinkedViewValue<bool>(this, TDelegate<bool()>(this, &TEnvelopeEditorView::SnapYEnabled),
                                              TDelegate<void(bool)>(this, &TEnvelopeEditorView::SetSnapYEnabled));
  mpSnapYQuantum = new TLinkedViewValue<int>(this, TDelegate<int()>(this, &TEnvelopeEditorView::SnapYQuantum),
                                             TDelegate<void(int)>(this, &TEnvelopeEditorView::SetSnapYQuantum));

  mpEnvelopeView->SetEnvelope(sourceView ? sourceView->CurrentEnvelope() : nullptr, TString());
  // Both registrations are undone in the destructor, so a notifier added here needs its
  // counterpart there.
  if (sourceView) {
    sourceView->mSettingsChanged.AddDidChangeNotifier<&TEnvelopeEditorView::Refresh>(this);
    sourceView->mCurrentRackChanged.AddDidChangeNotifier<&TEnvelopeEditorView::OnSourceRackChanged>(this);
  }
  // Runs while mpToolbar is still null, so this pass sets up only the envelope view: the source's
  // settings, the point hook and the grids.
  Refresh();

  if (sourceToolbar) {
    mpToolbarValues = sourceToolbar->Observables();
  } else {
    // The panel's linked values stand in for the source toolbar's, so the toolbar's snapping
    // controls read and write the preferences through the getters and setters below.
    mpToolbarValues = new TEnvelopeToolbarView::TObservables();
    mpToolbarValues->mpSnapTimeEnabled = mpSnapXEnabled.Get();
    mpToolbarValues->mpSnapTime = mpSnapXQuantum.Get();
    mpToolbarValues->mpSnapValueEnabled = mpSnapYEnabled.Get();
    mpToolbarValues->mpSnapValueDivisions = mpSnapYQuantum.Get();
  }
  constexpr int kPanelGroups = 0x15FD;
  mpToolbar = new TEnvelopeToolbarView(mpEnvelopeView.Get(), mpToolbarValues.Get(), kPanelGroups, true);
  InsertChild(mpToolbar.Get(), ChildCount());
  // The toolbar's converters come from the envelope view's graphs, which exist only now.
  Refresh();

  mpDetachButton = new TButton();
  mpDetachButton->SetCursor(0);
  mpDetachButton->mLeftClickAction = [this] { ToggleDetached(); };
  // The icon, the fallback letter and the tooltip are chosen once for the state at construction.
  // They need no later update, because a toggle leads to a newly built panel.
  const bool detached = prefs && prefs->mEnvelopeEditorIsDetached.Value();
  const TString icon(detached ? u"Icons/Attach.bmp" : u"Icons/Detach.bmp");
  if (TBitmap* bitmap = TEnvelopeToolbarView::Icon(icon)) {
    mpDetachButton->SetBitmaps(bitmap, bitmap, true);
  } else {
    mpDetachButton->SetText(TString(detached ? u"A" : u"D"));
  }
  mpDetachButton->SetTooltip(ExpandProductPlaceholders(
      TString(detached ? u"Attach the envelope editor to the main window."
                       : u"Detach the envelope editor from the main window.")));
  mpDetachButton->SetSize(kButtonSize, kButtonSize);
  InsertChild(mpDetachButton.Get(), ChildCount());
}

// The source may already be gone, in which case there is nothing to unsubscribe from. The point
// handler captures a raw this, so it is cleared here: an envelope view that something else still
// holds would otherwise call into a destroyed panel.
TEnvelopeEditorView::~TEnvelopeEditorView() {
  if (TEnvelopeView* source = mpSourceEnvelopeView.Get()) {
    source->mSettingsChanged.RemoveDidChangeNotifier<&TEnvelopeEditorView::Refresh>(this);
    source->mCurrentRackChanged.RemoveDidChangeNotifier<&TEnvelopeEditorView::OnSourceRackChanged>(this);
  }
  if (mpEnvelopeView) {
    mpEnvelopeView->SetAdjustPointHandler({});
    mpEnvelopeView->SetEnvelopes({});
  }
}

// Lays out from the toolbar upwards: its height decides what is left for the background, whose
// height in turn places the toolbar. The 12 pixels taken from the height are three gaps of 4:
// above the background, between the two and below the toolbar. The toolbar and button are checked
// for null because the constructor creates them late.
void TEnvelopeEditorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int w = Width();
  const int h = Height();
  if (mpToolbar) {
    // At width 400 the toolbar gets 400 - 18 - 12 = 370 pixels and, starting at 4, ends at 374.
    // The button starts at 400 - 18 - 5 = 377, which leaves 3 pixels between them.
    mpToolbar->SetSize(std::max(0, w - kButtonSize - 12), TEnvelopeToolbarView::kToolbarHeight);
  }
  const int toolbarHeight = mpToolbar ? mpToolbar->Height() : TEnvelopeToolbarView::kToolbarHeight;
  mpBackground->SetSize(std::max(0, w - 8), std::max(0, h - toolbarHeight - 12));
  mpEnvelopeView->SetSize(std::max(0, mpBackground->Width() - 4), std::max(0, mpBackground->Height() - 4));
  if (mpToolbar) {
    mpToolbar->SetPosition(4, mpBackground->Height() + 8);
  }
  if (mpDetachButton) {
    mpDetachButton->SetPosition(w - mpDetachButton->Width() - 5, h - mpDetachButton->Height() - 6);
  }
}

// The order matters: the source's settings are copied first, so that the panel's own grids, pushed
// last, win while snapping is on. It can run repeatedly, as each call replaces the converters, the
// handler and the grids.
void TEnvelopeEditorView::Refresh() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (const TEnvelopeView* source = mpSourceEnvelopeView.Get()) {
    mpEnvelopeView->CopySettingsFrom(*source);
  }
  if (mpToolbar) {
    // The time converter comes from the first graph, but the value format comes from the current
    // one, since range and value converters are read per graph.
    if (const TEnvelopeGraphView* first = mpEnvelopeView->GraphAt(0); first && first->mTimeValueConverter) {
      mpToolbar->SetTimeConverter(first->mTimeValueConverter.Get());
    }
    if (const TEnvelopeGraphView* current = mpEnvelopeView->CurrentGraph(); current && current->mDisplayConverter) {
      mpToolbar->SetValueBoxFormat(current->mDisplayRange, current->mDisplayConverter.Get(),
                                   current->mValueConverter.Get());
    }
  }
  mpEnvelopeView->SetAdjustPointHandler(
      [this](TEnvelope& envelope, TEnvelopePoint& point, int& step) { AdjustPoint(envelope, point, step); });
  if (SnapXEnabled()) {
    // Setting the quantum to its own value looks idle, but it writes the clamped value back to the
    // preferences and pushes the grid into the envelope view.
    SetSnapXQuantum(SnapXQuantum());
  }
  if (SnapYEnabled()) {
    SetSnapYQuantum(SnapYQuantum());
  }
}

int TEnvelopeEditorView::ClampSnapQuantum(int quantum) {
  if (quantum >= kMaxSnapQuantum) {
    return kMaxSnapQuantum;
  }
  return quantum < 2 ? 1 : quantum;
}

void TEnvelopeEditorView::SnapPoint(const TEnvelope& envelope, bool snapTime, int timeQuantum, bool snapValue,
                                    int valueQuantum, TEnvelopePoint& point, int& step) {
  // A quantum of 1 counts as no time snapping: the step becomes 1 and the time is left as it is,
  // without clamping.
  const int q = ClampSnapQuantum(timeQuantum);
  if (snapTime && q > 1) {
    step = q;
    point.mTime = EnvelopeEditorClampTime(EnvelopeEditorSnapTo(double(point.mTime), double(q)), envelope);
  } else {
    step = 1;
  }
  if (snapValue) {
    // The quantum is a number of divisions of the range 0 to 1. With 24 divisions, 0.3 is 7.2
    // divisions and snaps to 7 / 24, about 0.292. With 1 division a value goes to 0 or 1, and 0.5
    // goes up to 1.
    const float d = 1.0f / float(ClampSnapQuantum(valueQuantum));
    point.mValue = std::clamp(float(EnvelopeEditorSnapTo(double(point.mValue), double(d))), 0.0f, 1.0f);
  }
}

void TEnvelopeEditorView::AdjustPoint(TEnvelope& envelope, TEnvelopePoint& point, int& step) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TEnvelopeView* source = mpSourceEnvelopeView.Get();
  if (!source || !source->Callbacks()->mAdjustPoint) {
    SnapPoint(envelope, SnapXEnabled(), SnapXQuantum(), SnapYEnabled(), SnapYQuantum(), point, step);
    return;
  }
  // The source's own snapping decides; its "Grid" mode means the grid this larger view draws.
  bool gridApplied = false;
  int gridTime = point.mTime;
  if (const TEnvelopeToolbarView::TObservables* values = mpToolbarValues.Get()) {
    const std::vector<TString>& names = values->mSnapTimeNames;
    const auto grid = std::find(names.begin(), names.end(), TString(u"Grid"));
    const TValue<bool>* enabled = values->mpSnapTimeEnabled.Get();
    const TValue<int>* mode = values->mpSnapTime.Get();
    // The snap mode is an index into mSnapTimeNames, so "Grid" is recognised by its position in
    // that list rather than by a fixed number.
    if (grid != names.end() && enabled && enabled->Value() && mode && mode->Value() == int(grid - names.begin())) {
      TPixelTimeConverter* converter = mpEnvelopeView->mpSnapConverter.Get();
      if (!converter && mpEnvelopeView->RackAt(0)) {
        converter = mpEnvelopeView->RackAt(0)->TimeConverter();
      }
      double snapped = double(point.mTime);
      // SnapTime is called for the step it returns; the time itself is snapped below. Without a
      // converter the step is 1, which only clamps the time to the envelope.
      const int gridStep = converter ? int(converter->SnapTime(snapped)) : 1;
      step = gridStep;
      // A step of 0 would divide by zero in EnvelopeEditorSnapTo, so the point then keeps its
      // time.
      if (gridStep != 0) {
        gridTime = EnvelopeEditorClampTime(EnvelopeEditorSnapTo(double(point.mTime), double(gridStep)), envelope);
      }
      point.mTime = gridTime;
      gridApplied = true;
    }
  }
  source->Callbacks()->mAdjustPoint(envelope, point, step);
  if (gridApplied) {
    // The source's hook may move the time to its own grid, so the time found here is put back. Its
    // changes to the value and the step stay.
    point.mTime = gridTime;
  }
}

bool TEnvelopeEditorView::SnapXEnabled() {
  const TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  return prefs && prefs->mEnvelopeEditorViewSnapXEnabled.Value();
}

void TEnvelopeEditorView::SetSnapXEnabled(bool on) {
  TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  if (!prefs) {
    return;
  }
  // Stored before the quantum is set, because SetSnapXQuantum asks SnapXEnabled again and would
  // leave the grid alone if the old value were still there.
  prefs->mEnvelopeEditorViewSnapXEnabled.SetValue(on);
  if (on) {
    SetSnapXQuantum(SnapXQuantum());
    return;
  }
  // The source's own time grid comes back; without a source the grid stays.
  const TEnvelopeView* source = mpSourceEnvelopeView.Get();
  const TSingleEnvelopeRackView* rack = source ? source->RackAt(0) : nullptr;
  if (const TEnvelopeTimePixelConverter* converter = rack ? rack->TimeConverter() : nullptr) {
    mpEnvelopeView->SetGridBase(converter->mStepQuantum, converter->mBeatsPerBar);
  }
}

int TEnvelopeEditorView::SnapXQuantum() {
  const TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  // Clamped on reading too, so an out-of-range stored value such as 200 is seen as 128.
  return ClampSnapQuantum(prefs ? prefs->mEnvelopeEditorViewSnapXQuantum.Value() : 16);
}

void TEnvelopeEditorView::SetSnapXQuantum(int quantum) {
  TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  if (!prefs) {
    return;
  }
  const int q = ClampSnapQuantum(quantum);
  prefs->mEnvelopeEditorViewSnapXQuantum.SetValue(q);
  if (SnapXEnabled()) {
    // The quantum goes where SetSnapXEnabled passes the source's beats per bar, with a step
    // quantum of 1.
    mpEnvelopeView->SetGridBase(1.0f, float(q));
  }
}

bool TEnvelopeEditorView::SnapYEnabled() {
  const TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  return prefs && prefs->mEnvelopeEditorViewSnapYEnabled.Value();
}

void TEnvelopeEditorView::SetSnapYEnabled(bool on) {
  TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  if (!prefs) {
    return;
  }
  // As with the time grid, the flag must be stored first, or SetSnapYQuantum would not push the
  // divisions.
  prefs->mEnvelopeEditorViewSnapYEnabled.SetValue(on);
  if (on) {
    SetSnapYQuantum(SnapYQuantum());
    return;
  }
  // Switching off restores the divisions of the source's current graph. Without a source or a
  // current graph, the last divisions stay.
  const TEnvelopeView* source = mpSourceEnvelopeView.Get();
  if (const TEnvelopeGraphView* graph = source ? source->CurrentGraph() : nullptr) {
    mpEnvelopeView->SetValueGridDivisions(graph->mValueGridDivisions);
  }
}

int TEnvelopeEditorView::SnapYQuantum() {
  const TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  return ClampSnapQuantum(prefs ? prefs->mEnvelopeEditorViewSnapYQuantum.Value() : 24);
}

void TEnvelopeEditorView::SetSnapYQuantum(int quantum) {
  TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs();
  if (!prefs) {
    return;
  }
  const int q = ClampSnapQuantum(quantum);
  prefs->mEnvelopeEditorViewSnapYQuantum.SetValue(q);
  if (SnapYEnabled()) {
    mpEnvelopeView->SetValueGridDivisions(float(q));
  }
}

// The envelope is replaced before Refresh, which reads the converters for the toolbar from the
// envelope view's graphs.
void TEnvelopeEditorView::OnSourceRackChanged() {
  const TEnvelopeView* source = mpSourceEnvelopeView.Get();
  mpEnvelopeView->SetEnvelope(source ? source->CurrentEnvelope() : nullptr, TString());
  Refresh();
}

void TEnvelopeEditorView::ToggleDetached() {
  // The controller rebuilds the editor in the other place, which releases this panel and its
  // button: the toggle runs after the click that asked for it.
  const auto toggle = [] {
    if (TBaseViewsPrefs* prefs = EnvelopeEditorPanelPrefs()) {
      prefs->mEnvelopeEditorIsDetached.SetValue(!prefs->mEnvelopeEditorIsDetached.Value());
    }
  };
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !communicator->PostFunction(kThreadRoleGui, toggle)) {
    // If posting is impossible the toggle runs at once, and changing the preference may release
    // the panel. This reference keeps it alive until the toggle returns.
    const TPtr<TEnvelopeEditorView> keep(this);
    toggle();
  }
}
