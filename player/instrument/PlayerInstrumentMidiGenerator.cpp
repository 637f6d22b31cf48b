/*
 * Keeps an instrument's MIDI output resolved to an index in the device layer. A change of the
 * device name refreshes the named-device flag through a direct notifier and looks the index up
 * again through a second one; a change of the device list only repeats the lookup. If the index
 * moves, the held notes are released, the new index is stored and the tracks' device players are
 * rebuilt, in that order.
 */
#include "player/instrument/PlayerInstrumentMidiGenerator.h"

#include "model/hooks/AudioAndMidiDevicesHook.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentSongContext.h"

TPlayerInstrumentMidiGenerator::TPlayerInstrumentMidiGenerator(TPlayerInstrumentSongContext* song,
                                                               TPlayerInstrumentParts* instrument,
                                                               TInstrumentMidiGenerator* generator)
    : mChannel(this, &generator->mChannel),
      mInstrumentType(this, &generator->mInstrumentType),
      mDelay(this, &generator->mDelay),
      mProgram(this, &generator->mProgram),
      mBank(this, &generator->mBank),
      mBankOrder(this, &generator->mBankOrder),
      mTranspose(this, &generator->mTranspose),
      mLength(this, &generator->mLength),
      mpSong(song),
      mpInstrument(instrument),
      mpGenerator(generator),
      mpDevices(TAudioAndMidiDevicesHook::Instance()),
      mHasOutputDevice(generator->HasOutputDevice()) {
  // The first lookup only stores its result: no notes are released and no players rebuilt, since
  // no earlier index was in use.
  mOutputDeviceIndex.store(LookUpOutputDevice(), std::memory_order_relaxed);
  // Direct, so that the flag is current before the audio side hears of the change that made it.
  generator->mDeviceName.AddDidChangeNotifier<&TPlayerInstrumentMidiGenerator::UpdateHasOutputDevice>(
      this, TObservable::kDeliverDirect);
  generator->mDeviceName.AddDidChangeNotifier<&TPlayerInstrumentMidiGenerator::FollowOutputDevices>(this);
  if (mpDevices) {
    mpDevices->MidiDeviceListObservable()
        .AddDidChangeNotifier<&TPlayerInstrumentMidiGenerator::FollowOutputDevices>(this);
  }
}

TPlayerInstrumentMidiGenerator::~TPlayerInstrumentMidiGenerator() {
  mpGenerator->mDeviceName.RemoveDidChangeNotifier<&TPlayerInstrumentMidiGenerator::UpdateHasOutputDevice>(
      this);
  mpGenerator->mDeviceName.RemoveDidChangeNotifier<&TPlayerInstrumentMidiGenerator::FollowOutputDevices>(
      this);
  // The layer may have gone first (it is the process's, the generator the song's).
  if (mpDevices && TAudioAndMidiDevicesHook::Instance() == mpDevices) {
    mpDevices->MidiDeviceListObservable()
        .RemoveDidChangeNotifier<&TPlayerInstrumentMidiGenerator::FollowOutputDevices>(this);
  }
}

void TPlayerInstrumentMidiGenerator::UpdateHasOutputDevice() {
  mHasOutputDevice.store(mpGenerator->HasOutputDevice(), std::memory_order_relaxed);
}

// Answers -1 without a device layer or a device name. The layer is fetched afresh rather than
// taken from mpDevices, so one that has gone is not called.
int TPlayerInstrumentMidiGenerator::LookUpOutputDevice() const {
  const TAudioAndMidiDevicesHook* devices = TAudioAndMidiDevicesHook::Instance();
  return devices && mpGenerator->HasOutputDevice() ? devices->MidiOutputDeviceIndex(mpGenerator->mDeviceName.Value())
                                                   : -1;
}

void TPlayerInstrumentMidiGenerator::FollowOutputDevices() {
  const int index = LookUpOutputDevice();
  // A list change that leaves this output at its index ends here, so a new device listed after it,
  // for example, cuts no notes.
  if (index == OutputDeviceIndex()) {
    return;
  }
  // The notes still held go out to the old device before the index moves.
  if (mpSong) {
    mpSong->ReleaseAllMidiGeneratorNotes();
  }
  mOutputDeviceIndex.store(index, std::memory_order_relaxed);
  if (mpSong) {
    mpSong->RebuildMidiDevicePlayers();
  }
}
