#include "tests/model/EnvelopeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Reads every snapshot it is sent on a running audio thread: the points must be those the
// envelope had when the change was sent, whatever the GUI thread edits meanwhile.
class TEnvelopeSnapshotReader : public TObserver {
public:
  TEnvelopeSnapshotReader() : TObserver(kThreadRoleAudio) {}
  void OnContentChanged(TObservable* sender, int code) {
    if (code != TObservable::kDidChange) {
      return;
    }
    const TPtr<TEnvelopeData> data = static_cast<TEnvelopeContentChangedObservable*>(sender)->Data();
    const std::vector<TEnvelopePoint>& points = data->Points();
    bool consistent = static_cast<int>(points.size()) == data->Length();
    for (std::size_t i = 0; i < points.size(); ++i) {
      consistent = consistent && points[i].mTime == static_cast<int>(i) && points[i].mValue == 0.5f;
    }
    if (!consistent) {
      mInconsistent.fetch_add(1);
    }
    mLargest.store(std::max<int>(mLargest.load(), static_cast<int>(points.size())));
    mSnapshots.fetch_add(1);
    mKept = data;  // the previous one is dropped here, on the audio thread
  }
  std::atomic<int> mSnapshots{0};
  std::atomic<int> mInconsistent{0};
  std::atomic<int> mLargest{0};
  TPtr<TEnvelopeData> mKept;
};

TEST_F(EnvelopeTest, SnapshotsReachARunningAudioThreadWholeWhileTheEnvelopeChanges) {
  const TPtr<TEnvelope> envelope(new TEnvelope());
  const TPtr<TEnvelopeSnapshotReader> reader(new TEnvelopeSnapshotReader());
  envelope->ContentChangedObservable().AddNotifier(reader.Get(), &TEnvelopeSnapshotReader::OnContentChanged);
  constexpr int kEdits = 200;
  {
    TServingRoleThread audio(kThreadRoleAudio);
    for (int i = 0; i < kEdits; ++i) {
      // One operation: the length and the new point arrive in one snapshot.
      const TPtr<TEnvelope> next(new TEnvelope());
      next->mLength = i + 1;
      for (int t = 0; t <= i; ++t) {
        next->PointList().Append(TEnvelopePoint(t, 0.5f));
      }
      envelope->Assign(*next);
    }
    audio.Stop();
  }
  envelope->ContentChangedObservable().RemoveNotifier(reader.Get(), &TEnvelopeSnapshotReader::OnContentChanged);
  EXPECT_EQ(reader->mSnapshots.load(), kEdits);
  EXPECT_EQ(reader->mInconsistent.load(), 0);
  EXPECT_EQ(reader->mLargest.load(), kEdits);
  reader->mKept = nullptr;
  PumpUntilIdle();
}

}  // namespace
