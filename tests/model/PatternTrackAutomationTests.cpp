// Pattern slot automation: binding copied and pasted envelopes to the devices of the slot's
// chain, lengths that follow the pattern, the events and reading old envelope chunks.

#include "base/text/ReadableException.h"
#include "base/files/File.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/pattern/Pattern.h"
#include "tests/model/PatternTrackSupport.h"
#include "tests/model/LegacyBytesSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

class PatternTrackAutomationTest : public PatternTrackTest {
protected:
  TPatternTrackAutomation& Automation(int pattern, int track) const { return Slot(pattern, track).Automation(); }

  // The path is the same on every call, so a file that is still open would share it with the next
  // one. The loops below drop theirs at the end of each round.
  std::unique_ptr<TFile> EnvelopeFile(const std::vector<uint8_t>& bytes) const {
    return OpenLegacyBytes(TemporaryFolder() + "envelope.bin", bytes);
  }
};

// Gives the times alone, so positions can be compared apart from values, which a destination's
// quantum may change.
std::vector<int> EnvelopePointTimes(const TEnvelope& envelope) {
  std::vector<int> times;
  for (const TEnvelopePoint& point : envelope.Points()) {
    times.push_back(point.mTime);
  }
  return times;
}

TEST_F(PatternTrackAutomationTest, CopiedEnvelopesBindToTheSameKindInTheTargetChain) {
  BuildSong(3, 1);
  // Source chain: Mixer, Delay, Chorus. Target 1: Mixer, Chorus, Delay. Target 2: Mixer only.
  for (int track = 0; track < 3; ++track) {
    AddDevice(track, u"TrackVolPan", u"Mixer");
  }
  AddDevice(0, u"Delay", u"Delay");
  AddDevice(0, u"Chorus", u"Chorus");
  AddDevice(1, u"Chorus", u"Chorus");
  AddDevice(1, u"Delay", u"Echo");
  TPatternTrackEnvelope* source = Automation(0, 0).CreateEnvelope(1, 1, TEnvelope::kUnipolar, 0.0f, 1,
                                                                  {{0, 0.25f}, {256, 0.75f}});
  ASSERT_NE(source->GetParameter(), nullptr);

  // The target's chain has no device displayed as "Delay", so the kind decides: the Delay named
  // Echo sits at index 2. Only the device index is looked up anew, the parameter index stays 1.
  Automation(0, 1).CopyEnvelope(*source);
  ASSERT_EQ(Automation(0, 1).EnvelopeCount(), 1) << "bound by kind: the device is named Echo there";
  EXPECT_EQ(Automation(0, 1).EnvelopeAt(0)->mDeviceIndex.Value(), 2);
  EXPECT_EQ(Automation(0, 1).EnvelopeAt(0)->mParameterIndex.Value(), 1);
  EXPECT_EQ(Automation(0, 1).EnvelopeAt(0)->Envelope().Points(), source->Envelope().Points());

  Automation(0, 2).CopyEnvelope(*source);
  EXPECT_EQ(Automation(0, 2).EnvelopeCount(), 0) << "no such device";

  // The Chorus is device 2 here and device 1 in the target, and the display name alone finds it.
  // The copy joins the one made above, so it is read at position 1.
  TPatternTrackEnvelope* chorus = Automation(0, 0).CreateEnvelope(2, 1, TEnvelope::kUnipolar, 0.0f, 1,
                                                                  {{512, 0.5f}});
  Automation(0, 1).CopyEnvelope(*chorus);
  ASSERT_EQ(Automation(0, 1).EnvelopeCount(), 2);
  EXPECT_EQ(Automation(0, 1).EnvelopeAt(1)->mDeviceIndex.Value(), 1) << "by display name first";
}

