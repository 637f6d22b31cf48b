// The tuning clients and the instrument's fractional retuning: the default map gives exactly 0,
// a custom equal-tempered scale 0 within rounding, mapped steps up and down, unmapped keys and a
// missing MTS-ESP master give 0, and nothing allocates.

#include "base/core/Ptr.h"
#include "base/threads/ThreadManager.h"
#include "formats/tuning/ScalaScale.h"
#include "formats/tuning/TuningTable.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "player/MtsEspClient.h"
#include "player/instrument/PlayerInstrumentGlobalProperties.h"
#include "player/instrument/TuningClient.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double EqualTempered(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// Audio-side global properties over a document of their own, outside any song.
struct TTuningTestProperties {
  TPtr<TInstrumentGlobalProperties> mpDocument{new TInstrumentGlobalProperties()};
  TPtr<TPlayerInstrumentGlobalProperties> mpProperties{
      new TPlayerInstrumentGlobalProperties(nullptr, nullptr, mpDocument.Get())};
};

TEST(TuningClientTest, TheDefaultMapRetunesNothing) {
  TTuningTestProperties made;
  TPlayerInstrumentGlobalProperties& properties = *made.mpProperties;
  for (double steps : {0.0, 2.5, -7.0}) {
    EXPECT_EQ(properties.FractionalRetuning(60, steps), 0.0);
  }
}

TEST(TuningClientTest, ACustomEqualTemperedScaleRetunesByRoundingOnly) {
  TTuningTestProperties made;
  TPlayerInstrumentGlobalProperties& properties = *made.mpProperties;
  // Another scale first: the same ratios as the default would change nothing.
  properties.mTuningMap.SetScale({1.5, 2.0});
  properties.mTuningMap.SetScale(EqualTemperedScale());
  ASSERT_FALSE(properties.mTuningMap.IsDefaultScale());
  for (int note = 0; note < 128; ++note) {
    EXPECT_NEAR(properties.FractionalRetuning(note, 0.0), 0.0, 1e-9) << note;
  }
  // Whole steps walk the mapped notes: 3 steps from 60 is note 63's frequency.
  EXPECT_NEAR(properties.FractionalRetuning(60, 3.0), 0.0, 1e-9);
  EXPECT_NEAR(properties.FractionalRetuning(60, -5.0), 0.0, 1e-9);
}

TEST(TuningClientTest, StepsAndNextMappedNotes) {
  TTuningTable map;
  const TTuningMapClient client(&map);
  EXPECT_EQ(client.StepsBetween(60, 60), -1);
  EXPECT_EQ(client.StepsBetween(60, 64), 4);
  EXPECT_EQ(client.StepsBetween(64, 60), -4);
  const auto up = client.NextMappedNoteUp(126);
  EXPECT_EQ(up.second, 127);
  EXPECT_DOUBLE_EQ(up.first, map.NoteToFrequency(126));
  EXPECT_EQ(client.NextMappedNoteUp(127).second, 127);
  const auto down = client.NextMappedNoteDown(1);
  EXPECT_EQ(down.second, 0);
  EXPECT_EQ(client.NextMappedNoteDown(0).second, 0);
  EXPECT_NEAR(client.NoteFrequency(69), 440.0, 1e-9);
}

TEST(TuningClientTest, AnUnmappedKeyRetunesByNothingInsteadOfNaN) {
  TTuningTestProperties made;
  TPlayerInstrumentGlobalProperties& properties = *made.mpProperties;
  properties.mTuningMap.SetScale({1.5, 2.0});
  // Every second key unmapped.
  properties.mTuningMap.SetKeyboardMapping(60, 261.6255653005986, {0, -1});
  const TTuningMapClient client(&properties.mTuningMap);
  ASSERT_TRUE(client.IsNoteUnmapped(61));
  EXPECT_EQ(client.RetuningInSemitones(61), 0.0);
  EXPECT_EQ(properties.FractionalRetuning(61, 0.0), 0.0);
  EXPECT_TRUE(std::isfinite(properties.FractionalRetuning(61, 1.5)));
  // The mapped neighbours skip the unmapped key.
  EXPECT_EQ(client.NextMappedNoteUp(60).second, 62);
}

TEST(TuningClientTest, WithoutTheClientLibraryThereIsNoMaster) {
  ASSERT_EQ(MtsEspLibrary(), nullptr);
  const TMTSTuningClient client(nullptr);
  EXPECT_FALSE(client.HasMaster());
  EXPECT_FALSE(client.IsNoteUnmapped(60));
  EXPECT_EQ(client.RetuningInSemitones(60), 0.0);
  for (int note : {0, 60, 69, 127}) {
    EXPECT_DOUBLE_EQ(client.NoteFrequency(note), EqualTempered(note));
  }
  TTuningTestProperties made;
  TPlayerInstrumentGlobalProperties& properties = *made.mpProperties;
  {
    // The mirror follows on the audio thread.
    const TScopedThreadRole audio(kThreadRoleAudio);
    made.mpDocument->mMtsEspTuning = true;
  }
  ASSERT_TRUE(properties.mMtsEspTuning);
  properties.mTuningMap.SetScale({1.5, 2.0});
  EXPECT_EQ(properties.FractionalRetuning(60, 2.0), 0.0);
}

TEST(TuningClientTest, RetuningAllocatesNothing) {
  TTuningTestProperties made;
  TPlayerInstrumentGlobalProperties& properties = *made.mpProperties;
  properties.mTuningMap.SetScale({1.25, 1.5, 2.0});
  double sum = 0.0;
  const AllocationTrap::TScopedRealtimeThread realtime;
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  for (int note = 0; note < 128; ++note) {
    sum += properties.FractionalRetuning(note, 1.5);
    sum += TTuningMapClient(&properties.mTuningMap).StepsBetween(note, 64);
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
