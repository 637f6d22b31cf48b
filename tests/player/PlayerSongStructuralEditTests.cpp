// Structural edits of a playing song, each done, undone and redone through the document: the
// player objects they need are made on the editing thread and what they drop is let go on the
// GUI role, so the audio thread's drain of every step allocates nothing and waits for no lock.

#include "document/DocumentRoot.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/song/KorvaneSong.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentSampleGenerator.h"
#include "player/song/PlayerSong.h"
#include "tests/player/DspDeviceTestSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Puts one song through a chain of edits and checks two things after doing, undoing and redoing
// each: what the audio role's drain cost, and whether the player's lists match the document's
// again. The cost is taken from the first pump after a step, then PumpUntilIdle() finishes the
// rest before the lists are compared. The edits build on one another, because each ends redone and
// leaves its result to the next.
class PlayerSongStructuralEditTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // The edits insert a TSpyDspDocument, and the player finds the device for it by this type
    // name. The creator is registered before a test makes its engine.
    TPlayerDspDeviceFactory::Instance()->RegisterCreators(
        {{TString(u"TSpyDspDocument"), &CreateSpyDspDevice}});
  }

  // The playing song's instruments, samples, chains and devices match the document's.
  void ExpectPlayerFollowsDocument(const TPlayerSong& song) {
    // The counts that bound the loops are asserted, not just expected, so a mismatch ends the
    // check before At() is called with an index the document doesn't have.
    ASSERT_EQ(song.InstrumentCount(), Song().Instruments().Count());
    for (int index = 0; index < song.InstrumentCount(); ++index) {
      const TPlayerInstrument& instrument = *song.Instrument(index);
      // Comparing addresses catches a player instrument that is still bound to a replaced or
      // deleted document. The index check catches those not renumbered after an insert or delete
      // moved them.
      EXPECT_EQ(&instrument.Document(), Song().Instruments().At(index));
      EXPECT_EQ(instrument.Index(), index);
      TInstrumentSampleGenerator& document = Song().Instruments().At(index)->SampleGenerator();
      const TPlayerInstrumentSampleGenerator& samples = instrument.SampleGenerator();
      EXPECT_EQ(samples.SampleCount(), document.Samples().Count());
      ASSERT_EQ(samples.DeviceChainCount(), document.DeviceChains().Count());
      for (int chain = 0; chain < samples.DeviceChainCount(); ++chain) {
        EXPECT_EQ(samples.DeviceChain(chain)->DeviceCount(),
                  document.DeviceChains().At(chain)->DeviceCount());
      }
    }
  }
};

TEST_F(PlayerSongStructuralEditTest, EditsTheirUndoAndRedoCostTheAudioThreadNothing) {
  AppendInstrument(Song(), u"First");
  AppendInstrument(Song(), u"Second");
  TPlayerEngine& engine = MakeEngine();
  PumpUntilIdle();
  const TPlayerSong& song = engine.PlayerSong();
  // The instrument is looked up anew on every call, because inserting, deleting and replacing
  // change which object sits at an index.
  const auto generator = [this](int instrument) -> TInstrumentSampleGenerator& {
    return Song().Instruments().At(instrument)->SampleGenerator();
  };
  struct TEdit {
    const char* mName;
    std::function<void()> mRun;
  };
  // The order matters: the device needs the chain inserted just before it, and the chain is
  // deleted only after that, so its undo has to bring back a chain with a device inside.
  const std::vector<TEdit> edits = {
      {"Insert Instrument", [this] { Song().InsertInstrument(1); }},
      {"Delete Instrument", [this] { Song().DeleteInstrument(0); }},
      {"insert a sample", [&] { generator(0).InsertSample(0); }},
      {"insert a sample chain", [&] { generator(0).InsertDeviceChain(0); }},
      {"insert a device into it",
       [&] {
         TFilterDeviceContainer& chain = *generator(0).DeviceChains().At(0);
         chain.Devices().InsertNode(new TSpyDspDocument(), chain.DeviceCount());
       }},
      {"delete the sample chain", [&] { generator(0).DeleteDeviceChain(0); }},
      {"Replace Instrument, as loading a plug-in state does",
       [this] {
         const TPtr<TKorvaneInstrument> loaded(new TKorvaneInstrument());
         loaded->SampleGenerator().InsertSample(0);
         loaded->SampleGenerator().InsertDeviceChain(0);
         Song().ReplaceInstrument(0, loaded.Get());
       }},
  };
  for (const TEdit& edit : edits) {
    SCOPED_TRACE(edit.mName);
    {
      // The scope makes the edit one undo step and must close before CanUndo() and Undo() are
      // called, hence the extra braces.
      const TManeuverScope step(&Song());
      edit.mRun();
    }
    ASSERT_TRUE(Song().CanUndo());
    EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{}) << "done";
    PumpUntilIdle();
    ExpectPlayerFollowsDocument(song);
    Song().Undo();
    EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{}) << "undone";
    PumpUntilIdle();
    ExpectPlayerFollowsDocument(song);
    Song().Redo();
    EXPECT_EQ(PumpGuiThenAudioRoleCountingCost(), TAudioRoleCost{}) << "redone";
    PumpUntilIdle();
    ExpectPlayerFollowsDocument(song);
  }
}

}  // namespace
