#pragma once

// What the playing song's routing and query tests share: a song with a sample, a plug-in, a
// phrase and an empty instrument, two tracks, the master and a send track; the MIDI output's
// and the plug-in's messages as text; and a chain device that logs the notes it hears.

#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/tracks/SequencerSendTrack.h"
#include "player/chains/DspDevice.h"
#include "player/chains/PlayerDspDeviceChain.h"
#include "player/common/TickTimeCounter.h"
#include "player/engine/PlayerEngineMixer.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/plugins/AudioPluginInstrumentDspDevice.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackDirectSamplePlayer.h"
#include "player/song/PlayerTrackMidiDevicePlayer.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/song/PlayerTrackPluginDevicePlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "tests/player/AudioPluginTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

inline constexpr int kRoutingTestFrames = 256;

// A device of a track chain that logs the notes it hears (and, given a second log, the
// note-offs as "source:release velocity:line delay").
class TNoteListeningTestDevice : public TDspDevice {
public:
  TNoteListeningTestDevice(TFilterDevice* document, std::vector<std::string>* log,
                           std::vector<std::string>* offLog = nullptr)
      : TDspDevice(document, kSleepAtOnce), mpLog(log), mpOffLog(offLog) {}
  void OnNoteOn(int source, int note, int velocity, int lineDelay) override {
    mpLog->push_back(std::to_string(source) + ":" + std::to_string(note) + ":" + std::to_string(velocity));
  }
  void OnNoteOff(int source, int releaseVelocity, int lineDelay) override {
    if (mpOffLog) {
      mpOffLog->push_back(std::to_string(source) + ":" + std::to_string(releaseVelocity) + ":" +
                          std::to_string(lineDelay));
    }
  }

private:
  std::vector<std::string>* mpLog;
  std::vector<std::string>* mpOffLog;
};

class PlayerSongRoutingTest : public PlayerEngineTest {
protected:
  void TearDown() override {
    mpDevice = nullptr;
    mpDocument = nullptr;
    mpPlugin = nullptr;
    PlayerEngineTest::TearDown();
  }
  // Instruments: 0 samples with data and a MIDI output ("Out A", device 0), 1 a plug-in synth,
  // 2 samples with a selected phrase, 3 samples without data. Tracks 0 and 1, the master (2),
  // then a send track (3).
  TPlayerEngine& Build() {
    Devices().mMidiOutputs = {TString(u"Out A")};
    Devices().mSentMidi.reserve(4096);
    TKorvaneInstrument* samples = AppendInstrument(Song(), u"Samples");
    samples->MidiGenerator().mDeviceName = TString(u"Out A");
    samples->MidiGenerator().mChannel = 3;
    EXPECT_TRUE(samples->SampleGenerator().Samples().At(0)->CreateSampleBuffer(100, 1, 16, 44100));
    AppendInstrument(Song(), u"Synth");
    TKorvaneInstrument* phrases = AppendInstrument(Song(), u"Phrases");
    EXPECT_TRUE(phrases->SampleGenerator().Samples().At(0)->CreateSampleBuffer(100, 1, 16, 44100));
    phrases->PhraseGenerator().InsertPhrase(0);
    phrases->PhraseGenerator().SelectPhrase(0);
    AppendInstrument(Song(), u"Empty");
    TPlayerEngine& engine = MakeEngineWithRoutingTracks();
    const TScopedThreadRole audio(kThreadRoleAudio);
    engine.SetSampleRate(48000);
    mpPlugin = TPtr<TFakeAudioPlugin>(new TFakeAudioPlugin());
    mpPlugin->mSynth = true;
    mpPlugin->mInputBuses = {};
    mpPlugin->mOutputBuses = {2};
    mpDocument = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpDocument->SetPluginInstance(mpPlugin.Get());
    mpDocument->SetOutputBusConnected(0, true);
    mpPlugin->Open();
    mpDevice = TPtr<TAudioPluginInstrumentDspDevice>(new TAudioPluginInstrumentDspDevice(mpDocument.Get()));
    mpDevice->ChangeMaxBlockSize(kRoutingTestFrames);
    engine.PlayerSong().Instrument(1)->PluginGenerator().AttachDevice(mpDevice.Get());
    return engine;
  }
  // Tracks 0 ("A") and 1 ("B"), the master (2), then a send track (3); the engine of the song.
  TPlayerEngine& MakeEngineWithRoutingTracks() {
    InsertTrack(Song(), 0, u"A");
    InsertTrack(Song(), 1, u"B");
    const TPtr<TSequencerTrack> send(new TSequencerSendTrack());
    Song().Tracks().InsertNode(send.Get(), Song().Tracks().Count());
    PumpUntilIdle();
    TPlayerEngine& engine = MakeEngine();
    PumpUntilIdle();
    return engine;
  }
  // The MIDI output's messages as "status data1 data2" in hex.
  std::vector<std::string> Sent() const {
    std::vector<std::string> texts;
    for (const TFakeDeviceLayer::TSentMidi& sent : Devices().mSentMidi) {
      if (!sent.mFlush) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X %02X %02X", sent.mBytes[0], sent.mBytes[1], sent.mBytes[2]);
        texts.push_back(text);
      }
    }
    return texts;
  }
  // The plug-in's queue as "status data1 data2" in hex.
  std::vector<std::string> Queued() const {
    std::vector<std::string> texts;
    for (int index = 0; index < mpPlugin->QueuedMidiEventCount(); ++index) {
      const TMidiEvent event = mpPlugin->QueuedMidiEventAt(index);
      char text[16];
      std::snprintf(text, sizeof text, "%02X %02X %02X", event.mStatus, event.mData1, event.mData2);
      texts.push_back(text);
    }
    return texts;
  }
  void ClearOutputs() const {
    Devices().mSentMidi.clear();
    TMidiEvent taken[64];
    while (mpPlugin->QueuedMidiEventCount() > 0) {
      const TMidiEvent first = mpPlugin->QueuedMidiEventAt(0);
      mpPlugin->TakeQueuedMidiEvents(first.mTagSource, first.mTagColumn, first.mTagPhraseColumn, -1000000, taken, 64);
    }
  }
  // A device chain for track 0 installed on the audio side, and the master's mixer document
  // that listener devices can be made with (Audio role).
  TPtr<TPlayerDspDeviceChain> InstallTrackChain(TPlayerSong& song, TFilterDevice** mixer) {
    const TPtr<TPlayerDspDeviceChain> chain(
        new TPlayerDspDeviceChain(&song, song.Track(0), nullptr, nullptr, &Song().Tracks().At(0)->FilterDevices()));
    chain->Build();
    song.Track(0)->SetDeviceChain(chain.Get());
    *mixer = Song().Tracks().At(2)->FilterDevices().GetDevice(0);
    return chain;
  }
  static TPlayerNoteColumn& VoiceSet(TPlayerEngine& engine, int track, int column) {
    return engine.PlayerSong().Track(track)->ColumnPlayer(column)->MainVoiceSet();
  }
  static std::string Characters(uint16_t pair) { return std::string{char(pair >> 8), char(pair & 0xFF)}; }

  TPtr<TFakeAudioPlugin> mpPlugin;
  TPtr<TAudioPluginDevice> mpDocument;
  TPtr<TAudioPluginInstrumentDspDevice> mpDevice;
};

