// A note column bound to a fake voice context and a fake owner: the timing of its delayed
// events and what it tells its owner, with no song, track or engine behind it.

#include "base/core/Ptr.h"
#include "dsp/resampler/Resampler.h"
#include "player/voices/PlayerNoteColumn.h"
#include "player/voices/PlayerNoteColumnOwner.h"
#include "tests/player/modulation/FakeVoiceContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Counts the activity reports and answers the phrase queries as the test sets them.
class TNoteColumnContextFakeOwner final : public TPlayerNoteColumnOwner {
public:
  void UpdateActivity(const TPlayerNoteColumn& column) override { mReports.push_back(column.IsActive()); }
  int ColumnBlockOffset() const override { return mBlockOffset; }
  double ColumnSamplesPerLine() const override { return mSamplesPerLine; }

  std::vector<bool> mReports;
  int mBlockOffset = 0;
  double mSamplesPerLine = 0.0;
};

}  // namespace

class PlayerNoteColumnContextTest : public ::testing::Test {
protected:
  void SetUp() override {
    mContext.mSamplesPerLine = 6000.0;
    mpResampler = TPtr<TResampler>(new TResampler());
    mLeft.assign(8192, 0.0f);
    mRight.assign(8192, 0.0f);
    mVoice.assign(4 * 8192 * 2, 0.0f);
  }
  bool Render(TPlayerNoteColumn& column, int frames) {
    return column.Render(*mpResampler, mLeft.data(), mRight.data(), frames, 0, mVoice.data(),
                         mVoice.data() + mVoice.size() / 2);
  }

  TFakeVoiceContext mContext;
  TNoteColumnContextFakeOwner mOwner;
  TPtr<TResampler> mpResampler;
  std::vector<float> mLeft;
  std::vector<float> mRight;
  std::vector<float> mVoice;
};

// The delay of an event: the line's share of the context's line length, on a phrase column the
// owner's phrase timing (when it has one) and its place inside the block.
TEST_F(PlayerNoteColumnContextTest, TriggerDelayReadsTheContextAndThePhraseOwner) {
  struct TCase {
    const char* mName;
    int mPhraseColumn;
    double mOwnerSamplesPerLine;
    int mOwnerBlockOffset;
    int mDelay;
    int mExpected;
  };
  const TCase cases[] = {
      {"own column, song timing", -1, 1000.0, 200, 128, 3000},
      {"phrase column, phrase timing and block offset", 3, 1000.0, 200, 128, 700},
      {"phrase column without phrase timing", 3, 0.0, 200, 128, 3200},
      {"phrase column, no delay but the block offset", 3, 1000.0, 200, 0, 200},
      {"no delay written", 3, 1000.0, 200, -1, 0},
  };
  for (const TCase& test : cases) {
    mOwner.mSamplesPerLine = test.mOwnerSamplesPerLine;
    mOwner.mBlockOffset = test.mOwnerBlockOffset;
    auto column = std::make_unique<TPlayerNoteColumn>();
    column->BindToContext(&mContext, &mOwner, 0, test.mPhraseColumn);
    EXPECT_EQ(column->TriggerDelay(false, test.mDelay), test.mExpected) << test.mName;
    const double line = test.mPhraseColumn >= 0 && test.mOwnerSamplesPerLine > 0.0 ? test.mOwnerSamplesPerLine
                                                                                    : mContext.mSamplesPerLine;
    EXPECT_DOUBLE_EQ(column->SamplesPerLine(), line) << test.mName;
  }
}

// A delayed cut waits as a command: the column turns active and tells its owner once, stays so
// up to the frame before the cut, and is idle again (told once more) when the cut has run.
TEST_F(PlayerNoteColumnContextTest, DelayedCutMakesTheColumnActiveUntilItRuns) {
  TPlayerNoteColumn column;
  column.BindToContext(&mContext, &mOwner, 0, -1);
  column.TriggerNoteCut(128);  // half a line: 3000 samples
  EXPECT_TRUE(column.IsActive());
  EXPECT_EQ(column.PendingStops(), 1);
  ASSERT_EQ(mOwner.mReports, std::vector<bool>({true}));

  EXPECT_FALSE(Render(column, 2999));
  EXPECT_TRUE(column.IsActive());
  EXPECT_EQ(mOwner.mReports.size(), 1u);

  EXPECT_FALSE(Render(column, 2));
  EXPECT_FALSE(column.IsActive());
  EXPECT_EQ(column.PendingStops(), 0);
  EXPECT_EQ(mOwner.mReports, std::vector<bool>({true, false}));
}

// Without a context a delayed event has no line length to wait for: it acts at once, and the
// column never becomes active.
TEST_F(PlayerNoteColumnContextTest, WithoutContextEventsActAtOnce) {
  TPlayerNoteColumn column;
  column.BindToContext(nullptr, &mOwner, 0, -1);
  column.TriggerNoteCut(128);
  column.TriggerNoteOff(64, 127);
  EXPECT_EQ(column.TriggerDelay(false, 128), 0);
  EXPECT_FALSE(column.IsActive());
  EXPECT_EQ(column.PendingStops(), 0);
  EXPECT_TRUE(mOwner.mReports.empty());
}
