/*
 * Turns a device's channel message into calls on the playing song. FindInstrumentMidiReceiver must
 * succeed first, since the three send functions dereference the receiver's song or instrument
 * without testing them. The MIDI output and plug-in routes share one switch,
 * SendInstrumentDeviceMidi, and differ just in the table of song methods they pass to it. The
 * voice route has its own switch because the song's methods for it take other arguments. The
 * caller picks the routes; none of them falls back to another.
 */
#include "devices/meta/InstrumentMidiSending.h"

#include "devices/meta/LinkedPlayerInstrument.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/PlayerSongEngine.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentMidiGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"

namespace {

// The count doubles as the index just past the sequencer tracks: eight of them plus a master and
// two send tracks give 8.
int InstrumentMidiSequencerTrackCount(const TPlayerSong& song) {
  int count = 0;
  for (int index = 0; index < song.TrackCount(); ++index) {
    const TPlayerTrack* track = song.Track(index);
    if (!track->IsMasterTrack() && !track->IsSendTrack()) {
      ++count;
    }
  }
  return count;
}

// The song's calls that send a channel message to an instrument's MIDI output device or to its
// plug-in device; both take the same arguments.
struct TInstrumentDeviceMidiCalls {
  // Pitch bend and controller have the same signature, as do channel pressure and program change.
  // Entries swapped within such a pair in the tables below would still compile and send the wrong
  // message, so the tables must keep this order.
  void (TPlayerSong::*mPitchBend)(int, int, int, int, int, int, int, bool);
  void (TPlayerSong::*mChannelPressure)(int, int, int, int, int, int, bool);
  void (TPlayerSong::*mController)(int, int, int, int, int, int, int, bool);
  void (TPlayerSong::*mProgramChange)(int, int, int, int, int, int, bool);
};

constexpr TInstrumentDeviceMidiCalls kInstrumentMidiOutputCalls{&TPlayerSong::MidiPitchBend,
                                                                &TPlayerSong::MidiChannelPressure,
                                                                &TPlayerSong::MidiController,
                                                                &TPlayerSong::MidiProgramChange};
constexpr TInstrumentDeviceMidiCalls kInstrumentPluginCalls{&TPlayerSong::PluginPitchBend,
                                                            &TPlayerSong::PluginChannelPressure,
                                                            &TPlayerSong::PluginController,
                                                            &TPlayerSong::PluginProgramChange};

// The message on column 0 without a phrase column, at the receiver's line delay, compensated.
void SendInstrumentDeviceMidi(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                              const TInstrumentMidiData& data, const TInstrumentDeviceMidiCalls& calls) {
  TPlayerSong& song = *receiver.mpSong;
  // Masking wraps instead of clamping: 200 becomes 72 and -1 becomes 127. Callers that want
  // saturation must clamp beforehand.
  const int first = data.mFirst & 0x7F;
  const int second = data.mSecond & 0x7F;
  switch (message) {
    // The song takes the high byte first, so the pair is swapped here: a centred bend of 8192
    // arrives as (0, 64) and is passed on as 64, 0.
    case TInstrumentMidiMessage::kPitchBend:
      (song.*calls.mPitchBend)(receiver.mInstrument, receiver.mTrack, 0, -1, second, first, receiver.mLineDelay, true);
      break;
    case TInstrumentMidiMessage::kChannelPressure:
      (song.*calls.mChannelPressure)(receiver.mInstrument, receiver.mTrack, 0, -1, first, receiver.mLineDelay, true);
      break;
    case TInstrumentMidiMessage::kControlChange:
      (song.*calls.mController)(receiver.mInstrument, receiver.mTrack, 0, -1, first, second, receiver.mLineDelay,
                                true);
      break;
    case TInstrumentMidiMessage::kProgramChange:
      (song.*calls.mProgramChange)(receiver.mInstrument, receiver.mTrack, 0, -1, first, receiver.mLineDelay, true);
      break;
  }
}

}  // namespace

// The receiver is written only after every check has passed, so a false result leaves the caller's
// structure as it was.
bool FindInstrumentMidiReceiver(const TDspDevice& device, int linkedIndex, TInstrumentMidiReceiver& receiver) {
  const TPlayerDspDeviceChain* chain = device.ParentChain();
  TPlayerSongEngine* engine = device.Engine();
  // HasPlayerSong is tested before PlayerSong() is called below, so the reference is taken only
  // when the engine has a song.
  if (!chain || !device.IsEffectivelyActive() || !engine || !engine->HasPlayerSong()) {
    return false;
  }
  TPlayerSong& song = engine->PlayerSong();
  TPlayerInstrument* instrument = ResolveLinkedPlayerInstrument(chain, linkedIndex);
  // The sends address the instrument by index, so a resolved instrument whose index lies outside
  // the song's range counts as not found.
  if (!instrument || instrument->Index() < 0 || instrument->Index() >= song.InstrumentCount()) {
    return false;
  }
  receiver.mpSong = &song;
  receiver.mpInstrument = instrument;
  receiver.mInstrument = instrument->Index();
  const TPlayerTrack* owner = chain->FindTrack();
  // A chain without an owning track takes the same fallback index as a send track. A master track
  // is not a send track and keeps its own index.
  receiver.mTrack = owner && !owner->IsSendTrack() ? owner->Index() : InstrumentMidiSequencerTrackCount(song);
  receiver.mLineDelay = chain->PendingLineDelay();
  return true;
}

void SendInstrumentMidiOutput(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                              const TInstrumentMidiData& data) {
  // An inactive generator drops the message silently; unlike the plug-in route, this one reports
  // nothing to the caller.
  if (receiver.mpInstrument->MidiGenerator().IsActive()) {
    SendInstrumentDeviceMidi(receiver, message, data, kInstrumentMidiOutputCalls);
  }
}

bool SendInstrumentPluginMidi(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                              const TInstrumentMidiData& data) {
  // The result tells whether the plug-in route was taken, so a caller can choose another route on
  // false.
  if (!receiver.mpInstrument->PluginGenerator().PlaysHostedPlugin()) {
    return false;
  }
  SendInstrumentDeviceMidi(receiver, message, data, kInstrumentPluginCalls);
  return true;
}

void SendInstrumentVoiceMidi(const TInstrumentMidiReceiver& receiver, TInstrumentMidiMessage message,
                             const TInstrumentMidiData& data) {
  TPlayerSong& song = *receiver.mpSong;
  const int first = data.mFirst & 0x7F;
  const int second = data.mSecond & 0x7F;
  switch (message) {
    // The bytes are swapped to high before low here too, as in the device route.
    case TInstrumentMidiMessage::kPitchBend:
      song.InstrumentPitchBend(receiver.mInstrument, receiver.mTrack, -1, second, first, receiver.mLineDelay);
      break;
    case TInstrumentMidiMessage::kChannelPressure:
      song.InstrumentChannelPressure(receiver.mInstrument, receiver.mTrack, -1, first, receiver.mLineDelay);
      break;
    case TInstrumentMidiMessage::kControlChange:
      song.InstrumentController(receiver.mInstrument, receiver.mTrack, -1, first, second, receiver.mLineDelay, true);
      break;
    case TInstrumentMidiMessage::kProgramChange:
      // The phrase program belongs to the instrument, so this call takes no track, unlike the
      // other three.
      song.SetInstrumentPhraseProgram(receiver.mInstrument, -1, first, receiver.mLineDelay);
      break;
  }
}
