// The "*Key Tracker" and "*Velocity Tracker": their documents (names, saved members, presets,
// the source instrument's index hooks) and the values their notes send through the link.

#include "devices/meta/KeyTrackingDspDevice.h"
#include "devices/meta/MetaSignalScaling.h"
#include "devices/meta/VelocityDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/meta/KeyTrackingDevice.h"
#include "model/devices/meta/VelocityDevice.h"
#include "model/GlobalSongData.h"
#include "tests/devices/NativeDeviceTestKit.h"
#include "tests/player/MetaDspDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

std::string TrackerUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

class NoteTrackerDeviceTest : public NativeDeviceKitTest {};

// Follows one document through its life: fresh names, first save, changed members, round trip and
// preset. The steps share the device, so the checks of the fresh state have to come before the
// changes.
TEST_F(NoteTrackerDeviceTest, BothAreMadeByTypeNameAndSaveTheirMembers) {
  struct TCase {
    const char* mTypeName;
    const char* mName;
    const char* mShortName;
    const char* mTarget;
    // Child elements that the saved document must hold once each, with the source instrument
    // first.
    std::vector<const char*> mElements;
  };
  const TCase cases[] = {
      {"KeyTrackingDevice", "*Key Tracker", "*Key", "*KEY>None",
       {"SrcInstrument", "DestScaling", "KeyTrackingMode", "KeyTrackingMin", "KeyTrackingMax", "DestTrack",
        "DestEffect", "DestParameter", "DestMin", "DestMax"}},
      {"VelocityDevice", "*Velocity Tracker", "*Velocity", "*VEL>None",
       {"SrcInstrument", "DestScaling", "VelocityMin", "VelocityMax", "DestTrack", "DestEffect", "DestParameter",
        "DestMin", "DestMax"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mTypeName);
    const TPtr<TFilterDevice> device = CreateByTypeName(c.mTypeName);
    ASSERT_TRUE(device);
    EXPECT_EQ(TrackerUtf8(device->DisplayName()), c.mName);
    EXPECT_EQ(TrackerUtf8(device->ShortName()), c.mShortName);
    // Parameters 1 to 5 are the destination ones, so names[0] belongs to parameter 1. Parameter 0
    // is counted but its name is not looked at.
    ASSERT_EQ(device->ParameterCount(), 6);
    const char* const names[] = {"Dest. Track", "Dest. Effect", "Dest. Parameter", "Dest. Min", "Dest. Max"};
    for (int index = 1; index <= 5; ++index) {
      EXPECT_EQ(TrackerUtf8(device->ParameterAt(index)->DisplayName().Value()), names[index - 1]);
    }
    // The short name shows the destination only after this call: "*Key" becomes "*KEY>None" while
    // no target is chosen. The check of the plain short name must therefore stay above it.
    static_cast<TMetaDevice&>(*device).UpdateDisplayName();
    EXPECT_EQ(TrackerUtf8(device->ShortName()), c.mTarget);

    const std::string path = WrittenXml(*device, std::string(c.mTypeName) + ".xml");
    std::string order;
    for (const char* element : c.mElements) {
      // A count of exactly 1 catches a missing element as well as one written twice.
      EXPECT_EQ(XmlValue(path, std::string("count(/*/") + element + ")"), "1") << element;
      // preceding-sibling::*[1] is the nearest element before this one. The collected names only
      // feed the failure message further down.
      order += XmlValue(path, std::string("name(/*/") + element + "/preceding-sibling::*[1])") + " ";
    }
    EXPECT_EQ(XmlValue(path, "string(/*/SrcInstrument)"), "-1");
    EXPECT_EQ(XmlValue(path, "string(/*/DestScaling)"), "Linear");
    EXPECT_EQ(XmlValue(path, std::string("name(/*/") + c.mElements[0] + "/preceding-sibling::*[1])"), "IsActive")
        << "the source comes first: " << order;

    auto& meta = static_cast<TMetaDevice&>(*device);
    // The curve and the source move away from the "Linear" and "-1" just read, so a copy that
    // merely kept its defaults would not pass the comparison.
    meta.Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpFast);
    meta.Link(0).Min().mValue = 0.25f;
    meta.Link(0).Effect().mValue = 2.0f;
    static_cast<TNoteSourceMetaDevice&>(*device).mSrcInstrument.SetValue(3);
    const TPtr<TFilterDevice> copy = RoundTrip(*device);
    ASSERT_TRUE(copy);
    EXPECT_EQ(SavedXml(*copy), SavedXml(*device));
    // Checked directly as well, because a member left out of saving would be missing from both
    // texts and they would still be equal.
    EXPECT_EQ(static_cast<TNoteSourceMetaDevice&>(*copy).mSrcInstrument.Value(), 3);

    // Presets keep the range and the curve but no destination.
    copy->StripForPresetData(TFilterDevice::kStripForPresetFile);
    // The copy is what gets stripped, after it has been compared with the device. The "Exp Fast"
    // expected below is the curve set before the round trip, so it has to survive both the copying
    // and the stripping.
    const std::string preset = WrittenXml(*copy, std::string(c.mTypeName) + "Preset.xml");
    for (const char* element : {"DestTrack", "DestEffect", "DestParameter"}) {
      EXPECT_EQ(XmlValue(preset, std::string("count(/*/") + element + ")"), "0") << element;
    }
    EXPECT_EQ(XmlValue(preset, "count(/*/DestMin)"), "1");
    EXPECT_EQ(XmlValue(preset, "string(/*/DestScaling)"), "Exp Fast");
  }
}