TEST_F(PatternTrackAutomationTest, AnExistingEnvelopeKeepsItsSettingsAndTakesThePoints) {
  BuildSong(2, 1);
  for (int track = 0; track < 2; ++track) {
    AddDevice(track, u"TrackVolPan", u"Mixer");
    AddDevice(track, u"Delay", u"Delay");
  }
  TPatternTrackEnvelope* source = Automation(0, 0).CreateEnvelope(1, 2, TEnvelope::kUnipolar, 0.0f, 1,
                                                                  {{0, 0.3f}, {1024, 0.9f}});
  // The source now differs from the existing envelope in play mode as well as in polarity and
  // quanta, so a copy that carried any of these over would show in the checks below.
  source->Envelope().mPlayMode.SetEnumValue(TEnvelope::kCurves);
  // The point at 256 has no counterpart in the source. It must be gone after the copy, which
  // replaces all points and doesn't merge them.
  TPatternTrackEnvelope* existing = Automation(0, 1).CreateEnvelope(1, 2, TEnvelope::kBipolar, 0.25f, 16,
                                                                    {{256, 1.0f}});
  Automation(0, 1).CopyEnvelope(*source);
  ASSERT_EQ(Automation(0, 1).EnvelopeCount(), 1) << "one envelope per parameter";
  // The same object must stay in place, since pointers to it, such as the one held here, are still
  // used after the copy.
  EXPECT_EQ(Automation(0, 1).EnvelopeAt(0), existing);
  EXPECT_EQ(existing->Envelope().mPlayMode.Value(), TEnvelope::kPoints);
  EXPECT_EQ(existing->Envelope().mPolarity.Value(), TEnvelope::kBipolar);
  EXPECT_EQ(existing->Envelope().ValueQuantum(), 0.25f);
  EXPECT_EQ(existing->Envelope().TimeQuantum(), 16);
  EXPECT_EQ(EnvelopePointTimes(existing->Envelope()), (std::vector<int>{0, 1024}));
  // With a quantum of 0.25, 0.3 is 1.2 steps and rounds to 0.25, while 0.9 is 3.6 steps and rounds
  // to 1.0. The times 0 and 1024 are already multiples of 16.
  EXPECT_EQ(existing->Envelope().Points()[0].mValue, 0.25f) << "values on the destination's quantum";
  EXPECT_EQ(existing->Envelope().Points()[1].mValue, 1.0f);
}

TEST_F(PatternTrackAutomationTest, PastingReplacesOnlyTheSpanTheSourceCovers) {
  BuildSong(1, 2);
  AddDevice(0, u"TrackVolPan", u"Mixer");
  // The length of the source pattern sets the span that a paste replaces, here 16 lines against
  // the 64 of the target.
  Slot(1, 0).SetNumberOfLines(16);
  TPatternTrackEnvelope* target = Automation(0, 0).CreateEnvelope(
      0, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.1f}, {16 * 256, 0.2f}, {20 * 256, 0.3f}, {40 * 256, 0.4f}});
  TPatternTrackEnvelope* source =
      Automation(1, 0).CreateEnvelope(0, 2, TEnvelope::kUnipolar, 0.0f, 1, {{256, 0.8f}, {15 * 256, 0.9f}});
  EXPECT_EQ(source->Envelope().mLength.Value(), 16 * 256);
  Automation(0, 0).PasteEnvelope(*source, 16);
  EXPECT_EQ(EnvelopePointTimes(target->Envelope()), (std::vector<int>{0, 17 * 256, 31 * 256, 40 * 256}));
  EXPECT_EQ(target->Envelope().mLength.Value(), 64 * 256);
}

TEST_F(PatternTrackAutomationTest, CurveLengthsFollowThePatternWithoutAnUndoStep) {
  BuildSong(1, 1);
  AddDevice(0, u"TrackVolPan", u"Mixer");
  Automation(0, 0).CreateEnvelope(0, 1, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  Automation(0, 0).CreateEnvelope(0, 2, TEnvelope::kUnipolar, 0.0f, 1, {{0, 0.5f}});
  EXPECT_TRUE(Automation(0, 0).HasEnvelope(0, 2));
  EXPECT_FALSE(Automation(0, 0).HasEnvelope(0, 3));
  // Building the song and creating envelopes may leave steps of their own. With the history empty,
  // CanUndo can only report the length change.
  mSong->ClearUndoHistory();
  // Lengths are kept in point time: 32 lines * 256 = 8192.
  Automation(0, 0).SetNumberOfLines(32);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Automation(0, 0).EnvelopeAt(i)->Envelope().mLength.Value(), 8192);
  }
  EXPECT_FALSE(mSong->CanUndo());
}

