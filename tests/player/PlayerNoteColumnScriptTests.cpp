// A phrase column under a running "Script" phrase: the script's instrument value names a sample
// of the phrase's instrument, whether or not the phrase shows its instrument column.

#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/pattern/CharacterPair.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/MotivixTypes.h"
#include "player/song/PlayerSong.h"
#include "player/song/PlayerTrack.h"
#include "player/song/PlayerTrackNoteColumnPlayer.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerSampleChannel.h"
#include "tests/player/MotivixStandInSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

class PlayerNoteColumnScriptTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // The library is loaded before the script is committed and the engine is made, as both come to
    // rely on it.
    mpLibrary = std::make_unique<TMotivixStandIn>();
    ASSERT_TRUE(mpLibrary->IsLoaded());
    mpLibrary->ResolveScript(mStandIn);
    SetSongTiming(120.0f, 4);
    mpInstrument = AppendInstrument(Song(), u"Scripted");
    // The new instrument was appended, so it is the last one.
    mInstrument = Song().Instruments().Count() - 1;
    // Two long sines.
    TInstrumentSampleGenerator& samples = mpInstrument->SampleGenerator();
    // Fills up to two samples, however many the new instrument starts with.
    while (samples.Samples().Count() < 2) {
      samples.InsertSample(samples.Samples().Count());
    }
    for (int index = 0; index < 2; ++index) {
      TSample& sample = *samples.Samples().At(index);
      // Far longer than the 4 * 256 frames the test renders, so no voice reaches the end of its
      // sample.
      ASSERT_TRUE(sample.CreateSampleBuffer(100000, 1, 16, 48000));
      float* data = sample.ChannelData(0);
      for (unsigned frame = 0; frame < 100000; ++frame) {
        data[frame] = static_cast<float>(0.5 * std::sin(frame * 0.03));
      }
      sample.mNewNoteAction.SetEnumValue(TInstrumentTypes::kSampleNewNoteActionNone);
    }
    TInstrumentPhraseGenerator& generator = mpInstrument->PhraseGenerator();
    // Starts from an empty map, so the phrase inserted next is the only one the setup provides.
    generator.PhraseMap().Mappings().Clear();
    TInstrumentPhrase* phrase = generator.InsertPhrase(0);
    phrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
    phrase->ScriptDevice().SetParagraphs({TString(u"play()")});
    phrase->ScriptDevice().CommitScript();
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  // The engine goes first and its pending work is pumped out; only then is the library released
  // that its script phrase used.
  void TearDown() override {
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mpLibrary.reset();
    PlayerEngineTest::TearDown();
  }
  // Usable only once SetUp has made the engine.
  TPlayerTrackNoteColumnPlayer& Player() const { return *mpEngine->PlayerSong().Track(0)->ColumnPlayer(0); }

  std::unique_ptr<TMotivixStandIn> mpLibrary;
  TMotivixStandInScript mStandIn;
  TKorvaneInstrument* mpInstrument = nullptr;
  int mInstrument = -1;
  TPlayerEngine* mpEngine = nullptr;
};

// Both notes have the same pitch, so only the script's instrument value can decide which sample
// sounds.
TEST_F(PlayerNoteColumnScriptTest, AScriptsInstrumentValueSelectsTheSampleOfThePhrasesInstrument) {
  // Phrase column 0 plays sample 0, column 1 sample 1, on the same note.
  TMotivixNoteEvent notes[2] = {};
  for (int column = 0; column < 2; ++column) {
    notes[column].mNote = 48;
    // A sample index within the phrase's instrument, 0 or 1, and not the song's instrument number
    // that the trigger below carries.
    notes[column].mInstrument = column;
    notes[column].mVolume = 1.0f;
  }
  // The batch is queued before the phrase starts, ready for the first block that runs the script.
  mStandIn.mAddBatch(10, 100, notes, 2);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // The phrase inserted at index 0 is asked for by the value 1.
    Player().TriggerPhraseNoteOn({.mInstrument = mInstrument,
                                  .mInstrumentByte = mInstrument,
                                  .mVolumeGiven = false,
                                  .mPanningGiven = false,
                                  .mPhraseValue = 1},
                                 -1);
  }
  ASSERT_TRUE(Player().PlaysScriptPhrase());
  // Engine blocks: the phrase player runs the script and the columns render.
  SetPairs(*mpEngine, 1, 1);
  TEngineTestChannels inputs(1, 256);
  TEngineTestChannels outputs(1, 256);
  for (int block = 0; block < 4; ++block) {
    ProcessBlock(*mpEngine, inputs, outputs, 256, nullptr);
  }
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const TPlayerNoteColumn& column = *Player().PhraseColumn(index);
    // Stops here if the script's note never reached this phrase column.
    ASSERT_TRUE(column.IsNoteHeld());
    int sounding = 0;
    for (int voice = 0; voice < TPlayerNoteColumn::kVoiceCount; ++voice) {
      const TPlayerSampleChannel& channel = column.Voice(voice);
      if (channel.State() == TPlayerSampleChannel::kPlaying) {
        // Only playing voices are compared; an idle one says nothing about the sample chosen.
        EXPECT_EQ(channel.SampleIndex(), index) << voice;
        ++sounding;
      }
    }
    // Exactly one voice per column. Without this count a silent column would pass, as the loop
    // would have compared nothing.
    EXPECT_EQ(sounding, 1);
  }
}

}  // namespace