TEST_F(NoteTrackerDeviceTest, TheSourceInstrumentFollowsTheSongsInstruments) {
  struct TCase {
    const char* mName;
    int mSource;
    std::function<void(TNoteSourceMetaDevice&)> mHook;
    int mExpected;
  };
  // Inserting 1 over the range 2 to 10 moves source 5 to 6 but leaves source 1, which lies below
  // it. A source of -1 means every instrument and is no index, so it stays -1 even when the range
  // starts at -5 and spans it numerically. Removing the source itself, or moving to another chain,
  // falls back to -1. Removing instrument 3 leaves source 4 as it is. A swap is followed from
  // either side: 4 becomes 1 in both argument orders.
  const TCase cases[] = {
      {"inserted inside the range", 5, [](TNoteSourceMetaDevice& d) { d.OnSampleInserted(TRange<int>(2, 10), 1); }, 6},
      {"below the range", 1, [](TNoteSourceMetaDevice& d) { d.OnSampleInserted(TRange<int>(2, 10), 1); }, 1},
      {"every instrument stays so", -1, [](TNoteSourceMetaDevice& d) { d.OnSampleInserted(TRange<int>(-5, 10), 1); },
       -1},
      {"removed", 4, [](TNoteSourceMetaDevice& d) { d.OnSampleRemoved(4); }, -1},
      {"another removed", 4, [](TNoteSourceMetaDevice& d) { d.OnSampleRemoved(3); }, 4},
      {"swapped as first", 4, [](TNoteSourceMetaDevice& d) { d.OnSamplesSwapped(4, 1); }, 1},
      {"swapped as second", 4, [](TNoteSourceMetaDevice& d) { d.OnSamplesSwapped(1, 4); }, 1},
      {"copied into another chain", 4, [](TNoteSourceMetaDevice& d) { d.OnMovedToOtherChain(); }, -1},
  };
  for (const char* typeName : {"KeyTrackingDevice", "VelocityDevice"}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(typeName) + ": " + c.mName);
      // A new device for each case, so no case starts from the index another one left.
      const TPtr<TFilterDevice> device = CreateByTypeName(typeName);
      auto& tracker = static_cast<TNoteSourceMetaDevice&>(*device);
      tracker.mSrcInstrument.SetValue(c.mSource);
      c.mHook(tracker);
      EXPECT_EQ(tracker.mSrcInstrument.Value(), c.mExpected);
    }
  }
}

