#include "dsp/converters/NoteScale.h"

#include "tests/support/AllocationTrap.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TNoteScale MakeNoteScale(int scale, int key) {
  TNoteScale selection;
  selection.mScale = static_cast<TNoteScale::TScaleType>(scale);
  selection.mKey = static_cast<TNoteScale::TScaleKey>(key);
  return selection;
}

const TNoteScale kCMajor = MakeNoteScale(1, 0);

// Every note of a scale, found by laying its row out octave by octave from the key.
std::set<int> NotesOfScaleByWalk(const TScaleTableRow& row, int key) {
  std::set<int> notes;
  for (int octave = -4; octave <= 14; ++octave) {
    for (int semitone = 0; semitone < 12; ++semitone) {
      if (row.mDegrees[semitone] != 0) {
        notes.insert(key + 12 * octave + semitone);
      }
    }
  }
  return notes;
}

}  // namespace

TEST(NoteScaleTest, TheTableHoldsThirtySixScalesWithNamesInOrder) {
  const TStringDeque names = GetScaleNames();
  const TStringDeque shortNames = GetScaleShortNames();
  ASSERT_EQ(names.size(), 36u);
  ASSERT_EQ(shortNames.size(), 36u);
  const struct {
    int mIndex;
    const char* mName;
    const char* mShortName;
  } samples[] = {
      {0, "None", "None"},
      {1, "Natural Major", "Natural Major"},
      {5, "Pentatonic Egyptian", "Penta. Egypt"},
      {15, "All Minor", "All Minor"},
      {18, "Phrygian Dominant", "Phrygian Dom."},
      {20, "Lydian Augmented", "Lydian Augm."},
      {27, "Romanian Minor", "Roman. Minor"},
      {34, "Spanish Eight-Tone", "Spanish Eight"},
      {35, "Nine-Tone Scale", "Nine-Tone"},
  };
  for (const auto& c : samples) {
    SCOPED_TRACE(c.mName);
    EXPECT_EQ(names[c.mIndex], TString(c.mName));
    EXPECT_EQ(shortNames[c.mIndex], TString(c.mShortName));
  }
  // Every row starts with the key and numbers its degrees 1 .. count, each at least once and in
  // rising order, so that transposition by degrees always finds its target.
  for (size_t index = 0; index < ScaleTable().size(); ++index) {
    const TScaleTableRow& row = ScaleTable()[index];
    SCOPED_TRACE(row.mName);
    EXPECT_EQ(names[index], TString(row.mName));
    EXPECT_EQ(row.mDegrees[0], 1);
    int highest = 0;
    for (const int8_t degree : row.mDegrees) {
      if (degree != 0) {
        EXPECT_TRUE(degree == highest || degree == highest + 1) << int(degree);
        highest = degree;
      }
    }
  }
}

TEST(NoteScaleTest, IsNoteInScaleAgreesWithTheTableLaidOutFromTheKey) {
  for (int scale = 0; scale < kNumberOfScaleTypes; ++scale) {
    for (int key = 0; key < 12; ++key) {
      const std::set<int> notes = NotesOfScaleByWalk(ScaleTable()[scale], key);
      for (int note = -30; note <= 150; ++note) {
        ASSERT_EQ(IsNoteInScale(MakeNoteScale(scale, key), note), notes.count(note) == 1)
            << "scale " << scale << " key " << key << " note " << note;
      }
    }
  }
  for (const int note : {60, 62, 64, 65, 67, 69, 71}) {
    EXPECT_TRUE(IsNoteInScale(kCMajor, note)) << note;
  }
  EXPECT_FALSE(IsNoteInScale(kCMajor, 61));
  // Below the key the mathematical modulo holds: (2 − 5) mod 12 is 9, D in F major.
  EXPECT_TRUE(IsNoteInScale(MakeNoteScale(1, 5), 2));
  EXPECT_FALSE(IsNoteInScale(MakeNoteScale(1, 5), 1));
}

TEST(NoteScaleTest, SelectionsOutsideTheTableActAsNoneAndKeysWrap) {
  for (const int scale : {-1, 36, 1000, -2147483647 - 1}) {
    for (int note = 0; note < 24; ++note) {
      EXPECT_TRUE(IsNoteInScale(MakeNoteScale(scale, 0), note)) << scale << " " << note;
      EXPECT_EQ(TransposeNoteInScale(MakeNoteScale(scale, 3), note, 7), note + 7);
    }
  }
  for (int note = 0; note < 24; ++note) {
    EXPECT_EQ(IsNoteInScale(MakeNoteScale(1, 14), note), IsNoteInScale(MakeNoteScale(1, 2), note)) << note;
    EXPECT_EQ(IsNoteInScale(MakeNoteScale(1, -1), note), IsNoteInScale(MakeNoteScale(1, 11), note)) << note;
    EXPECT_EQ(TransposeNoteInScale(MakeNoteScale(2, -25), note, 5),
              TransposeNoteInScale(MakeNoteScale(2, 11), note, 5));
  }
}

