// A time stretcher that a note has used and that was reset renders the next note to the same
// samples as a new one, whatever the earlier note's stretch, pitch and transients, at every
// rate; the reset allocates nothing.

#include "player/voices/PlayerTimeStretcher.h"

#include "tests/player/voices/TimeStretcherNotes.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Renders each note twice, on a fresh stretcher and on one that has been through two other notes
// and two resets, and requires identical samples. The loops cross three rates, four notes and five
// earlier notes, so a leftover that shows only after a certain stretch or transient mode is traced
// to its combination. A second test runs the reset by itself on a thread marked as real-time and
// counts its allocations.
TEST(PlayerTimeStretcherTest, AUsedAndResetStretcherRendersANoteAsANewOneDoes) {
  const std::vector<time_stretcher_notes::TStretch> earlier = {
      {1.0, 1.0, true}, {2.0, 1.0, false}, {0.8, 1.12, true}, {1.37, 0.9, false}, {3.5, 0.6, false}};
  const std::vector<time_stretcher_notes::TStretch> notes = {
      {1.37, 1.0, false}, {1.37, 1.0, true}, {0.8, 1.12, false}, {2.0, 0.9, true}};
  for (int rate : {22050, 44100, 96000}) {
    for (const time_stretcher_notes::TStretch& note : notes) {
      SCOPED_TRACE(::testing::Message() << "rate " << rate << " note " << note.mTimeRatio << "/" << note.mPitchScale
                                        << (note.mPercussive ? " percussive" : " smooth"));
      TPlayerTimeStretcher made(rate, time_stretcher_notes::kOptions);
      // The reference is rendered once per rate and note. The shortest note stretches 15000 frames
      // by 0.8 to about 12000, so the floor of 10000 keeps two nearly empty renders from passing
      // as equal.
      const std::vector<float> expected = time_stretcher_notes::RenderNote(made, note, 15000, 0);
      ASSERT_GT(expected.size(), 10000u);
      for (const time_stretcher_notes::TStretch& before : earlier) {
        SCOPED_TRACE(::testing::Message() << "after " << before.mTimeRatio << "/" << before.mPitchScale
                                          << (before.mPercussive ? " percussive" : " smooth"));
        TPlayerTimeStretcher used(rate, time_stretcher_notes::kOptions);
        time_stretcher_notes::RenderNote(used, before, 12000, 333);
        used.Reset();
        // A note cut short leaves its input and output behind too.
        time_stretcher_notes::RenderNote(used, {before.mTimeRatio * 1.1, 1.0, !before.mPercussive}, 3000,
                                         1234);
        used.Reset();
        // RenderNote sets ratio and pitch before it feeds input, so the comparison below cannot
        // show whether the reset restored them.
        EXPECT_EQ(used.Stretcher().getTimeRatio(), 1.0);
        EXPECT_EQ(used.Stretcher().getPitchScale(), 1.0);
        EXPECT_TRUE(time_stretcher_notes::RenderNote(used, note, 15000, 0) == expected);
      }
    }
  }
}

TEST(PlayerTimeStretcherTest, AResetAllocatesNothingAndClearsTheReadState) {
  TPlayerTimeStretcher stretcher(44100, time_stretcher_notes::kOptions);
  time_stretcher_notes::RenderNote(stretcher, {1.37, 1.0, false}, 6000, 0);
  // RenderNote works through Stretcher() alone, so the read position is moved by hand to give the
  // reset something to clear.
  stretcher.StretchedState().mPosition = 12345;
  int64_t allocations = 0;
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    stretcher.Reset();
    allocations = AllocationTrap::ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(stretcher.StretchedState().mPosition, 0u);
  EXPECT_GT(stretcher.ClearingFrames(), 0);
}
