// The playing song's song-wide broadcasts: the engine's transport and timing events handed to
// every device, voice and device player concerned. Audio thread; plain loops over the lists
// the audio thread alone changes, so no lock is taken and nothing allocates.

#include "player/song/PlayerSong.h"

#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/chains/PlayerSampleDspDeviceChain.h"
#include "player/PlayerSongEngine.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"

#include <algorithm>

namespace {

template <class TVisit>
void BroadcastVisitChain(const TPlayerDspDeviceChain* chain, TVisit& visit) {
  for (int device = 0; chain && device < chain->DeviceCount(); ++device) {
    visit(*chain->Device(device));
  }
}

// The three device groups, in their order: track chains; then per instrument its sample
// effect chains and, when the plug-in generator is no alias, its own plug-in device. The
// instrument hook runs after the instrument's chains and before its plug-in device.
template <class TVisit, class TInstrumentHook>
void BroadcastVisitDevices(const std::vector<TPtr<TPlayerTrack>>& tracks,
                           const std::vector<TPtr<TPlayerInstrument>>& instruments, bool withPlugins, TVisit&& visit,
                           TInstrumentHook&& instrumentHook) {
  for (const TPtr<TPlayerTrack>& track : tracks) {
    BroadcastVisitChain(track->DeviceChain(), visit);
  }
  for (const TPtr<TPlayerInstrument>& instrument : instruments) {
    TPlayerInstrumentSampleGenerator& samples = instrument->SampleGenerator();
    for (int chain = 0; chain < samples.DeviceChainCount(); ++chain) {
      BroadcastVisitChain(samples.DeviceChain(chain), visit);
    }
    instrumentHook(*instrument);
    TPlayerInstrumentPluginGenerator& plugin = instrument->PluginGenerator();
    if (withPlugins && !plugin.IsAliased() && plugin.HoldsPluginDevice()) {
      visit(*plugin.EffectiveDevice());
    }
  }
}

template <class TVisit>
void BroadcastVisitDevices(const std::vector<TPtr<TPlayerTrack>>& tracks,
                           const std::vector<TPtr<TPlayerInstrument>>& instruments, TVisit&& visit) {
  BroadcastVisitDevices(tracks, instruments, true, visit, [](TPlayerInstrument&) {});
}

// Every note column player of every track re-reads its phrase timing from the engine.
void BroadcastResyncPhraseTiming(const std::vector<TPtr<TPlayerTrack>>& tracks) {
  for (const TPtr<TPlayerTrack>& track : tracks) {
    for (int column = 0; column < track->NumberOfColumnPlayers(); ++column) {
      if (TPlayerTrackNoteColumnPlayer* player = track->ColumnPlayer(column)) {
        player->ApplyPhraseTiming();
      }
    }
  }
}

}  // namespace

void TPlayerSong::OnPlaybackStarted(double beats) {
  BroadcastVisitDevices(mTracks, mInstruments, false, [beats](TDspDevice& device) { device.NotifyPlaybackStarted(beats); },
                        [beats](TPlayerInstrument& instrument) {
                          TPlayerInstrumentPluginGenerator& plugin = instrument.PluginGenerator();
                          if (!plugin.IsAliased() && plugin.HoldsPluginDevice()) {
                            plugin.EffectiveDevice()->NotifyPlaybackStarted(beats);
                          }
                        });
}

void TPlayerSong::OnPlaybackPositionJump(double beats) {
  BroadcastVisitDevices(mTracks, mInstruments, [beats](TDspDevice& device) { device.OnPlayPositionChanged(beats); });
}

void TPlayerSong::OnPlaybackStopped() {
  BroadcastVisitDevices(mTracks, mInstruments, [](TDspDevice& device) { device.OnPlaybackStopped(); });
  // Every held key is released with the stop, not only note 0: a key left set stays lit in
  // the editors' keyboards until it is played again.
  for (const TPtr<TPlayerInstrument>& instrument : mInstruments) {
    for (std::atomic<uint64_t>& word : instrument->Document().mPlayedNotes.mHeld) {
      word.store(0, std::memory_order_relaxed);
    }
  }
}

void TPlayerSong::ApplyScriptTimeBase() {
  if (!mpPhraseScriptProcessorPool) {
    return;
  }
  const TPlayerSongEngine& engine = Engine();
  mpPhraseScriptProcessorPool->ApplyTimeBase(engine.PlayerSampleRate(), engine.CurrentTempo(),
                                             ScriptBeatsPerBar(engine.SignatureNumerator(), engine.SignatureDenominator()));
}

void TPlayerSong::OnPhraseScriptRecompiled(const TPlayerInstrumentPhraseScriptDevice& device) {
  if (mpPhraseScriptProcessorPool) {
    mpPhraseScriptProcessorPool->OnScriptDeviceChanged(device);
  }
}

void TPlayerSong::OnBeatsPerMinuteChanged(double bpm) {
  ApplyScriptTimeBase();
  BroadcastResyncPhraseTiming(mTracks);
  BroadcastVisitDevices(mTracks, mInstruments, [bpm](TDspDevice& device) { device.OnTempoChanged(bpm); });
}

void TPlayerSong::OnLinesPerBeatOrTicksPerLineChanged(int linesPerBeat, int ticksPerLine) {
  BroadcastResyncPhraseTiming(mTracks);
  BroadcastVisitDevices(mTracks, mInstruments, [linesPerBeat, ticksPerLine](TDspDevice& device) {
    device.OnTickTimingChanged(linesPerBeat, ticksPerLine);
  });
}

void TPlayerSong::OnSignatureChanged() {
  // Only the phrase script processors of playing script phrases count beats per bar; devices
  // get nothing.
  ApplyScriptTimeBase();
}

void TPlayerSong::ReleaseTrackMidiNotes(int track) {
  if (track < 0 || track >= TrackCount()) {
    return;
  }
  if (TPlayerTrackMidiDevicePlayer* player = Track(track)->MidiDevicePlayer()) {
    player->AllNotesOff(0, true);
  }
}

void TPlayerSong::ReleaseTrackPluginNotes(int track) {
  if (track < 0 || track >= TrackCount()) {
    return;
  }
  if (TPlayerTrackPluginDevicePlayer* player = Track(track)->PluginDevicePlayer()) {
    player->AllNotesOff(0, true);
  }
}

void TPlayerSong::FadeOutTrackVoices(int track) {
  if (track < 0 || track >= TrackCount()) {
    return;
  }
  // The voices end at once: the direct sample player and the note columns have no fade-out of
  // their own yet.
  Track(track)->StopVoices();
}

void TPlayerSong::StopAllTrackVoices() {
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    track->StopVoices();
  }
}

void TPlayerSong::ReleaseAllMidiGeneratorNotes() {
  for (const TPtr<TPlayerTrack>& track : mTracks) {
    if (TPlayerTrackMidiDevicePlayer* player = track->MidiDevicePlayer()) {
      player->AllNotesOff(0, true);
    }
  }
}

void TPlayerSong::RefreshInstrumentVoices(int instrument, bool pitchChanged) {
  const TPlayerInstrument* player = instrument >= 0 && instrument < InstrumentCount() ? Instrument(instrument) : nullptr;
  if (!player) {
    return;
  }
  for (int sample = 0; sample < player->SampleGenerator().SampleCount(); ++sample) {
    UpdateSampleVoices(instrument, sample, pitchChanged);
  }
}