TEST_F(PatternTrackAutomationTest, EventsAreBuiltOnlyWhenObservedAndCarryTheParameter) {
  BuildSong(1, 1);
  AddDevice(0, u"TrackVolPan", u"Mixer");
  TFilterDevice* delay = AddDevice(0, u"Delay", u"Delay");
  TPatternTrackAutomation& automation = Automation(0, 0);
  TPatternTrackEnvelope* watched = automation.CreateEnvelope(0, 0, TEnvelope::kUnipolar, 0.0f, 1, {});
  // The allocations of one curve change: the automation's own events add to them only while
  // someone observes the automation.
  int lengthChange = 100;
  // Counts what one assignment allocates on this thread. The length goes up with each call so that
  // every assignment is a real change and not a repeat of the old value.
  const auto allocationsOfACurveChange = [&] {
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    watched->Envelope().mLength = ++lengthChange;
    return AllocationTrap::ThreadAllocationCount() - before;
  };
  // The baseline has to be taken before the notifiers are added below.
  const int64_t unobserved = allocationsOfACurveChange();

  // One handler serves all three observables and tells them apart by the type of the sender. An
  // entry reads kind, code, parameter key and pattern/track, as in "added 2 IsActive 0/0".
  struct TAutomationLog : public TObserver {
    TAutomationLog() : TObserver(kThreadRoleGui) {}
    void OnEvent(TObservable* sender, int code) {
      const auto* event = dynamic_cast<TTrackAutomationEventObservable*>(sender);
      if (!event || (code != 2 && code != 3)) {
        return;
      }
      const char* kind = dynamic_cast<TTrackAutomationAddedObservable*>(sender)     ? "added"
                         : dynamic_cast<TTrackAutomationRemovedObservable*>(sender) ? "removed"
                                                                                     : "changed";
      // The parameter can be null when its device has left the chain, so it is checked before its
      // name is read.
      mEntries.push_back(std::string(kind) + " " + std::to_string(code) + " " +
                         (event->mpParameter ? SongUtf8(event->mpParameter->KeyName()) : "null") + " " +
                         std::to_string(event->mPatternIndex) + "/" + std::to_string(event->mTrackIndex));
    }
    std::vector<std::string> mEntries;
  };
  const TPtr<TAutomationLog> log(new TAutomationLog());
  automation.AddedObservable().AddNotifier(log.Get(), &TAutomationLog::OnEvent);
  automation.RemovedObservable().AddNotifier(log.Get(), &TAutomationLog::OnEvent);
  automation.ChangedObservable().AddNotifier(log.Get(), &TAutomationLog::OnEvent);
  EXPECT_GT(allocationsOfACurveChange(), unobserved);
  // The curve change just measured was logged too and would stand before the entries expected
  // next.
  log->mEntries.clear();

  TPatternTrackEnvelope* envelope = automation.CreateEnvelope(1, 0, TEnvelope::kUnipolar, 0.0f, 1, {});
  envelope->Envelope().AddPoint(256, 0.5f);
  // A curve tells each change once, after it, with its snapshot.
  EXPECT_EQ(log->mEntries,
            (std::vector<std::string>{"added 2 IsActive 0/0", "added 3 IsActive 0/0", "changed 3 IsActive 0/0"}));
  log->mEntries.clear();

  // The device goes; the envelope stays until it is removed, with nothing to resolve.
  Track(0).FilterDevices().Devices().RemoveAt(Track(0).FilterDevices().IndexOfDevice(delay));
  // The envelope is still found by its old indices 1 and 0, though the chain now ends at device 0.
  // Both events therefore carry a null parameter.
  automation.RemoveEnvelope(1, 0);
  EXPECT_EQ(log->mEntries, (std::vector<std::string>{"removed 2 null 0/0", "removed 3 null 0/0"}));
  EXPECT_NE(watched->GetParameter(), nullptr) << "the mixer parameter of the other envelope still resolves";

  // The observables belong to the song, which outlives this test body, while the log is released
  // at its end.
  automation.AddedObservable().RemoveNotifier(log.Get(), &TAutomationLog::OnEvent);
  automation.RemovedObservable().RemoveNotifier(log.Get(), &TAutomationLog::OnEvent);
  automation.ChangedObservable().RemoveNotifier(log.Get(), &TAutomationLog::OnEvent);
}

