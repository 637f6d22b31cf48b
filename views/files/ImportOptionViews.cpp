/*
 * Builds the option rows for the four import kinds, with controls bound directly to the members of
 * the option document passed in, so an edit lands there without an apply step. The Create
 * functions share row helpers that append to the rack, so call order is the order on screen. The
 * MIDI view adds TMidiDevicePopup, which keeps two values in step: the stored device name and the
 * selected entry number. Either may change first, and mFollowingName stops an update that came
 * from the name from being written back to it.
 */
#include "views/files/ImportOptionViews.h"

#include "audio_io/midi/MidiPorts.h"
#include "base/text/Placeholders.h"
#include "formats/documents/DeviceChainImportPrefs.h"
#include "formats/documents/MidiImportPrefs.h"
#include "formats/documents/RawSampleImportPrefs.h"
#include "formats/documents/WavImportPrefs.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/racks/ViewPair.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "views/prefs/PanelContainers.h"

#include <utility>
#include <vector>

namespace {

constexpr int kOptionLabelWidth = 100;
constexpr int kOptionValueBoxWidth = 66;
constexpr int kOptionPopUpWidth = 150;
constexpr int kOptionRowHeight = 18;

// The rack of a view: bare in the compact form, else a section whose first row is the title.
TPtr<TUniformedColumnRack> NewOptionsRack(bool compact, const char16_t* title) {
  if (compact) {
    TPtr<TUniformedColumnRack> rack = new TUniformedColumnRack();
    // Margins stay zero because the import dialog's own content rack already sets margins around
    // this one.
    rack->SetMargins(0, 0, 0, 0);
    rack->SetSpacing(0, 0);
    return rack;
  }
  TPtr<TUniformedColumnRack> rack = NewSectionRack();
  rack->InsertChild(NewDescriptionTextView(ExpandProductPlaceholders(title)).Get(), rack->ChildCount());
  return rack;
}

void AddOptionRow(TUniformedColumnRack& rack, TView* row, const char16_t* tooltip) {
  if (tooltip) {
    row->SetTooltip(ExpandProductPlaceholders(tooltip));
  }
  rack.InsertChild(row, rack.ChildCount());
}

void AddSwitchRow(TUniformedColumnRack& rack, const char16_t* label, TObservableBaseType<bool>& value,
                  const char16_t* tooltip) {
  AddOptionRow(rack, NewLabelledSwitch(value, ExpandProductPlaceholders(label)).Get(), tooltip);
}

// The rows of labelled controls return their pair, so that the view can give their labels one
// column (FitLabelColumn) once all are made.
TViewPair* AddValueBoxRow(TUniformedColumnRack& rack, const char16_t* label, TObservableBaseType<int>& value,
                          const TRange<int>& range, const char16_t* tooltip) {
  TPtr<TValueBox<int>> box = new TValueBox<int>(&value, range);
  box->SetSize(kOptionValueBoxWidth, kOptionRowHeight);
  TPtr<TViewPair> pair = new TViewPair(ExpandProductPlaceholders(label), box.Get(), kOptionLabelWidth);
  AddOptionRow(rack, pair.Get(), tooltip);
  // Still valid after the local TPtr is gone, since the rack holds the pair as its child.
  return pair.Get();
}

TViewPair* AddPopUpRow(TUniformedColumnRack& rack, const char16_t* label, TPopUpMenu* menu,
                       const char16_t* tooltip) {
  menu->SetSize(kOptionPopUpWidth, kOptionRowHeight);
  TPtr<TViewPair> pair = new TViewPair(ExpandProductPlaceholders(label), menu, kOptionLabelWidth);
  AddOptionRow(rack, pair.Get(), tooltip);
  return pair.Get();
}

}  // namespace

TPtr<TUniformedColumnRack> CreateWavImportOptionsView(bool compact, TWavImportPrefs& options) {
  TPtr<TUniformedColumnRack> rack = NewOptionsRack(compact, u"WAV Import");
  AddSwitchRow(*rack, u"Import loop settings from files", options.mImportLoops, nullptr);
  AddSwitchRow(*rack, u"Autoset \"Beatsync\" length", options.mAutoGuessBeatSync,
               u"Automatically deduces a good setting for the sample's Sync property.");
  return rack;
}