// Trackers in track 1's chain, aimed at the second spy's "Amount" (0 .. 1, so the amount is
// the value sent).
class NoteTrackerChainTest : public MetaDspDeviceTestBase {
protected:
  // The devices were built on plain pointers to these documents, so the vectors hold on to them
  // until the base has finished its tear-down.
  void TearDown() override {
    MetaDspDeviceTestBase::TearDown();
    mKeyDocuments.clear();
    mVelocityDocuments.clear();
  }
  // The document is stored first and the device is built on it, then appended to track 1's chain.
  // Chain and audio values are touched under the audio thread role, which lasts to the end of the
  // function.
  template <class TDsp, class TDocument>
  TDsp& Add(std::vector<TPtr<TDocument>>& documents) {
    documents.emplace_back(new TDocument());
    const TScopedThreadRole audio(kThreadRoleAudio);
    auto* device = new TDsp(documents.back().Get());
    // Inserted at the end, so the spies already in the chain keep their indices and the
    // destination below stays right.
    Chain(1).InsertDevice(device, Chain(1).DeviceCount());
    TMetaDeviceLink& link = documents.back()->Link(0);
    // Track -1 is the tracker's own track and effects count from 0, so effect 1 is the device that
    // Destination() reads with Spy(Chain(1), 1).
    link.Track().AudioValue().SetValue(-1.0f);
    link.Effect().AudioValue().SetValue(1.0f);
    link.Parameter().AudioValue().SetValue(static_cast<float>(TSpyDspDocument::kAmountIndex));
    return *device;
  }
  TKeyTrackingDspDevice& AddKey() { return Add<TKeyTrackingDspDevice>(mKeyDocuments); }
  TVelocityDspDevice& AddVelocity() { return Add<TVelocityDspDevice>(mVelocityDocuments); }
  // Refers to the document added last, so its meaning changes when a test adds another one.
  TKeyTrackingDevice& Key() const { return *mKeyDocuments.back(); }
  TVelocityDevice& Velocity() const { return *mVelocityDocuments.back(); }
  float Destination() { return Amount(Spy(Chain(1), 1)); }
  // The value the tracker shows as sent (-1 when it sent nothing); a value sent has reached the
  // destination.
  template <class TSend>
  float Sent(TSend&& send) {
    // A key tracker wins whenever there is one. With both kinds in the chain, the velocity tracker
    // has to be read through SentThrough and its own link.
    TMetaDeviceLink& link = mKeyDocuments.empty() ? mVelocityDocuments.back()->Link(0) : mKeyDocuments.back()->Link(0);
    return SentThrough(link, send);
  }
  // Presets the shown output to -1, which no value sent into the 0 to 1 destination can equal,
  // then runs the callback under the audio role. If the mark is still there, nothing was sent.
  // Otherwise the destination must hold the same value.
  template <class TSend>
  float SentThrough(TMetaDeviceLink& link, TSend&& send) {
    link.mCurrentOutputValue.store(-1.0f);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      send();
    }
    const float sent = link.mCurrentOutputValue.load();
    if (sent >= 0.0f) {
      EXPECT_FLOAT_EQ(Destination(), sent);
    }
    return sent;
  }
  // The vectors hold pointers, so a reference to a document stays valid when a later one makes the
  // vector grow.
  std::vector<TPtr<TKeyTrackingDevice>> mKeyDocuments;
  std::vector<TPtr<TVelocityDevice>> mVelocityDocuments;
};

