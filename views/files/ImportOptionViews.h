#pragma once

// The views of the four kinds of import options, bound to an option document's members: the
// audio file, raw sample data, effect chain and MIDI file options. The compact form (the import
// dialogs) is a bare column of the option rows; the titled form (the file preferences pane) is a
// section with the title above the rows.
//
//   TPtr<TUniformedColumnRack> view = CreateWavImportOptionsView(true, dialogOptions);
//
// TMidiDevicePopup chooses a MIDI output device by name: its entries are "None" and the output
// ports behind the door it is given (the instance's MIDI device manager), rebuilt when that list
// changes. A stored name
// that names no device shows as "None" and stays stored until another entry is chosen; choosing
// "None" stores the empty name.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "model/hooks/Door.h"

class TDeviceChainImportPrefs;
class TMidiImportPrefs;
class TMidiOutputPorts;
class TObservable;
class TRawSampleImportPrefs;
class TUniformedColumnRack;
class TWavImportPrefs;

TPtr<TUniformedColumnRack> CreateWavImportOptionsView(bool compact, TWavImportPrefs& options);
TPtr<TUniformedColumnRack> CreateRawImportOptionsView(bool compact, TRawSampleImportPrefs& options);
TPtr<TUniformedColumnRack> CreateDeviceChainImportOptionsView(bool compact, TDeviceChainImportPrefs& options);
TPtr<TUniformedColumnRack> CreateMidiImportOptionsView(bool compact, TMidiImportPrefs& options,
                                                       const TDoor<TMidiOutputPorts>& midiOutputs);

class TMidiDevicePopup : public TPopUpMenu {
public:
  TMidiDevicePopup(TObservableBaseType<TString>* deviceName, const TDoor<TMidiOutputPorts>& ports);
  ~TMidiDevicePopup() override;

  // 0 "None", n the output device n - 1.
  TObservableBaseType<int>& SelectedEntry() { return mSelectedEntry; }

private:
  void FillEntries();
  void SelectEntryOfName();
  void StoreNameOfEntry();
  void OnSelectedEntryChanged(TObservable* sender, int code);

  TWeakPtr<TObservableBaseType<TString>> mDeviceName;
  TObservableBaseType<int> mSelectedEntry{0};
  TDoor<TMidiOutputPorts> mPorts;
  bool mFollowingName = false;
};