TPtr<TUniformedColumnRack> CreateRawImportOptionsView(bool compact, TRawSampleImportPrefs& options) {
  TPtr<TUniformedColumnRack> rack = NewOptionsRack(compact, u"Raw Audio Import");
  // Braced initialisers are evaluated from left to right, so the rows are added as listed: bits,
  // sample rate, header bytes. Ordinary function arguments would guarantee no such order.
  const std::vector<TViewPair*> labelled{
      AddPopUpRow(*rack, u"Bits", TPtr<TPopUpMenu>(new TPopUpMenu(&options.mBits)).Get(),
                  u"Assumed bit depth of imported raw audio."),
      AddPopUpRow(*rack, u"Sample rate", TPtr<TPopUpMenu>(new TPopUpMenu(&options.mSamplerate)).Get(),
                  u"Assumed sample rate of imported raw audio."),
      AddValueBoxRow(*rack, u"Skip header bytes", options.mSkipHeaderBytes, {0, 1024},
                     u"Treats the specified number of initial bytes as non-audio data.")};
  AddSwitchRow(*rack, u"Big-endian", options.mBigEndian,
               u"Assumed byte order for audio with a bit depth of 16 and higher.");
  FitLabelColumn(labelled, kOptionLabelWidth);
  return rack;
}

TPtr<TUniformedColumnRack> CreateDeviceChainImportOptionsView(bool compact,
                                                              TDeviceChainImportPrefs& options) {
  TPtr<TUniformedColumnRack> rack = NewOptionsRack(compact, u"Device Chain Import");
  AddSwitchRow(*rack, u"Replace existing chain", options.mReplaceExistingDevices,
               u"Defines behavior when loading (or dragging) a DSP device chain into Korvane:\n"
               u"'Enabled': old chain is deleted before loading new chain\n"
               u"'Disabled': new chain is appended to old chain");
  return rack;
}

TPtr<TUniformedColumnRack> CreateMidiImportOptionsView(bool compact, TMidiImportPrefs& options,
                                                       const TDoor<TMidiOutputPorts>& midiOutputs) {
  TPtr<TUniformedColumnRack> rack = NewOptionsRack(compact, u"MIDI Import");
  AddSwitchRow(
      *rack, u"Create instruments", options.mCreateInstruments,
      u"Creates Korvane instruments based on instruments used in the MIDI file. If disabled, only note "
      u"and CC events are imported.");
  AddSwitchRow(
      *rack, u"Create *Instr. MIDI Control devices", options.mCreateMidiCCDevices,
      u"Creates Instrument MIDI Control meta devices for importing and sending MIDI CC messages (e.g. "
      u"modulation wheel) used in the MIDI file.");
  const std::vector<TViewPair*> labelled{
      AddValueBoxRow(*rack, u"Lines per pattern", options.mLinesPerPattern, {1, 512},
                     u"Created song will be split into patterns of this size."),
      AddPopUpRow(*rack, u"MIDI device",
                  TPtr<TPopUpMenu>(new TMidiDevicePopup(&options.mMidiDeviceName, midiOutputs)).Get(),
                  u"MIDI device to use for created instruments and output.")};
  FitLabelColumn(labelled, kOptionLabelWidth);
  return rack;
}

// ---- TMidiDevicePopup