TEST_F(NoteTrackerChainTest, TheKeyTrackerMapsNotesByMode) {
  TKeyTrackingDspDevice& dsp = AddKey();
  struct TCase {
    const char* mName;
    int mMode;
    int mMinimum;
    int mMaximum;
    int mNote;
    float mSent;
  };
  // Clamp and Soft use (note - min) / (max - min): note 54 in 36 to 72 gives 18 / 36 = 0.5, and
  // note 45 gives 9 / 36 = 0.25. Outside the range Clamp sends the nearer end, while Soft sends
  // nothing, shown as -1. Octave uses the place within the octave and no range: 119 is 9 * 12 +
  // 11, so it sends 11 / 12. With 60 to 60 the divisor would be 0, and the expected result is the
  // low end.
  const TCase cases[] = {
      {"Clamp at the low end", TKeyTrackingDevice::kClamp, 36, 72, 36, 0.0f},
      {"Clamp in the middle", TKeyTrackingDevice::kClamp, 36, 72, 54, 0.5f},
      {"Clamp at the high end", TKeyTrackingDevice::kClamp, 36, 72, 72, 1.0f},
      {"Clamp below", TKeyTrackingDevice::kClamp, 36, 72, 20, 0.0f},
      {"Clamp above", TKeyTrackingDevice::kClamp, 36, 72, 100, 1.0f},
      {"Soft ignores notes below", TKeyTrackingDevice::kSoft, 36, 72, 30, -1.0f},
      {"Soft ignores notes above", TKeyTrackingDevice::kSoft, 36, 72, 73, -1.0f},
      {"Soft inside", TKeyTrackingDevice::kSoft, 36, 72, 45, 0.25f},
      {"Octave C", TKeyTrackingDevice::kOctave, 36, 72, 24, 0.0f},
      {"Octave B ignores the range", TKeyTrackingDevice::kOctave, 36, 72, 119, 11.0f / 12.0f},
      {"an empty range sends Min", TKeyTrackingDevice::kClamp, 60, 60, 90, 0.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    Key().mKeyTrackingMode.SetEnumValue(static_cast<TKeyTrackingDevice::TMode>(c.mMode));
    Key().mKeyTrackingMin.SetValue(c.mMinimum);
    Key().mKeyTrackingMax.SetValue(c.mMaximum);
    // Pending work is run between the change of the settings and the note, so the note is handled
    // after the change has been passed on.
    PumpUntilIdle();
    EXPECT_NEAR(Sent([&] { dsp.OnNoteOn(0, c.mNote, 100, 0); }), c.mSent, 1e-6f);
  }
}

TEST_F(NoteTrackerChainTest, TheKeyTrackerFollowsItsSourceScalesAndMapsIntoTheRange) {
  TKeyTrackingDspDevice& dsp = AddKey();
  // The first argument of OnNoteOn is the instrument. Notes of instrument 1 must now be ignored
  // and notes of instrument 2 must be sent.
  Key().mSrcInstrument.SetValue(2);
  PumpUntilIdle();
  EXPECT_EQ(Sent([&] { dsp.OnNoteOn(1, 72, 100, 0); }), -1.0f) << "another instrument's note";
  EXPECT_EQ(Sent([&] { dsp.OnNoteOn(2, 72, 100, 0); }), 1.0f);
  Key().mSrcInstrument.SetValue(-1);
  PumpUntilIdle();
  EXPECT_EQ(Sent([&] { dsp.OnNoteOn(7, 72, 100, 0); }), 1.0f) << "-1 follows every instrument";

  TMetaDeviceLink& link = Key().Link(0);
  // Note 54 lies in the middle of the default key range, so the link sends 0.2 + 0.5 * (0.6 - 0.2)
  // = 0.4.
  SetValue(link.Min(), 0.2f);
  SetValue(link.Max(), 0.6f);
  EXPECT_NEAR(Sent([&] { dsp.OnNoteOn(0, 54, 100, 0); }), 0.4f, 1e-6f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    link.mScaling.SetEnumValue(TAudioTypes::kSignalScalingExpFast);
  }
  // Back to the full range, so that the output is the curve's own result. As 16^0.25 is 2, the
  // curve gives (2 - 1) / 15, about 0.067.
  SetValue(link.Min(), 0.0f);
  SetValue(link.Max(), 1.0f);
  // "Exp Fast" at g = 0.5: (16^0.25 - 1) / 15.
  EXPECT_NEAR(Sent([&] { dsp.OnNoteOn(0, 54, 100, 0); }), 1.0f / 15.0f, 1e-6f);
  // The input shown by the key tracker already has the curve applied: 1/15 and not the 0.5 of the
  // note's place in the range.
  EXPECT_NEAR(link.mCurrentInputValue.load(), 1.0f / 15.0f, 1e-6f);
  EXPECT_NEAR(link.mCurrentOutputValue.load(), 1.0f / 15.0f, 1e-6f);
}

TEST_F(NoteTrackerChainTest, TheVelocityTrackerMapsVelocitiesIntoItsRange) {
  TVelocityDspDevice& dsp = AddVelocity();
  struct TCase {
    const char* mName;
    int mMinimum;
    int mMaximum;
    int mVelocity;
    float mSent;
  };
  // Inside the range the value is (velocity - min) / (max - min): 96 in 64 to 127 gives 32 / 63,
  // about 0.51. A velocity below the minimum still sends 0. An empty or reversed range sends
  // nothing at all, unlike the key tracker, which sends its low end for an empty one.
  const TCase cases[] = {
      {"full velocity", 0, 127, 127, 1.0f},
      {"none", 0, 127, 0, 0.0f},
      {"about the middle", 0, 127, 64, 64.0f / 127.0f},
      {"up to the range's minimum", 64, 127, 40, 0.0f},
      {"at the range's minimum", 64, 127, 64, 0.0f},
      {"inside the range", 64, 127, 96, 32.0f / 63.0f},
      {"a range with minimum above maximum", 100, 50, 120, -1.0f},
      {"an empty range", 70, 70, 120, -1.0f},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mName);
    Velocity().mVelocityMin.SetValue(c.mMinimum);
    Velocity().mVelocityMax.SetValue(c.mMaximum);
    PumpUntilIdle();
    EXPECT_NEAR(Sent([&] { dsp.OnNoteOn(0, 60, c.mVelocity, 0); }), c.mSent, 1e-5f);
    // The shown input is the plain velocity over 127, whatever the range: velocity 96 shows 96 /
    // 127 although 32 / 63 is sent.
    EXPECT_NEAR(Velocity().Link(0).mCurrentInputValue.load(), c.mVelocity / 127.0f, 1e-6f)
        << "the input is shown even when nothing is sent";
  }
  // The last case left the range at 70 to 70, which sends nothing, so it is opened again before
  // the curve is tried.
  Velocity().mVelocityMin.SetValue(0);
  Velocity().mVelocityMax.SetValue(127);
  PumpUntilIdle();
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Velocity().Link(0).mScaling.SetEnumValue(TAudioTypes::kSignalScalingLogFast);
  }
  // "Log Fast" lifts small velocities strongly: about 0.54 at 0.1.
  const float sent = Sent([&] { dsp.OnNoteOn(0, 60, 13, 0); });
  // The literal pins the strength of the curve on its own, within 0.01. The next check ties the
  // sent value to ScaleSignalSpan at 13 / 127, about 0.102.
  EXPECT_NEAR(sent, 0.54f, 0.01f);
  EXPECT_FLOAT_EQ(sent, ScaleSignalSpan(13.0f / 127.0f, 0.1f));
}

