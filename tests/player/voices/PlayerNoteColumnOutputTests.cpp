// A note column bound to a fake song side and a fake track: what its note-offs and cuts send
// to the track's devices and to the MIDI and plug-in paths, with no song, track or engine.

#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnContext.h"
#include "player/voices/PlayerNoteColumnTrack.h"
#include "tests/player/voices/SilentNoteColumnContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Records what the column sends, one line per call; timing as a song at 6000 samples a line.
class TNoteColumnOutputFakeSong final : public TSilentNoteColumnContext {
public:
  bool mAutoseeking = false;
  std::vector<std::string> mSent;

  void Record(const char* what, int track, int column, int phraseColumn, int delay) {
    mSent.push_back(std::string(what) + " " + std::to_string(track) + "/" + std::to_string(column) + "/" +
                    std::to_string(phraseColumn) + " @" + std::to_string(delay));
  }

  int PlayerSampleRate() const override { return 48000; }
  double SamplesPerLine() const override { return 6000.0; }
  int CurrentTicksPerLine() const override { return 12; }
  int CurrentLinesPerBeat() const override { return 4; }
  int64_t CurrentStamp() const override { return 0; }
  int LinesPerBeat() const override { return 4; }
  float NominalBpm() const override { return 120.0f; }
  float EffectiveBpm() const override { return 120.0f; }
  const TTickTimeCounter& SongTickCounter() const override { std::abort(); }
  int SamplesDoneInBlock() const override { return 0; }
  bool IsAutoseekReplaying() const override { return mAutoseeking; }
  bool EngineHasSong() const override { return true; }
  int PlaybackEngineVersion() const override { return 6; }
  bool SampleOffsetCompatibility() const override { return false; }
  TPlayerVoiceInstrument* ResolveVoiceInstrument(int) const override { return nullptr; }
  bool GeneratorAutoSeeks(const TPlayerInstrumentSampleGenerator&) const override { return false; }
  TPlayerTimeStretcher* TakeTimeStretcher(int) override { return nullptr; }
  void ReturnTimeStretcher(TPlayerTimeStretcher*) override {}
  void RequestMixerReplan() override {}
  void RequestLatencyUpdate() override {}
  void AutoseekPhrase(TPlayerTrackNoteColumnPlayer&, int, double, bool) override {}
  void PostToAudio(TCommand*) override {}
  void StopSampleVoices(int, int) override {}
  void UpdateSampleVoices(int, int, bool) override {}

  void MidiNoteOn(int, int track, int column, int phraseColumn, int, int, int, int delay, bool) override {
    Record("midi on", track, column, phraseColumn, delay);
  }
  void MidiNoteOff(int track, int column, int phraseColumn, int delay, bool) override {
    Record("midi off", track, column, phraseColumn, delay);
  }
  void PluginNoteOn(int, int track, int column, int phraseColumn, int, int, int, int delay, bool) override {
    Record("plugin on", track, column, phraseColumn, delay);
  }
  void PluginNoteOff(int track, int column, int phraseColumn, int delay, bool) override {
    Record("plugin off", track, column, phraseColumn, delay);
  }
};

// Track 7; records the device events.
class TNoteColumnOutputFakeTrack final : public TPlayerNoteColumnTrack {
public:
  std::vector<std::string> mHeard;

  int ColumnTrackIndex() const override { return 7; }
  void TellDevicesOfNoteOn(int instrument, int note, int, int delay) override {
    mHeard.push_back("on " + std::to_string(instrument) + " " + std::to_string(note) + " @" + std::to_string(delay));
  }
  void TellDevicesOfNoteOff(int instrument, int releaseVelocity, int delay) override {
    mHeard.push_back("off " + std::to_string(instrument) + " " + std::to_string(releaseVelocity) + " @" +
                     std::to_string(delay));
  }
  void TellDevicesOfAftertouch(int, int, int) override { mHeard.push_back("aftertouch"); }
  bool MuteGroupCut(int, int, const TPlayerNoteColumn*) override { return false; }
};

}  // namespace

// A note-off reaches the track's devices and ends the column's MIDI and plug-in notes on its
// track and column; a cut ends the notes but tells the devices nothing; during the engine's
// autoseek replay nothing goes out.
TEST(PlayerNoteColumnOutputTest, NoteOffAndCutGoToTheTrackAndTheNotePaths) {
  struct TCase {
    const char* mName;
    bool mCut;
    bool mAutoseeking;
    std::vector<std::string> mSent;
    std::vector<std::string> mHeard;
  };
  const TCase cases[] = {
      {"note-off", false, false, {"midi off 7/2/-1 @64", "plugin off 7/2/-1 @64"}, {"off 0 100 @64"}},
      {"cut", true, false, {"midi off 7/2/-1 @64", "plugin off 7/2/-1 @64"}, {}},
      {"note-off while autoseeking", false, true, {}, {}},
      {"cut while autoseeking", true, true, {}, {}},
  };
  for (const TCase& test : cases) {
    TNoteColumnOutputFakeSong song;
    TNoteColumnOutputFakeTrack track;
    song.mAutoseeking = test.mAutoseeking;
    TPlayerNoteColumn column;
    column.Bind(&song, &track, nullptr, 2, -1);
    if (test.mCut) {
      column.TriggerNoteCut(64);
    } else {
      column.TriggerNoteOff(64, 100);
    }
    EXPECT_EQ(song.mSent, test.mSent) << test.mName;
    EXPECT_EQ(track.mHeard, test.mHeard) << test.mName;
  }
}
