#pragma once

// TMidiGeneratorOutputPopupView: the output-device chooser of the MIDI tab's side pane, one
// drop-down: "None", then every MIDI output behind its door (the MIDI device manager's) in
// order. It shows the selected instrument's device; a stored device that is not present now
// shows "(N/A) " and its name (and is selected again once it returns). Choosing a device stores
// it (one undo step) and sends the bank and program to it on a later pass of the GUI queue;
// "None" stores no device. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "model/hooks/Door.h"

#include <vector>

class TDynamicLayoutView;
class TInstrumentMidiGenerator;
class TKorvaneSong;
class TMidiOutputPorts;
class TObservable;
class TPopUpMenu;

class TMidiGeneratorOutputPopupView : public TView {
public:
  explicit TMidiGeneratorOutputPopupView(TKorvaneSong* song, const TDoor<TMidiOutputPorts>& midiOutputs = {});
  ~TMidiGeneratorOutputPopupView() override;

  void OnResized() override;
  void OnUpdate() override;

  TPopUpMenu* Menu() const { return mpMenu.Get(); }
  // "None", then the outputs behind the door.
  std::vector<TString> EntryTexts() const;

private:
  TInstrumentMidiGenerator* Generator() const;
  int ChosenEntry();
  void ChooseEntry(int entry);
  void OnDevicesChanged();
  void UpdatePlaceholder();

  TPtr<TDynamicLayoutView> mpRow;
  TPtr<TPopUpMenu> mpMenu;
  TString mNoneText;
  TPtr<TKorvaneSong> mpSong;
  TDoor<TMidiOutputPorts> mMidiOutputs;
};
