// "DC Offset", "Notepad" and "PDC Test Delay": their audio on its own, their old chunk and
// saved members, and their runs through chains with any slave count.

#include "devices/utility/DcOffsetDspDevice.h"
#include "devices/utility/NotePadDspDevice.h"
#include "devices/utility/PdcTestDelayDspDevice.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/utility/DcOffsetDevice.h"
#include "model/devices/utility/NotePadDevice.h"
#include "model/devices/utility/PdcTestDelayDevice.h"
#include "document/DocumentRoot.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

namespace {

// The devices are driven from two sides. mValue sets a parameter on the model, while SetAudioValue
// writes the audio-side value, to which an existing DSP device reacts at once, with no pump in
// between.
class UtilityDeviceTest : public NativeDeviceKitTest {
protected:
  // An audio value as automation sets it, in the Audio role.
  static void SetAudioValue(TFilterDeviceParameter& parameter, float value) {
    // The role is bound to this scope, so test code after the call does not run under it.
    const TScopedThreadRole audio(kThreadRoleAudio);
    parameter.AudioValue().SetValue(value);
  }
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
  // dc-blocker-step.txt: "<index> <output>" lines of the 5 Hz blocker over a constant 1000.
  static std::vector<std::pair<int, double>> DcBlockerStepFixture() {
    const std::string directory = std::string(LUMBO_TEST_DATA_DIR) + "/devices/";
    // In update mode the script rewrites the fixture before it is read. The shell empties the
    // output file before the script starts, so a failing script leaves no old values behind and
    // shows up in the exit code.
    if (IsUpdatingGoldenFiles()) {
      const std::string command =
          "/usr/bin/python3 " + directory + "dc-blocker-step.py > " + directory + "dc-blocker-step.txt";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<std::pair<int, double>> lines;
    std::ifstream in(directory + "dc-blocker-step.txt");
    int index = 0;
    double value = 0.0;
    // Reading stops at the first line that does not parse, and a file that cannot be opened gives
    // an empty list, so the caller has to check the size.
    while (in >> index >> value) {
      lines.emplace_back(index, value);
    }
    return lines;
  }
};

// Records, after each change of a Notepad's list, its first paragraph ("" once empty).
class TParagraphWatcher : public TObserver {
public:
  // Keeps a reference to the device, which therefore has to live as long as the watcher is
  // registered.
  explicit TParagraphWatcher(TNotePadDevice& notes) : TObserver(kThreadRoleGui), mNotes(notes) {}
  void OnChanged(TObservable* sender, int code) {
    // Other codes are skipped, so an entry is added when the list already has its new content. The
    // text is copied out at once, because the paragraph may be gone by the next notification.
    if (code == TObservable::kDidChange) {
      mFronts.push_back(mNotes.mParagraphs.Count() > 0
                            ? mNotes.mParagraphs.At(0)->Value().ToStdString(TString::kEncodingUtf8)
                            : std::string());
    }
  }
  std::vector<std::string> mFronts;

private:
  TNotePadDevice& mNotes;
};

// ---- DC Offset

TEST_F(UtilityDeviceTest, DcOffsetAddsItsSettledOffsetOrNothing) {
  // The last input together with the offset -100 gives about -32868, so a device that clipped to
  // the 16-bit range would fail here.
  const float inputs[] = {0.0f, 1.0f, -3.5f, 12345.678f, -32768.0f};
  for (const float offset : {0.0f, 8192.0f, -100.0f}) {
    SCOPED_TRACE(offset);
    const TPtr<TDcOffsetDevice> dc = CreateAs<TDcOffsetDevice>("DcOffsetDevice");
    dc->Offset().mValue = offset;
    PumpUntilIdle();
    const TPtr<TDcOffsetDspDevice> dsp = CreateDspAs<TDcOffsetDspDevice>(*dc);
    // The first frames glide from 0 to the offset, then the offset stands.
    EXPECT_EQ(dsp->OffsetRamp().mTarget, offset);
    EXPECT_EQ(dsp->OffsetRamp().mCurrent, 0.0f);
    TKitStereo settle(44100, 0.0f, 0.0f);
    Process(*dsp, settle);
    EXPECT_FALSE(dsp->OffsetRamp().IsRamping());
    EXPECT_NEAR(settle.mLeft.back(), offset, 0.1f);
    TKitStereo block(5, 0.0f, 0.0f);
    block.mLeft.assign(std::begin(inputs), std::end(inputs));
    block.mRight.assign(std::begin(inputs), std::end(inputs));
    Process(*dsp, block);
    for (int i = 0; i < 5; ++i) {
      // The sum uses the ramp's own current value and not the nominal offset: settling is checked
      // to within 0.1, whereas this comparison is exact. Input 1 with a ramp at 8192 has to give
      // 8193.
      EXPECT_EQ(block.mLeft[i], inputs[i] + dsp->OffsetRamp().mCurrent) << i;
      EXPECT_EQ(block.mRight[i], inputs[i] + dsp->OffsetRamp().mCurrent) << i;
    }
  }
}

TEST_F(UtilityDeviceTest, AutoDcBlocksAConstantByThePolePerSampleAndAddsNoOffset) {
  const TPtr<TDcOffsetDevice> dc = CreateAs<TDcOffsetDevice>("DcOffsetDevice");
  // With Auto DC on, none of this offset may reach the output: the response to the constant 1000
  // starts at 1000, not at 6000.
  dc->Offset().mValue = 5000.0f;
  dc->AutoDc().mValue = 1.0f;
  PumpUntilIdle();
  SetRampRateFactor(1.0f);
  const TPtr<TDcOffsetDspDevice> dsp = CreateDspAs<TDcOffsetDspDevice>(*dc);
  // The pole follows from the rate: 1 - 31.41592653589793 / 44100 is about 0.99928762. Going
  // through 48000 first ties the result to the last rate change and not to the rate the device was
  // created with.
  dsp->ChangeSampleRate(48000);
  dsp->ChangeSampleRate(44100);
  EXPECT_TRUE(dsp->AutoDc());
  EXPECT_EQ(dsp->Blocker().mCoefficient, 0.9992876207134717);
  TKitStereo block(4096, 1000.0f, 1000.0f);
  Process(*dsp, block);
  // The blocker's response to a step of 1000 from rest, as scipy's lfilter computes it.
  const std::vector<std::pair<int, double>> expected = DcBlockerStepFixture();
  // A missing or cut-short fixture would leave the loop below with little or nothing to compare.
  ASSERT_GT(expected.size(), 40u);
  // The indices address the block directly, so they must stay below its 4096 frames. The response
  // shrinks by the pole with each sample: 1000 at index 0, about 490 at index 1000.
  for (const auto& [k, value] : expected) {
    // The device output is held to 0.001, the fixture to 1e-9 against the closed form, so a wrong
    // fixture is noticed as well as a wrong device.
    EXPECT_NEAR(block.mLeft[k], value, 1e-6 * 1000.0) << k;
    EXPECT_NEAR(value, 1000.0 * std::pow(0.9992876207134717, k), 1e-9) << k;
    EXPECT_EQ(block.mRight[k], block.mLeft[k]) << k;
  }
  // The ramp stood still while the blocker ran.
  EXPECT_EQ(dsp->OffsetRamp().mCurrent, 0.0f);

  // A rate change moves the pole and keeps the state.
  const double lastOutput = dsp->Blocker().mLastOutputLeft;
  dsp->ChangeSampleRate(96000);
  // This is about 0.99967275, closer to 1 than at 44100, because the same decay in time is spread
  // over more samples.
  EXPECT_EQ(dsp->Blocker().mCoefficient, 1.0 - 31.41592653589793 / 96000.0);
  EXPECT_EQ(dsp->Blocker().mLastOutputLeft, lastOutput);
  // Switching Auto DC off continues the offset's glide; the blocker's state stays until Reset.
  SetAudioValue(dc->AutoDc(), 0.0f);
  EXPECT_FALSE(dsp->AutoDc());
  EXPECT_EQ(dsp->Blocker().mLastOutputLeft, lastOutput);
  // The ramp still stands at 0, so on silence its first steps toward 5000 are visible directly.
  TKitStereo silence(2, 0.0f, 0.0f);
  Process(*dsp, silence);
  EXPECT_GT(silence.mLeft[1], silence.mLeft[0]);
  EXPECT_GT(silence.mLeft[0], 0.0f);
  dsp->Reset();
  EXPECT_EQ(dsp->Blocker().mLastOutputLeft, 0.0);
  EXPECT_EQ(dsp->Blocker().mLastInputRight, 0.0);
}

TEST_F(UtilityDeviceTest, DcOffsetReadsItsOldChunkOnlyWhenWhole) {
  // mCut is the number of bytes missing from the end of a whole chunk, which has six: four for the
  // float, one for Auto DC and one for the active flag. A cut of 4 leaves two bytes, half the
  // float.
  struct TChunkCase {
    const char* mName;
    uint8_t mAuto;
    uint8_t mActive;
    int mCut;
    const char* mError;
  };
  const TChunkCase cases[] = {
      {"auto on, inactive", 1, 0, 0, ""},
      {"auto off, active", 0, 1, 0, ""},
      {"without the active byte", 1, 0, 1, "Unexpected end of file!"},
      {"half the float", 1, 0, 4, "Unexpected end of file!"},
  };
  for (const TChunkOrder order : kChunkOrders) {
    for (const TChunkCase& c : cases) {
      SCOPED_TRACE(std::string(c.mName) + ", " + ChunkOrderName(order));
      // A new device per case starts from its defaults, which a failed read has to leave in place.
      const TPtr<TDcOffsetDevice> dc = CreateAs<TDcOffsetDevice>("DcOffsetDevice");
      const TChunkReadResult result = ReadChunk(
          *dc, {TChunkField::Float(40000.0f), TChunkField::Byte(c.mAuto), TChunkField::Byte(c.mActive)}, order,
          c.mCut);
      EXPECT_EQ(result.mError, c.mError);
      const bool whole = c.mCut == 0;
      // The end position matters for whole chunks; for a cut one the value is compared with
      // itself, so any position passes.
      EXPECT_EQ(result.mPosition, whole ? 6 : result.mPosition);
      // Out-of-range offsets from old files are kept as they are.
      EXPECT_EQ(dc->Offset().AudioValue().Value(), whole ? 40000.0f : 0.0f);
      // With a cut of 1 the offset and the Auto DC byte are both present, yet neither may show up:
      // a failed read must not leave the device half changed.
      EXPECT_EQ(dc->AutoDc().AudioValue().Value(), whole ? static_cast<float>(c.mAuto) : 0.0f);
      // A device is active by default, so it has to be active still after a failed read.
      EXPECT_EQ(dc->IsActive(), whole ? c.mActive != 0 : true);
    }
  }
}

TEST_F(UtilityDeviceTest, DcOffsetSavesItsParametersAndAllocatesNothing) {
  const TPtr<TDcOffsetDevice> dc = CreateAs<TDcOffsetDevice>("DcOffsetDevice");
  EXPECT_EQ(Utf8(dc->DeviceName()), "DC Offset");
  ASSERT_EQ(dc->ParameterCount(), 3);
  EXPECT_EQ(dc->ParameterAt(1), &dc->Offset());
  EXPECT_EQ(dc->ParameterAt(2), &dc->AutoDc());
  // The percentage is relative to full scale: 8192 / 32768 = 0.25.
  EXPECT_EQ(Utf8(dc->Offset().ValueConverter()->ValueToString(8192.0f, TRange<float>(-32768.0f, 32768.0f))), "25.000 %");
  dc->Offset().mValue = -1234.5f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*dc, "dcoffset.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "DcOffsetDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/DCOffset/Value)"), "-1234.5") << SavedXml(*dc);
  EXPECT_EQ(XmlValue(path, "count(/*/AutoDC/Value)"), "1") << SavedXml(*dc);
  const TPtr<TFilterDevice> copy = RoundTrip(*dc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*dc));

