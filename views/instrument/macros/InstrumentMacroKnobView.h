#pragma once

// TInstrumentMacroKnobView: the control of one macro of the song's selected instrument: a knob
// (kind 0), a vertical mini slider (kind 2) or an LED (kind 3) that shows and sets the value,
// with the name and value fields of the knob kind and a switch that runs the macro mapping
// mode. While the mode runs, a click on a parameter frame of the instrument's modulation sets,
// effect chains or phrase scripts maps the macro to that parameter (one undo step), and the
// macro mapping dialog lists the mappings.
//
//   TPtr<TInstrumentMacroKnobView> knob = new TInstrumentMacroKnobView(song, 0, 0, 0, reveal);
//   knob->SetCompact(!editorVisible);
//
// The knob never keeps the instrument: it asks the song each time and rebinds when the
// selection changes. Without a selected instrument it shows the unmapped state, disabled, and
// none of its operations runs. GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "gui/core/View.h"

#include <functional>

class TControl;
class TDynamicLayoutView;
class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TTextField;
template <class T>
class TLedSliderView;
template <class T>
class TMiniSlider;
template <class T>
class TRotaryEncoder;
template <class T>
class TSwitchButton;
template <class T>
class TValueField;

class TInstrumentMacroKnobView : public TView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kKindKnob = 0;
  static constexpr int kKindSlider = 2;
  static constexpr int kKindLed = 3;
  // mCurrentlyMappedMacro while no macro is mapped (-1 is the pitch bend macro).
  static constexpr int kNoMappedMacro = -66;

  TInstrumentMacroKnobView(TKorvaneSong* song, int macroIndex, int kind, int bipolar, TRevealParameter reveal);
  ~TInstrumentMacroKnobView() override;

  void OnResized() override;

  // Compact hides the mapping switch and makes the name read-only.
  void SetCompact(bool compact);
  bool IsCompact() const { return mCompact; }

  // The selected instrument's macro at the index; null without an instrument.
  TInstrumentMacroParameter* GetMacro() const;
  TKorvaneInstrument* Instrument() const;

  // ---- the mapping mode
  bool IsMappingSource() const;
  void BeginMapping();
  void EndMapping();
  // Maps the macro to the selected frame's parameter, unless it maps it already.
  void AddMappingForActiveFrame();
  // Whether the parameter lies in the knob's instrument (a modulation set, an effect chain or a
  // phrase script of it).
  bool AcceptsParameter(const TFilterDeviceParameter* parameter) const;

  void Refresh();

  int MacroIndex() const { return mMacroIndex; }
  int Kind() const { return mKind; }
  int Bipolar() const { return mBipolar; }
  TString NameText() const;
  TString TooltipText() const override;
  // The encoder, slider or LED.
  TControl* ValueControl() const;
  TRotaryEncoder<float>* Encoder() const { return mpEncoder.Get(); }
  TMiniSlider<float>* Slider() const { return mpSlider.Get(); }
  TLedSliderView<float>* Led() const { return mpLed.Get(); }
  TTextField* NameField() const { return mpNameField.Get(); }
  TValueField<float>* ValueField() const { return mpValueField.Get(); }
  TSwitchButton<bool>* MappingButton() const { return mpMappingButton.Get(); }

private:
  void BuildKnobLayout();
  void BuildSliderLayout(bool led);
  TPtr<TSwitchButton<bool>> NewMappingButton();
  float ShownValue() const;
  void SetShownValue(float value);
  TString ShownName() const;
  void SetShownName(TString name);
  bool MappingButtonValue() const;
  void SetMappingButtonValue(bool on);
  bool HasMappings() const;
  void AttachToMacro();
  void DetachFromMacro();
  void RemoveActiveFrameMapping();
  void OnFrameSelectionChanged(TObservable* sender, int code);
  void OnSelectedInstrumentChanged();
  void OnMappingsChanged(TObservable* sender, int code);

  TPtr<TKorvaneSong> mpSong;
  TPtr<TDynamicLayoutView> mpRoot;
  TPtr<TTextField> mpNameField;
  TPtr<TRotaryEncoder<float>> mpEncoder;
  TPtr<TMiniSlider<float>> mpSlider;
  TPtr<TLedSliderView<float>> mpLed;
  TPtr<TValueField<float>> mpValueField;
  TPtr<TSwitchButton<bool>> mpMappingButton;
  TWeakPtr<TInstrumentMacroParameter> mMacro;
  TRevealParameter mReveal;
  bool mCompact = false;
  // The connection picture last given to the mapping button: 0 open, 1 closed, -1 none yet.
  int mShownIconState = -1;
  int mMacroIndex;
  int mBipolar;
  int mKind;
};
