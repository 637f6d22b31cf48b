#pragma once

// TEnvelopeToolbarView: the row of controls beside an envelope view: the draw and line tools,
// the selected point's time, value and scaling, time and value snapping, zoom, interpolation,
// length, whole-envelope clipboard buttons, stored presets and processing buttons. The owner
// picks the groups with a bit mask (kDrawTool ... kProcessing); TObservables bundles what the
// toolbar reads from its owner's preferences (snapping and presets).
//
//   TPtr<TEnvelopeToolbarView::TObservables> links = new TEnvelopeToolbarView::TObservables();
//   links->mpPresets = prefs.InstrumentEnvelopePresets().At(0);
//   TPtr<TEnvelopeToolbarView> toolbar =
//       new TEnvelopeToolbarView(envelopeView, links, TEnvelopeToolbarView::kTimeBox | ..., false);
//
// Every control works on the view's current envelope through linked values that the
// toolkit's update pass re-reads, so the controls follow the envelope, its selected point and
// the observables; each edit is one named operation of the envelope, thus one undo step.
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/DocumentList.h"
#include "gui/core/View.h"

#include <vector>

class TBitmap;
class TBitmapView;
class TButton;
class TButtonField;
class TControl;
class TEnvelope;
class TEnvelopeView;
class TPopUpMenu;
class TRowRack;
template <class T>
class TSwitchButton;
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

    TWeakPtr<TValue<bool>> mpSnapTimeEnabled;
    // A snap step, or the index into mSnapTimeNames when those are given.
    TWeakPtr<TValue<int>> mpSnapTime;
    std::vector<TString> mSnapTimeNames;
    TWeakPtr<TValue<bool>> mpSnapValueEnabled;
    TWeakPtr<TValue<int>> mpSnapValueDivisions;
    TWeakPtr<TDocumentList<TEnvelope>> mpPresets;
  };

  enum TGroup : int {
    kDrawTool = 0x1,
    kLineTool = 0x2,
    kTimeBox = 0x4,
    kSnapTime = 0x8,
    kSnapValue = 0x10,
    kValueBox = 0x20,
    kScalingBox = 0x40,
    kInterpolation = 0x80,
    kLength = 0x100,
    kZoom = 0x200,
    kClipboard = 0x400,
    kPresets = 0x800,
    kProcessing = 0x1000,
  };

  static constexpr int kRowHeight = 18;
  static constexpr int kToolbarHeight = 22;
  static constexpr int kPresetButtonWidth = 18;
  // The scaling box's value outside "Lines" mode, shown as "N/A".
  static constexpr float kNoScaling = -2.0f;

  TEnvelopeToolbarView(TEnvelopeView* envelopeView, TObservables* observables, int groupMask, bool showLabels);

  void OnResized() override;
  void OnSkinChanged() override;

  // ---- slots, in order
  virtual bool IsInterpolationEditable();
  virtual int InterpolationType();
  virtual void SetInterpolationType(int type);
  virtual bool CanPasteEnvelope();
  // The current envelope takes over the given one's settings and points, when it has points.
  virtual void PasteEnvelope(const TEnvelope& envelope);

  // The time and length boxes read and type through the converter; the snap-time chooser is
  // reloaded from the names.
  void SetTimeConverter(TValueConverter<float>* converter);
  void SetValueBoxFormat(std::pair<float, float> displayRange, TValueConverter<float>* displayConverter,
                         TValueConverter<float>* parameterConverter);
  void RefreshPresetButtons();

  // ---- the whole-envelope clipboard
  void CopyEnvelope();
  void CutEnvelope();
  void PasteEnvelopeFromClipboard();

  // An envelope read from outside (the clipboard, stored presets): false when it cannot be
  // one; else its points are held to the value and curve ranges and to its length.
  static bool SanitizeForeignEnvelope(TEnvelope& envelope);

  // ---- presets
  void RecallPreset(int index);
  void StorePreset(int index);
  TString PresetIconName(int index) const;
  // The skin's icon of the envelope editor, or null where the skin lacks it.
  static TBitmap* Icon(const TString& file);

  TEnvelopeView* EnvelopeView() const { return mpEnvelopeView.Get(); }
  TObservables* Observables() const { return mpObservables.Get(); }
  TRowRack* Row() const { return mpRow.Get(); }
  // Null for groups outside the mask.
  TValueBox<float>* TimeBox() const { return mpTimeBox.Get(); }
  TView* SnapTimeChooser() const { return mpSnapTimeChooser.Get(); }
  TValueBox<float>* ValueBox() const { return mpValueBox.Get(); }
  TValueBox<float>* ScalingBox() const { return mpScalingBox.Get(); }
  TValueBox<float>* LengthBox() const { return mpLengthBox.Get(); }
  TPopUpMenu* InterpolationChooser() const { return mpInterpolation.Get(); }
  TPopUpMenu* ZoomChooser() const { return mpZoomChooser.Get(); }
  TButtonField* PresetButtons() const { return mpPresetButtons.Get(); }
  // The controls in row order, with "Label:<text>", "Spacer", "Divider" and "Icon:<file>"
  // standing for the plain views.
  const std::vector<TString>& ControlNames() const { return mControlNames; }
  TControl* ControlNamed(const TString& name) const;
  int mDefaultInterpolation = 1;

protected:
  TEnvelope* CurrentEnvelope() const;

private:
  void Add(TView* view, const TString& name);
  void AddSpacer(int width, int height);
  void AddSeparator();
  void AddLabel(const char16_t* text);
  void AddIcon(const char16_t* file, bool recolour);
  TPtr<TButton> AddBitmapButton(const char16_t* file, int width, const char16_t* tip, const char16_t* name);
  void BuildSnapTimeChooser();
  bool EditableWithSelectedPoint();
  bool EditableWithPoints();
  bool SnapTimeOn();
  bool SnapValueOn();

  // The linked values' getters and setters.
  bool DrawToolOn();
  void SetDrawToolOn(bool on);
  bool LineToolOn();
  void SetLineToolOn(bool on);
  float SelectedTime();
  void SetSelectedTime(float time);
  float SelectedValue();
  void SetSelectedValue(float value);
  float SelectedScaling();
  void SetSelectedScaling(float scaling);
  bool ZoomLocked();
  void SetZoomLocked(bool locked);
  int ZoomLevel();
  void SetZoomLevel(int level);
  float Length();
  void SetLength(float length);

  TPtr<TObservables> mpObservables;
  TPtr<TRowRack> mpRow;
  TPtr<TValueBox<float>> mpTimeBox;
  TPtr<TView> mpSnapTimeChooser;
  TPtr<TValueBox<float>> mpValueBox;
  TPtr<TBitmapView> mpScalingIcon;
  TPtr<TValueBox<float>> mpScalingBox;
  TPtr<TBitmapView> mpZoomIcon;
  TPtr<TValueBox<float>> mpLengthBox;
  TPtr<TButtonField> mpPresetButtons;
  TWeakPtr<TEnvelopeView> mpEnvelopeView;
  TPtr<TPopUpMenu> mpInterpolation;
  TPtr<TPopUpMenu> mpZoomChooser;
  TValue<float>* mpSelectedValue = nullptr;
  std::vector<TString> mControlNames;
  std::vector<TPtr<TView>> mControls;
  std::vector<TString> mPresetIconNames;
  bool mShowLabels = false;
};
