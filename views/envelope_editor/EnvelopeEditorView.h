#pragma once

// TEnvelopeEditorView: the envelope editor's panel at full size, a fresh one for every time the
// editor shows (ExternalEnvelopeView.h): an envelope view on the source view's current envelope,
// its own toolbar and the button that detaches the editor into its dialog or attaches it again
// (the stored setting "mEnvelopeEditorIsDetached", which the editor's controller follows). The
// panel snaps points to its own settings in "Envelope Editing" unless the source view snaps
// them itself.
//
//   TPtr<TEnvelopeEditorView> panel = new TEnvelopeEditorView(sourceView, sourceToolbar);
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/EnvelopePoint.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/envelope_editor/EnvelopeToolbarView.h"

class TBackgroundView;
class TButton;
class TEnvelope;
class TEnvelopeView;
class TObservable;
template <class T>
class TValue;

class TEnvelopeEditorView : public TView {
public:
  static constexpr int kButtonSize = 18;
  static constexpr int kPixelsPerUnit = 256;
  static constexpr int kMaxSnapQuantum = 128;

  // The toolbar may be null: the panel then links the toolbar's snapping to its own settings.
  TEnvelopeEditorView(TEnvelopeView* sourceView, TEnvelopeToolbarView* sourceToolbar);
  ~TEnvelopeEditorView() override;

  void OnResized() override;

  // Takes the source's settings again, then the panel's own snapping.
  void Refresh();

  // Values >= 128 become 128, values < 2 become 1.
  static int ClampSnapQuantum(int quantum);
  // The panel's own snapping of a point (time quantum q, value divisions): see AdjustPoint.
  static void SnapPoint(const TEnvelope& envelope, bool snapTime, int timeQuantum, bool snapValue,
                        int valueQuantum, TEnvelopePoint& point, int& step);
  // The envelope view's point hook: the source's hook when it has one (with the "Grid" snap
  // mode of the toolbar values), else SnapPoint with the stored settings.
  void AdjustPoint(TEnvelope& envelope, TEnvelopePoint& point, int& step);

  TEnvelopeView* EnvelopeView() const { return mpEnvelopeView.Get(); }
  TEnvelopeToolbarView* Toolbar() const { return mpToolbar.Get(); }
  TButton* DetachButton() const { return mpDetachButton.Get(); }
  TEnvelopeView* SourceView() const { return mpSourceEnvelopeView.Get(); }
  TEnvelopeToolbarView::TObservables* ToolbarValues() const { return mpToolbarValues.Get(); }

private:
  // The four linked values of the toolbar's snapping.
  bool SnapXEnabled();
  void SetSnapXEnabled(bool on);
  int SnapXQuantum();
  void SetSnapXQuantum(int quantum);
  bool SnapYEnabled();
  void SetSnapYEnabled(bool on);
  int SnapYQuantum();
  void SetSnapYQuantum(int quantum);
  void OnSourceRackChanged();
  void ToggleDetached();

  TPtr<TBackgroundView> mpBackground;
  TPtr<TEnvelopeView> mpEnvelopeView;
  TPtr<TEnvelopeToolbarView> mpToolbar;
  TWeakPtr<TEnvelopeView> mpSourceEnvelopeView;
  TPtr<TButton> mpDetachButton;
  TWeakPtr<TValue<bool>> mpSnapXEnabled;
  TWeakPtr<TValue<int>> mpSnapXQuantum;
  TWeakPtr<TValue<bool>> mpSnapYEnabled;
  TWeakPtr<TValue<int>> mpSnapYQuantum;
  TPtr<TEnvelopeToolbarView::TObservables> mpToolbarValues;
};