TEST_F(NoteTrackerChainTest, ReleaseVelocitiesCountFromPlaybackVersionFour) {
  TVelocityDspDevice& dsp = AddVelocity();
  // The same release velocity of 30 is silent at version 3 and sends 30 / 127, about 0.236, at
  // version 4.
  for (const int version : {3, 4}) {
    SCOPED_TRACE(version);
    Song().GlobalSongData().mPlaybackEngineVersion = version;
    PumpUntilIdle();
    const float expected = version >= 4 ? 30.0f / 127.0f : -1.0f;
    EXPECT_NEAR(Sent([&] { dsp.OnNoteOff(0, 30, 0); }), expected, 1e-6f);
  }
  // The version is still 4 here, so the silence expected next comes from the source instrument
  // alone.
  Velocity().mSrcInstrument.SetValue(1);
  PumpUntilIdle();
  EXPECT_EQ(Sent([&] { dsp.OnNoteOff(0, 30, 0); }), -1.0f) << "another instrument's note-off";
}

TEST_F(NoteTrackerChainTest, NothingIsSentWhileTheTrackerOrItsContainerIsBypassed) {
  TKeyTrackingDspDevice& key = AddKey();
  TVelocityDspDevice& velocity = AddVelocity();
  // Switches off the trackers themselves; their links and destinations stay set, so only the
  // bypass can keep the notes from being sent.
  for (TMetaDevice* document : {static_cast<TMetaDevice*>(&Key()), static_cast<TMetaDevice*>(&Velocity())}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    document->SetActiveAudioValue(false);
  }
  PumpUntilIdle();
  EXPECT_EQ(Sent([&] { key.OnNoteOn(0, 72, 100, 0); }), -1.0f);
  EXPECT_EQ(SentThrough(Velocity().Link(0), [&] { velocity.OnNoteOn(0, 60, 127, 0); }), -1.0f);

  // In the first chain of a switched-off sub-chain device, aimed at a spy of the second chain.
  TSubChainDspDevice& container = AddSubChain(2, 2);
  // Kept in the member vector so that the document lives until TearDown. From here on Key() means
  // this inner tracker.
  mKeyDocuments.emplace_back(new TKeyTrackingDevice());
  TKeyTrackingDevice& inner = *mKeyDocuments.back();
  TKeyTrackingDspDevice* dsp = nullptr;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp = new TKeyTrackingDspDevice(&inner);
    container.Chain(0)->InsertDevice(dsp, container.Chain(0)->DeviceCount());
    // Inside a sub-chain device the track value counts the container's chains: track 1, effect 0
    // is the first device of its second chain, the spy taken as target below.
    inner.Link(0).Track().AudioValue().SetValue(1.0f);
    inner.Link(0).Effect().AudioValue().SetValue(0.0f);
    inner.Link(0).Parameter().AudioValue().SetValue(static_cast<float>(TSpyDspDocument::kAmountIndex));
  }
  TDspDevice& target = Spy(*container.Chain(1), 0);
  // Starts at 0.5, so the 1.0 expected after note 72 can only come from the tracker.
  SetValue(*target.Parameter(TSpyDspDocument::kAmountIndex), 0.5f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    dsp->OnNoteOn(0, 72, 100, 0);
  }
  EXPECT_FLOAT_EQ(Amount(target), 1.0f) << "the container is on";
  // Only the container is switched off; the inner tracker stays active.
  SetValue(*container.Document()->IsActiveParameter(), 0.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    // Note 36 would send 0, not the 1.0 already there, so an unchanged amount shows that nothing
    // arrived.
    dsp->OnNoteOn(0, 36, 100, 0);
  }
  EXPECT_FLOAT_EQ(Amount(target), 1.0f) << "the container is off";
}

TEST_F(NoteTrackerChainTest, NotesSendWithoutAllocating) {
  TKeyTrackingDspDevice& key = AddKey();
  TVelocityDspDevice& velocity = AddVelocity();
  // Version 4 makes the note-offs send too; at version 3 they would leave that path unmeasured.
  Song().GlobalSongData().mPlaybackEngineVersion = 4;
  PumpUntilIdle();
  const TScopedThreadRole audio(kThreadRoleAudio);
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    // The realtime scope covers just the notes and ends before the comparison, so whatever the
    // test framework allocates stays outside it.
    const AllocationTrap::TScopedRealtimeThread realtime;
    // Eighteen notes from 0 to 119 in steps of 7. The same numbers serve as velocities, so the
    // lowest one, 0, is covered too.
    for (int note = 0; note < 120; note += 7) {
      key.OnNoteOn(0, note, 100, note % 256);
      velocity.OnNoteOn(0, note, note, 0);
      velocity.OnNoteOff(0, note, 0);
    }
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
}

}  // namespace
