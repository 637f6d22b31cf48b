#pragma once

// TInstrumentMacroKnobView: the control of one of the selected instrument's eight macros in
// the macro panel. This form shows the macro's name; while the editor is hidden it leaves out
// the room of the mapping button.
//
//   TPtr<TInstrumentMacroKnobView> knob = new TInstrumentMacroKnobView(song, 0, 2, 0, reveal);
//
// GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "views/instrument/InstrumentEditorPlaceholderView.h"

class TFilterDeviceParameter;
class TKorvaneSong;

class TInstrumentMacroKnobView : public TInstrumentEditorPlaceholderView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kHeight = 18;
  static constexpr int kMappingButtonWidth = 18;
  static constexpr int kSliderWidth = 80;

  // kind 2: a compact horizontal slider with a mapping button; 3: an LED slider with one.
  TInstrumentMacroKnobView(TKorvaneSong* song, int macroIndex, int kind, int option, TRevealParameter reveal);
  ~TInstrumentMacroKnobView() override;

  void SetEditorHidden(bool hidden);
  bool IsEditorHidden() const { return mEditorHidden; }
  int MacroIndex() const { return mMacroIndex; }
  int Kind() const { return mKind; }
  int Option() const { return mOption; }
  int ContentWidth() const;

private:
  TPtr<TKorvaneSong> mpSong;
  int mMacroIndex;
  int mKind;
  int mOption;
  TRevealParameter mReveal;
  bool mEditorHidden = false;
};
