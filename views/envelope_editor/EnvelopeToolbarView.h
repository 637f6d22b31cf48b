#pragma once

// TEnvelopeToolbarView: the row of controls below an envelope editor: the envelope's
// interpolation ("Points", "Lines", "Curves"), its length as the editor's time converter shows
// it, and one button per envelope of the preset list that its owner links in. A preset button
// hands its envelope to ApplyPreset, which owners replace to keep what the preset must not
// change. TObservables bundles the settings the toolbar reads from its owner's preferences.
//
//   TPtr<TEnvelopeToolbarView::TObservables> links = new TEnvelopeToolbarView::TObservables();
//   links->mPresets = &prefs.InstrumentEnvelopePresets().At(0);
//   TPtr<TEnvelopeToolbarView> toolbar = new TEnvelopeToolbarView(envelopeView, links);
//
// This form builds the interpolation chooser, the length box and the preset row; the other
// controls of the full toolbar (point time and value, drawing, snapping, zoom, clipboard) are
// not offered yet. Every control edits the envelope of the editor's current rack, so each
// change is an undo step of its document. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/DocumentList.h"
#include "gui/core/View.h"

#include <vector>

class TButton;
class TEnvelope;
class TEnvelopeView;
class TPopUpMenu;
template <class T>
class TValue;
template <class T>
class TValueBox;
template <class T>
class TValueConverter;

class TEnvelopeToolbarView : public TView {
public:
  class TObservables : public TReferenceCountable {
  public:
    TObservables();
    ~TObservables() override;

    TWeakPtr<TValue<bool>> mSnapTimeEnabled;
    TWeakPtr<TValue<int>> mSnapTimeMode;
    std::vector<TString> mSnapTimeModeNames;
    TWeakPtr<TValue<bool>> mSnapValueEnabled;
    TWeakPtr<TValue<int>> mSnapValueDivisions;
    TWeakPtr<TDocumentList<TEnvelope>> mPresets;
  };

  static constexpr int kRowHeight = 18;
  static constexpr int kPresetButtonWidth = 22;

  TEnvelopeToolbarView(TEnvelopeView* envelopeView, TObservables* observables);
  ~TEnvelopeToolbarView() override;

  // ---- slots, in order
  // Copies the preset's points and settings into the current envelope.
  virtual void ApplyPreset(const TEnvelope& preset);

  // The length's texts and steps; null keeps the plain number.
  void SetTimeConverter(TValueConverter<float>* converter);
  void SetLengthRange(int minimum, int maximum);
  // The preset row again from the linked list.
  void RebuildPresetButtons();

  TEnvelopeView* EnvelopeView() const { return mEnvelopeView.Get(); }
  TObservables* Observables() const { return mObservables.Get(); }
  TPopUpMenu* InterpolationChooser() const { return mInterpolation.Get(); }
  TValueBox<float>* LengthBox() const { return mLengthBox.Get(); }
  int PresetButtonCount() const { return int(mPresetButtons.size()); }
  TButton* PresetButton(int index) const { return mPresetButtons[size_t(index)].Get(); }

protected:
  TEnvelope* CurrentEnvelope() const;

private:
  void Layout();
  int PlayMode();
  void SetPlayMode(int mode);
  float Length();
  void SetLength(float length);

  TWeakPtr<TEnvelopeView> mEnvelopeView;
  TPtr<TObservables> mObservables;
  TPtr<TPopUpMenu> mInterpolation;
  TPtr<TValueBox<float>> mLengthBox;
  TValue<float>* mLength = nullptr;
  std::vector<TPtr<TButton>> mPresetButtons;
  int mMinimumLength = 1;
  int mMaximumLength = 65536;
};