TEST(NoteScaleTest, TranspositionStaysInTheScale) {
  const struct {
    TNoteScale mScale;
    int mNote;
    int mSemitones;
    int mResult;
  } cases[] = {
      {kCMajor, 64, 1, 65},  // F is in the scale
      {kCMajor, 62, 1, 62},  // D is degree 2; +1 snaps down to 0
      {kCMajor, 62, 3, 65},
      {kCMajor, 64, 3, 67},
      {kCMajor, 61, 0, 60},   // C sharp is not in the scale: down to C
      {kCMajor, 62, -3, 59},  // by degrees: D two degrees down is B below
      {kCMajor, 69, 2, 71},
      {kCMajor, 64, 13, 77},  // E + 13 = F an octave up, in the scale
      {kCMajor, 62, 13, 74},  // D + 13 = D#: the interval snaps to 12, one octave of degrees
      {kCMajor, 60, 1, 60},   // from the key C + 1 = C# snaps down
      {kCMajor, 118, 5, 119},
      {kCMajor, 2, -5, 0},
      {MakeNoteScale(3, 7), 69, 1, 69},   // G pentatonic major: A + 1 = A# snaps back to A
      {MakeNoteScale(3, 7), 71, 3, 74},   // B + 3 = D is in the scale
      {MakeNoteScale(15, 0), 68, 1, 69},  // All Minor holds both sixths
      {MakeNoteScale(0, 0), 50, -7, 43},  // None moves by plain semitones
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << static_cast<int>(c.mScale.mScale) << " key "
                                    << static_cast<int>(c.mScale.mKey) << " note " << c.mNote << " by "
                                    << c.mSemitones);
    EXPECT_EQ(TransposeNoteInScale(c.mScale, c.mNote, c.mSemitones), c.mResult);
  }
  EXPECT_EQ(SnapIntervalDownToScale(kCMajor, 1), 0);
  EXPECT_EQ(SnapIntervalDownToScale(kCMajor, -1), -1);  // −1 is B, in the scale
  EXPECT_EQ(SnapIntervalDownToScale(kCMajor, -2), -3);  // −2 is A#: down to A
  EXPECT_EQ(SnapIntervalDownToScale(MakeNoteScale(3, 0), 11), 9);
  EXPECT_EQ(TransposeNoteByScaleDegrees(kCMajor, 62, 2, 2, 2), 64);
  EXPECT_EQ(TransposeNoteByScaleDegrees(kCMajor, 62, 2, 2, -3), 59);
  EXPECT_EQ(TransposeNoteByScaleDegrees(kCMajor, 62, 2, 2, 24), 86);  // two octaves of degrees
}

TEST(NoteScaleTest, EveryTranspositionLandsInThePlayableRangeAndInTheScale) {
  for (int scale = 0; scale < kNumberOfScaleTypes; ++scale) {
    for (int key = 0; key < 12; ++key) {
      const TNoteScale selection = MakeNoteScale(scale, key);
      for (int note = 0; note <= 119; ++note) {
        for (int semitones = -24; semitones <= 24; ++semitones) {
          const int result = TransposeNoteInScale(selection, note, semitones);
          ASSERT_GE(result, 0);
          ASSERT_LE(result, 119);
          // Only the limits may hold a note that the limiting moved out of the scale.
          if (result != 0 && result != 119) {
            ASSERT_TRUE(IsNoteInScale(selection, result))
                << "scale " << scale << " key " << key << " note " << note << " by " << semitones;
          }
          if (IsNoteInScale(selection, note + semitones) && note + semitones >= 0 &&
              note + semitones <= 119) {
            ASSERT_EQ(result, note + semitones);
          }
        }
      }
    }
  }
}

TEST(NoteScaleTest, ExtremeNotesAndIntervalsNeitherOverflowNorLeaveTheRange) {
  const int extremes[] = {-2147483647 - 1, -1000000, 1000000, 2147483647};
  for (const int note : extremes) {
    for (const int semitones : extremes) {
      const int result = TransposeNoteInScale(MakeNoteScale(2, 5), note, semitones);
      EXPECT_GE(result, 0);
      EXPECT_LE(result, 119);
    }
    EXPECT_LE(SnapIntervalDownToScale(MakeNoteScale(3, 0), note), note);
  }
  EXPECT_EQ(SnapIntervalDownToScale(MakeNoteScale(3, 0), -2147483647 - 1), -2147483647 - 1);
}

TEST(NoteScaleTest, TheNoteFunctionsAllocateNothingOnTheAudioThread) {
  const int64_t before = AllocationTrap::RealtimeAllocationCount();
  int sum = 0;
  {
    AllocationTrap::TScopedRealtimeThread realtime;
    for (int scale = 0; scale < kNumberOfScaleTypes; ++scale) {
      const TNoteScale selection = MakeNoteScale(scale, scale % 12);
      for (int note = 0; note <= 119; note += 7) {
        sum += TransposeNoteInScale(selection, note, note % 25 - 12) +
               (IsNoteInScale(selection, note) ? 1 : 0) + SnapIntervalDownToScale(selection, note - 60);
      }
    }
  }
  EXPECT_EQ(AllocationTrap::RealtimeAllocationCount(), before);
  EXPECT_GT(sum, 0);
}