  const TPtr<TDcOffsetDspDevice> dsp = CreateDspAs<TDcOffsetDspDevice>(*dc);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAtOnce);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  // Auto DC takes a different path through the processing, so allocations are counted again with
  // it on.
  SetAudioValue(dc->AutoDc(), 1.0f);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
}

TEST_F(UtilityDeviceTest, DcOffsetChainsRenderAlikeWithAnySlaveCount) {
  TKitChainSetup setup;
  setup.mTypeName = "DcOffsetDevice";
  // The callbacks get the base type. The casts hold as long as mTypeName names the same class.
  setup.mConfigure = [](TFilterDevice& device) { static_cast<TDcOffsetDevice&>(device).Offset().mValue = 8192.0f; };
  // The edits go from the offset to the blocker, back to the offset and on to a new offset, so the
  // runs have to agree through each of these transitions.
  setup.mEdits = {
      {3, [](TFilterDevice& device) { static_cast<TDcOffsetDevice&>(device).AutoDc().mValue = 1.0f; }},
      {8, [](TFilterDevice& device) { static_cast<TDcOffsetDevice&>(device).AutoDc().mValue = 0.0f; }},
      {9, [](TFilterDevice& device) { static_cast<TDcOffsetDevice&>(device).Offset().mValue = -4000.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "DcOffset");
  ASSERT_FALSE(rendered.empty());
  // By the end of block 2 the glide to a quarter of full scale has settled.
  const int frame = 3 * setup.mFrames - 1;
  EXPECT_NEAR(RenderedSample(rendered, setup, 0, 0, frame), KitFixtureSample(0, 0, frame) + 8192.0f, 1.0f);
}

// ---- Notepad

TEST_F(UtilityDeviceTest, NotepadKeepsItsParagraphsInOrderAndResetsLastToFirst) {
  const TPtr<TNotePadDevice> notes = CreateAs<TNotePadDevice>("NotePadDevice");
  EXPECT_EQ(Utf8(notes->DeviceName()), "Notepad");
  {
    // An empty list has to survive saving too: the copy loads and has no paragraphs.
    const TPtr<TFilterDevice> copy = RoundTrip(*notes);
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<TNotePadDevice&>(*copy).mParagraphs.Count(), 0);
  }
  // The empty string must remain a paragraph of its own, and & and < need escaping in the XML and
  // must come back unchanged.
  const char16_t* texts[] = {u"first line", u"", u"third & <last>"};
  for (const char16_t* text : texts) {
    notes->mParagraphs.Append(TString(text));
  }
  const std::string path = WrittenXml(*notes, "notepad.xml");
  EXPECT_EQ(XmlValue(path, "count(/*/Paragraphs/*)"), "3") << SavedXml(*notes);
  const TPtr<TFilterDevice> copy = RoundTrip(*notes);
  ASSERT_TRUE(copy);
  auto& reloaded = static_cast<TNotePadDevice&>(*copy);
  ASSERT_EQ(reloaded.mParagraphs.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(reloaded.mParagraphs.At(i)->Value(), TString(texts[i])) << i;
  }

  // After each removal the first paragraph is still there until the list is empty.
  const TPtr<TParagraphWatcher> watcher(new TParagraphWatcher(*notes));
  notes->mParagraphs.GetListChangedObservable().AddNotifier(watcher.Get(), &TParagraphWatcher::OnChanged);
  TModelBangRecorder edits(notes->UserEditObservable());
  notes->ResetPropertiesToDefaults();
  EXPECT_EQ(notes->mParagraphs.Count(), 0);
  PumpUntilIdle();
  notes->mParagraphs.GetListChangedObservable().RemoveNotifier(watcher.Get(), &TParagraphWatcher::OnChanged);
  EXPECT_EQ(watcher->mFronts, (std::vector<std::string>{"first line", "first line", ""}));
  EXPECT_FALSE(edits.TakeCodes().empty());
}

TEST_F(UtilityDeviceTest, UndoingANotepadResetBringsTheParagraphsBackInOrder) {
  const TPtr<TNotePadDevice> notes = CreateAs<TNotePadDevice>("NotePadDevice");
  // The undo steps below are opened on the song, so the device is first made part of one of its
  // tracks.
  Song().Tracks().At(0)->FilterDevices().InsertDevice(notes.Get(), 1, false);
  PumpUntilIdle();
  {
    // The three appends share one scope and so form one step, closed at the end of the scope. The
    // reset gets a step of its own, so a single Undo restores all three paragraphs without also
    // taking back the appends.
    const TManeuverScope step(&Song());
    for (const char16_t* text : {u"one", u"two", u"three"}) {
      notes->mParagraphs.Append(TString(text));
    }
  }
  {
    const TManeuverScope step(&Song());
    notes->ResetPropertiesToDefaults();
  }
  EXPECT_EQ(notes->mParagraphs.Count(), 0);
  Song().Undo();
  ASSERT_EQ(notes->mParagraphs.Count(), 3);
  EXPECT_EQ(notes->mParagraphs.At(0)->Value(), TString(u"one"));
  EXPECT_EQ(notes->mParagraphs.At(1)->Value(), TString(u"two"));
  EXPECT_EQ(notes->mParagraphs.At(2)->Value(), TString(u"three"));
  Song().Redo();
  EXPECT_EQ(notes->mParagraphs.Count(), 0);
  PumpUntilIdle();
}

TEST_F(UtilityDeviceTest, NotepadPassesTheSignalBitForBit) {
  TKitChainSetup setup;
  setup.mTypeName = "NotePadDevice";
  setup.mConfigure = [](TFilterDevice& device) {
    static_cast<TNotePadDevice&>(device).mParagraphs.Append(TString(u"a note"));
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "NotePad");
  ASSERT_FALSE(rendered.empty());
  for (int track = 0; track < kKitTracks; ++track) {
    for (int frame = 0; frame < setup.mBlocks * setup.mFrames; frame += 31) {
      // The expected value depends on the block the frame falls in: where the fixture is silent
      // the output has to be 0, elsewhere exactly the input sample, with no tolerance.
      const float expected = KitFixtureBlockIsSilent(frame / setup.mFrames) ? 0.0f : KitFixtureSample(track, 1, frame);
      ASSERT_EQ(RenderedSample(rendered, setup, track, 1, frame), expected) << track << " " << frame;
    }
  }
}

// ---- PDC Test Delay

TEST_F(UtilityDeviceTest, PdcTestDelayDelaysAndReportsTheRoundedMilliseconds) {
  // mSamples is the delay, limited to 0 to 1000 ms, times the rate and rounded. 200 * 44.1 gives
  // 8820, and 0.01 * 44.1 = 0.441 gives 0. 5000 ms counts as 1000 and yields 48000 samples at 48
  // kHz; -20 ms counts as 0.
  struct TDelayCase {
    const char* mName;
    int mRate;
    float mMs;
    bool mReport;
    int mSamples;
  };
  const TDelayCase cases[] = {
      {"200 ms at 44.1 kHz", 44100, 200.0f, true, 8820},
      {"not reported", 44100, 200.0f, false, 8820},
      {"below one sample", 44100, 0.01f, true, 0},
      {"1000 ms at 48 kHz", 48000, 1000.0f, true, 48000},
      {"beyond the range from automation", 48000, 5000.0f, true, 48000},
      {"below the range from automation", 48000, -20.0f, true, 0},
  };
  for (const TDelayCase& c : cases) {
    SCOPED_TRACE(c.mName);
    const TPtr<TPdcTestDelayDevice> pdc = CreateAs<TPdcTestDelayDevice>("PdcTestDelayDevice");
    const TPtr<TPdcTestDelayDspDevice> dsp = CreateDspAs<TPdcTestDelayDspDevice>(*pdc);
    dsp->ChangeSampleRate(c.mRate);
    // The recorder has to be in place before the values change, or their announcements would be
    // missed.
    TModelBangRecorder latency(dsp->LatencyChangedObservable());
    SetAudioValue(pdc->DelayInMs(), c.mMs);
    SetAudioValue(pdc->ReportLatency(), c.mReport ? 1.0f : 0.0f);
    EXPECT_EQ(dsp->DelaySamples(), c.mSamples);
    EXPECT_EQ(dsp->LatencyInSamples(), c.mReport ? c.mSamples : 0);
    PumpUntilIdle();
    // A change from the default 200 ms or of the report is announced.
    EXPECT_EQ(!latency.TakeCodes().empty(), c.mMs != 200.0f || !c.mReport);
    // The 64 extra frames let the impulse come out within the run even at the longest delay, at
    // frame 48000 of 48064.
    const int frames = c.mSamples + 64;
    // Reset ends the crossfade that the change of delay started.
    dsp->Reset();
    EXPECT_EQ(ImpulseDelay(*dsp, false, frames), c.mSamples);
    // Bypassed, the delay and the report stay.
    dsp->Reset();
    EXPECT_EQ(ImpulseDelay(*dsp, true, frames), c.mSamples);
    EXPECT_TRUE(dsp->RunsWhileBypassed());
    // The tail follows the delay and not the report: in the case without a report the latency is 0
    // while the tail is still 8820 samples.
    EXPECT_EQ(dsp->TailLength(), c.mSamples);
  }
}

TEST_F(UtilityDeviceTest, PdcTestDelayFollowsTheRateAndMovesWithoutAllocating) {
  const TPtr<TPdcTestDelayDevice> pdc = CreateAs<TPdcTestDelayDevice>("PdcTestDelayDevice");
  const TPtr<TPdcTestDelayDspDevice> dsp = CreateDspAs<TPdcTestDelayDspDevice>(*pdc);
  EXPECT_EQ(dsp->SleepMode(), TDspDevice::kSleepAfterTail);
  dsp->ChangeSampleRate(44100);
  // No value has been set, so the default of 200 ms applies: 8820 samples here and 200 * 96 =
  // 19200 after the next rate change.
  EXPECT_EQ(dsp->LatencyInSamples(), 8820);
  dsp->ChangeSampleRate(96000);
  EXPECT_EQ(dsp->LatencyInSamples(), 19200);
  dsp->Reset();
  EXPECT_EQ(ImpulseDelay(*dsp, false, 19300), 19200);

  TKitStereo block(64, 1.0f, -1.0f);
  // Jumps between extremes, one of them beyond the range, and runs a normal and a bypassed block
  // after each change. Index 1 is the delay, index 2 the report. The last delay has to stay 200
  // ms, since the 19200 samples checked afterwards depend on it.
  const auto sweep = [&](float report) {
    for (const float ms : {0.0f, 1000.0f, 0.5f, 333.3f, 2000.0f, 200.0f}) {
      dsp->ApplyParameterValue(1, ms);
      dsp->Process(block.mLeft.data(), block.mRight.data(), block.Frames());
      dsp->ProcessBypassed(block.mLeft.data(), block.mRight.data(), block.Frames());
    }
    dsp->ApplyParameterValue(2, report);
  };
  {
    // The first run warms the queues that carry the values back to the GUI.
    const TScopedThreadRole audio(kThreadRoleAudio);
    sweep(1.0f);
  }
  // The report goes from 1 to 0 within the counted run, so the change of latency must not allocate
  // either.
  EXPECT_EQ(AudioRoleAllocations([&] { sweep(0.0f); }), 0);
  EXPECT_EQ(dsp->LatencyInSamples(), 0);
  EXPECT_EQ(dsp->DelaySamples(), 19200);
  EXPECT_EQ(ProcessingAllocations(*dsp, 256), 0);
}

TEST_F(UtilityDeviceTest, PdcTestDelaySavesItsParametersAndChainsRenderAlike) {
  const TPtr<TPdcTestDelayDevice> pdc = CreateAs<TPdcTestDelayDevice>("PdcTestDelayDevice");
  EXPECT_EQ(Utf8(pdc->DeviceName()), "PDC Test Delay");
  pdc->DelayInMs().mValue = 12.5f;
  PumpUntilIdle();
  const std::string path = WrittenXml(*pdc, "pdc.xml");
  EXPECT_EQ(XmlValue(path, "name(/*)"), "PdcTestDelayDevice");
  EXPECT_EQ(XmlValue(path, "string(/*/DelayInMs/Value)"), "12.5") << SavedXml(*pdc);
  // The report was not touched, so this is its default, on.
  EXPECT_EQ(XmlValue(path, "string(/*/ReportLatency/Value)"), "1") << SavedXml(*pdc);
  const TPtr<TFilterDevice> copy = RoundTrip(*pdc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(SavedXml(*copy), SavedXml(*pdc));

  TKitChainSetup setup;
  setup.mTypeName = "PdcTestDelayDevice";
  setup.mConfigure = [](TFilterDevice& device) { static_cast<TPdcTestDelayDevice&>(device).DelayInMs().mValue = 1.0f; };
  // The reported latency changes while the chain runs: 1 ms, then 3 ms, then none, although the
  // signal is still delayed by 3 ms. The rendered output has to be the same for each slave count
  // throughout.
  setup.mEdits = {
      {4, [](TFilterDevice& device) { static_cast<TPdcTestDelayDevice&>(device).DelayInMs().mValue = 3.0f; }},
      {9, [](TFilterDevice& device) { static_cast<TPdcTestDelayDevice&>(device).ReportLatency().mValue = 0.0f; }},
  };
  const std::vector<float> rendered = ExpectChainRunsAlike(setup, "PdcTestDelay");
  ASSERT_FALSE(rendered.empty());
}

}  // namespace