TMidiDevicePopup::TMidiDevicePopup(TObservableBaseType<TString>* deviceName,
                                   const TDoor<TMidiOutputPorts>& ports)
    : mDeviceName(deviceName), mPorts(ports) {
  const TMidiOutputPorts* opened = mPorts.Open();
  const int index = deviceName && opened ? opened->FindOutputDevice(deviceName->Value()) : -1;
  // Entry 0 is "None", so entries run one ahead of device indexes: device 2 is entry 3, and -1 for
  // no device becomes 0. Set before the notifier is added below, so that the starting selection is
  // not taken for a choice.
  mSelectedEntry.SetValue(index + 1);
  if (deviceName) {
    deviceName->AddDidChangeNotifier<&TMidiDevicePopup::SelectEntryOfName>(this);
  }
  mSelectedEntry.AddNotifier(this, &TMidiDevicePopup::OnSelectedEntryChanged);
  if (TMidiOutputPorts* midi = mPorts.Open()) {
    midi->DevicesChangedObservable().AddDidChangeNotifier<&TMidiDevicePopup::FillEntries>(this);
  }
  SetValue(&mSelectedEntry);
  // A choice from the list stores its name even when the entry shown already was the chosen
  // one ("None" over a vanished device clears the name).
  mSelectionAction = [this](int) { StoreNameOfEntry(); };
  FillEntries();
}

TMidiDevicePopup::~TMidiDevicePopup() {
  // Unbinds the base menu first, because mSelectedEntry is a member and is destroyed before the
  // base class destructor runs.
  SetValue(nullptr);
  // The door and the weak pointer are opened anew, since the ports or the option document may have
  // gone since construction; then there is nothing left to unregister from.
  if (TMidiOutputPorts* midi = mPorts.Open()) {
    midi->DevicesChangedObservable().RemoveDidChangeNotifier<&TMidiDevicePopup::FillEntries>(this);
  }
  mSelectedEntry.RemoveNotifier(this, &TMidiDevicePopup::OnSelectedEntryChanged);
  if (TObservableBaseType<TString>* name = mDeviceName.Get()) {
    name->RemoveDidChangeNotifier<&TMidiDevicePopup::SelectEntryOfName>(this);
  }
}

// Also runs when the device list changes. The name is looked up again at the end because indexes
// may have shifted: if a new device pushes the stored one from index 0 to 1, the selection moves
// from entry 1 to 2.
void TMidiDevicePopup::FillEntries() {
  std::vector<TString> entries{ExpandProductPlaceholders(u"None")};
  if (const TMidiOutputPorts* midi = mPorts.Open()) {
    for (int i = 0; i < midi->NumOutputDevices(); ++i) {
      entries.push_back(midi->OutputDeviceName(i));
    }
  }
  SetItems(entries);
  SelectEntryOfName();
}

// Following the name never writes it back: a name that names no device shows as "None" and
// stays stored.
void TMidiDevicePopup::SelectEntryOfName() {
  const TObservableBaseType<TString>* name = mDeviceName.Get();
  const TMidiOutputPorts* midi = mPorts.Open();
  const int index = name && midi && !name->Value().IsEmpty() ? midi->FindOutputDevice(name->Value()) : -1;
  // SetValue() reaches OnSelectedEntryChanged() through the notifier, and the flag makes it skip
  // the store. The former flag value is put back rather than plain false, so a nested call does
  // not end the outer one's protection.
  const bool wasFollowing = std::exchange(mFollowingName, true);
  mSelectedEntry.SetValue(index + 1);
  mFollowingName = wasFollowing;
}

// Works in the direction opposite to SelectEntryOfName(), which the stored name triggers in turn:
// choosing entry 2 stores the name of device 1, whose lookup selects entry 2 again with the flag
// set, so the exchange ends there.
void TMidiDevicePopup::StoreNameOfEntry() {
  TObservableBaseType<TString>* name = mDeviceName.Get();
  if (!name) {
    return;
  }
  const TMidiOutputPorts* midi = mPorts.Open();
  // Entry 0 gives -1 and fails the range test, as does an entry past the end: entry 3 with two
  // devices means device 2, which is not below 2. In these cases, and when the door opens to
  // nothing, the empty name is stored.
  const int device = mSelectedEntry.Value() - 1;
  const bool inRange = midi && device >= 0 && device < midi->NumOutputDevices();
  name->SetValue(inRange ? midi->OutputDeviceName(device) : TString());
}

// Other notification codes are ignored, as are changes made while following the name; what is left
// is a selection changed from elsewhere, such as the menu.
void TMidiDevicePopup::OnSelectedEntryChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && !mFollowingName) {
    StoreNameOfEntry();
  }
}
