/*
 * Links a drop-down to the output device stored by name in the selected instrument's MIDI
 * generator. Entry 0 is "None" and entry n is device n - 1, for reading and for choosing. The
 * generator is not cached: each read or choice asks the song for it, so a new selection needs no
 * notifier here. When the stored name matches no present device, the placeholder text stands in
 * for it.
 */
#include "views/instrument/midi/MidiGeneratorOutputPopupView.h"

#include "audio_io/midi/MidiPorts.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"

namespace {

constexpr int kOutputMenuMinimumWidth = 54;
constexpr int kOutputMenuHeight = 18;

}  // namespace

TMidiGeneratorOutputPopupView::TMidiGeneratorOutputPopupView(TKorvaneSong* song,
                                                             const TDoor<TMidiOutputPorts>& midiOutputs)
    : mpRow(new TDynamicRowLayoutView()), mNoneText(u"None"), mpSong(song), mMidiOutputs(midiOutputs) {
  InsertChild(mpRow.Get(), 0);
  mpMenu = new TPopUpMenu(new TLinkedViewValue<int>(this, {this, &TMidiGeneratorOutputPopupView::ChosenEntry},
                                                    {this, &TMidiGeneratorOutputPopupView::ChooseEntry}));
  mpMenu->SetLengthPolicies(new TDynamicLength(kOutputMenuMinimumWidth, -1), new TFixedLength(kOutputMenuHeight));
  mpMenu->SetSize(kOutputMenuMinimumWidth, kOutputMenuHeight);
  // "None" stands apart from the devices.
  mpMenu->mSeparatorAfterFirst = true;
  mpRow->InsertChild(mpMenu.Get(), 0);
  mpMenu->SetItems(EntryTexts());
  UpdatePlaceholder();
  if (TMidiOutputPorts* io = mMidiOutputs.Open()) {
    io->DevicesChangedObservable().AddDidChangeNotifier<&TMidiGeneratorOutputPopupView::OnDevicesChanged>(
        this, TObservable::kDeliverDirect);
  }
  const TPointT<int> size = mpRow->ContentSize();
  SetSize(size.mX, size.mY);
}

TMidiGeneratorOutputPopupView::~TMidiGeneratorOutputPopupView() {
  if (TMidiOutputPorts* io = mMidiOutputs.Open()) {
    io->DevicesChangedObservable().RemoveDidChangeNotifier<&TMidiGeneratorOutputPopupView::OnDevicesChanged>(
        this);
  }
}

void TMidiGeneratorOutputPopupView::OnResized() { mpRow->SetSize(Width(), Height()); }

std::vector<TString> TMidiGeneratorOutputPopupView::EntryTexts() const {
  std::vector<TString> entries{TString(u"None")};
  if (const TMidiOutputPorts* io = mMidiOutputs.Open()) {
    for (int i = 0; i < io->NumOutputDevices(); ++i) {
      entries.push_back(io->OutputDeviceName(i));
    }
  }
  return entries;
}

TInstrumentMidiGenerator* TMidiGeneratorOutputPopupView::Generator() const {
  TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr;
  return instrument ? &instrument->MidiGenerator() : nullptr;
}

int TMidiGeneratorOutputPopupView::ChosenEntry() {
  const TInstrumentMidiGenerator* generator = Generator();
  const TMidiOutputPorts* io = mMidiOutputs.Open();
  // No stored device gives -1, not 0, so "None" is then shown by the placeholder. A device found
  // at index 2 is entry 3, as "None" takes entry 0.
  if (!generator || !generator->HasOutputDevice() || !io) {
    return -1;
  }
  const int index = io->FindOutputDevice(generator->mDeviceName.Value());
  return index >= 0 ? index + 1 : -1;
}

void TMidiGeneratorOutputPopupView::ChooseEntry(int entry) {
  TInstrumentMidiGenerator* generator = Generator();
  if (!generator) {
    return;
  }
  const TMidiOutputPorts* io = mMidiOutputs.Open();
  // The device count is checked again because devices may have gone since the entries were filled;
  // such an entry stores nothing. Entry 3 stores the name of device 2, and the name is set before
  // the program changes are sent so that they concern the new device.
  if (entry >= 1 && io && entry - 1 < io->NumOutputDevices()) {
    generator->SetDeviceName(io->OutputDeviceName(entry - 1));
    generator->SendProgramChanges(true);
  } else if (entry == 0) {
    generator->SetDeviceName(TString());
  }
  UpdatePlaceholder();
}

void TMidiGeneratorOutputPopupView::OnDevicesChanged() {
  // The entries come first: a device added or removed can shift the number that ChosenEntry
  // returns, so the linked value is refreshed only after the new texts are in.
  mpMenu->SetItems(EntryTexts());
  UpdatePlaceholder();
  RefreshLinkedValues();
}

void TMidiGeneratorOutputPopupView::UpdatePlaceholder() {
  const TInstrumentMidiGenerator* generator = Generator();
  TString text = mNoneText;
  // A stored "Synth" that is not present gives "(N/A) Synth"; a present device or none at all
  // leaves "None".
  if (generator && generator->HasOutputDevice() && ChosenEntry() < 0) {
    text = TString(u"(N/A) ");
    text.Append(generator->mDeviceName.Value());
  }
  // OnUpdate comes here again and again, so the menu is touched only when the text differs.
  if (!(text == mpMenu->PlaceholderText())) {
    mpMenu->SetPlaceholderText(text);
  }
}

void TMidiGeneratorOutputPopupView::OnUpdate() { UpdatePlaceholder(); }