TEST_F(PatternTrackAutomationTest, OldEnvelopeChunksReadEveryLayout) {
  struct TLegacyEnvelopeCase {
    const char* mName;
    TLegacyBytes mBytes;
    int mDevice;
    int mParameter;
    TEnvelope::TPlayMode mPlayMode;
    std::vector<int> mTimes;
    std::vector<float> mValues;
  };
  TLegacyBytes first;
  // This layout has mode, device, parameter and then a fixed 64 values, one per line. A value of
  // 255 leaves its line without a point; any other is divided by 128 and capped at 1, so 200 gives
  // 1.0 and 64 gives 0.5.
  first.Name("TrackEnvelope01").Byte(0).Int(3).Int(5).Bytes(64, 255);
  first.Data()[first.Data().size() - 64] = 200;
  first.Data()[first.Data().size() - 63] = 64;
  TLegacyBytes mixer;
  mixer.Name("TrackEnvelope02").Int(4).Byte(1).Int(0).Int(10).Byte(0).Byte(255).Byte(128).Byte(32);
  TLegacyBytes unnamed;
  unnamed.Byte(2).Int(0).Int(12).Bytes(256, 255);
  unnamed.Data()[unnamed.Data().size() - 256 + 63] = 16;
  TLegacyBytes curve;
  curve.Name("TrackEnvelope03").Int(2).Int(4).Int(64).Int(1).Int(2).Int(3).Float(0.5f).Int(8).Float(0.25f);
  TLegacyEnvelopeCase cases[] = {
      {"values of a 64-line pattern", first, 3, 5, TEnvelope::kLines, {0, 256}, {1.0f, 0.5f}},
      {"the mixer's old numbers", mixer, 0, 2, TEnvelope::kPoints, {0, 512, 768}, {0.0f, 1.0f, 0.25f}},
      {"no chunk name", unnamed, 0, 1, TEnvelope::kCurves, {63 * 256}, {0.125f}},
      {"the curve layout", curve, 2, 4, TEnvelope::kPoints, {3 * 256, 8 * 256}, {0.5f, 0.25f}},
  };
  for (TLegacyEnvelopeCase& legacyCase : cases) {
    SCOPED_TRACE(legacyCase.mName);
    const TPtr<TPatternTrackEnvelope> envelope(new TPatternTrackEnvelope());
    const std::unique_ptr<TFile> file = EnvelopeFile(legacyCase.mBytes.Data());
    envelope->ReadLegacy(*file, 1, 2, 64);
    // The reader must stop exactly at the chunk's end, also when it holds 256 values for a 64-line
    // pattern, or whatever follows would be read from the wrong place.
    EXPECT_EQ(file->Position(), static_cast<int64_t>(legacyCase.mBytes.Data().size()));
    EXPECT_EQ(envelope->GetTrackIndex(), 1);
    EXPECT_EQ(envelope->GetPatternIndex(), 2);
    EXPECT_EQ(envelope->mDeviceIndex.Value(), legacyCase.mDevice);
    EXPECT_EQ(envelope->mParameterIndex.Value(), legacyCase.mParameter);
    EXPECT_EQ(envelope->Envelope().mPlayMode.Value(), legacyCase.mPlayMode);
    EXPECT_EQ(envelope->Envelope().mLength.Value(), 64 * 256);
    EXPECT_EQ(EnvelopePointTimes(envelope->Envelope()), legacyCase.mTimes);
    std::vector<float> values;
    for (const TEnvelopePoint& point : envelope->Envelope().Points()) {
      values.push_back(point.mValue);
    }
    EXPECT_EQ(values, legacyCase.mValues);
  }
}

TEST_F(PatternTrackAutomationTest, AValueCountBeyondTheFileFailsBeforeAnythingIsRead) {
  // Four value bytes follow the header, so 5 is the smallest count that is too large. The other
  // two are a negative count and one far beyond any file written here.
  for (const int32_t count : {-1, 5, 2000000000}) {
    SCOPED_TRACE(count);
    TLegacyBytes bytes;
    bytes.Name("TrackEnvelope02").Int(count).Byte(0).Int(1).Int(1).Bytes(4, 10);
    const TPtr<TPatternTrackEnvelope> envelope(new TPatternTrackEnvelope());
    const std::unique_ptr<TFile> file = EnvelopeFile(bytes.Data());
    try {
      // Reached only when ReadLegacy returns normally. It records the failure without leaving the
      // loop, so the remaining counts are still tried.
      envelope->ReadLegacy(*file, 0, 0, 64);
      ADD_FAILURE() << "no exception";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(SongUtf8(exception.Message()), "Unexpected end of file!");
    }
    // The four bytes that are present would be valid values. No points means that the count was
    // refused before any of them was used.
    EXPECT_EQ(envelope->Envelope().PointCount(), 0);
  }
}

}  // namespace
