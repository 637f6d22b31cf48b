// The "*Instr. Automation": its document (slots, members, presets, old chunks, the link to an
// instrument's plug-in, parameter names, learning) and its audio side (sends to the plug-in at
// their delay, the tick's read-back without echo, bypass).

#include "devices/meta/InstrumentAutomationDspDevice.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/AudioPluginEditor.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/devices/meta/InstrumentAutomationDevice.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleFilterDeviceChain.h"
#include "model/tracks/SequencerTrack.h"
#include "tests/devices/InstrumentAutomationTestSupport.h"
#include "tests/devices/NativeDeviceTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Checks an automation device whose slots each carry a parameter number and a value and drive the
// plug-in of a linked instrument. The document tests build a song with three instruments, give
// instrument 1 a test plug-in where needed, and look at links, names, learning, saved members and
// old chunks. The audio tests install the device beside a plug-in device, change slot values under
// the Audio role and count what reaches the plug-in. Changes to links or plug-ins are followed by
// a pump before their effect is checked.
std::string AutomationUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

// ---- the document

class InstrumentAutomationDeviceTest : public NativeDeviceKitTest {
protected:
  // Instrument 0 is named but never gets a plug-in, instrument 1 is the one AssignPlugin uses, and
  // index 3 lies just past the end. The tests rely on these three roles.
  void SetUp() override {
    NativeDeviceKitTest::SetUp();
    Song().SetNumberOfInstruments(3);
    Song().GetInstrument(0)->mName.SetValue(TString(u"Piano"));
    Song().GetInstrument(1)->mName.SetValue(TString(u"VST: Synth"));
    PumpUntilIdle();
  }
  // The order matters: the plug-in device goes first, then the base class tears down, and the
  // plug-in itself is released last, so it outlives everything that was handed a plain pointer to
  // it.
  void TearDown() override {
    mpPluginDevice = nullptr;
    PumpUntilIdle();
    NativeDeviceKitTest::TearDown();
    mpPlugin = nullptr;
  }
  static TPtr<TInstrumentAutomationDevice> NewAutomation() {
    return CreateAs<TInstrumentAutomationDevice>("InstrumentAutomationDevice");
  }
  // Instrument 1 plays a loaded plug-in.
  void AssignPlugin() {
    mpPlugin = TPtr<TAutomationTestPlugin>(new TAutomationTestPlugin());
    mpPlugin->OpenForPlaying();
    mpPluginDevice = TPtr<TAudioPluginDevice>(new TAudioPluginDevice());
    mpPluginDevice->SetPluginInstance(mpPlugin.Get());
    // Gives the device its parameter list from the plug-in: one entry of its own followed by one
    // for each plug-in parameter.
    mpPluginDevice->SyncParameters();
    Song().GetInstrument(1)->PluginGenerator().AssignPlugin(mpPluginDevice.Get());
    PumpUntilIdle();
  }
  // A new device at the end of a new track's chain.
  TInstrumentAutomationDevice& AddToTrack(int linked) {
    TSequencerTrack* track = InsertTrack(Song(), Song().GetSequencerTrackCount(), u"Track");
    const TPtr<TInstrumentAutomationDevice> device = NewAutomation();
    device->mLinkedInstrument.SetValue(linked);
    track->FilterDevices().Devices().InsertNode(device.Get(), track->FilterDevices().Devices().Count());
    PumpUntilIdle();
    return *device;
  }
  static std::string SlotName(const TInstrumentAutomationDevice& device, int slot) {
    return AutomationUtf8(device.ParameterValue(slot).DisplayName().Value());
  }

  // Both stay null in tests that never call AssignPlugin; TearDown works for these as well.
  TPtr<TAutomationTestPlugin> mpPlugin;
  TPtr<TAudioPluginDevice> mpPluginDevice;
};

TEST_F(InstrumentAutomationDeviceTest, ANewDeviceLinksTheSelectedInstrumentAndSlotIDrivesParameterI) {
  Song().mSelectedInstrumentIndex.SetValue(2);
  const TPtr<TInstrumentAutomationDevice> device = NewAutomation();
  ASSERT_TRUE(device);
  EXPECT_EQ(AutomationUtf8(device->DisplayName()), "*Instr. Automation");
  EXPECT_EQ(device->mLinkedInstrument.Value(), 2);
  // One parameter in front of the 35 slots, so slot 0 is found at index 1.
  ASSERT_EQ(device->ParameterCount(), 36);
  for (int slot = 0; slot < TInstrumentAutomationDevice::kSlotCount; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(device->mParameterNumbers[slot].Value(), slot);
    EXPECT_EQ(device->ParameterAt(1 + slot), &device->ParameterValue(slot));
    EXPECT_EQ(device->ParameterValue(slot).AppliedImmediately(), 1);
    EXPECT_EQ(device->ParameterValue(slot).ValueRange().Max(), 1.0f);
  }
  EXPECT_EQ(device->LearningSlot(), -1);
  EXPECT_EQ(device->ShortName(), TString(u"*AM>None")) << "in no chain";

  const std::string path = WrittenXml(*device, "automation.xml");
  // The saved order is all 35 numbers, then all 35 values, then the link, with the visible pages
  // last.
  EXPECT_EQ(XmlValue(path, "name(/*/IsActive/following-sibling::*[1])"), "ParameterNumber0");
  EXPECT_EQ(XmlValue(path, "name(/*/ParameterNumber34/following-sibling::*[1])"), "ParameterValue0");
  EXPECT_EQ(XmlValue(path, "name(/*/ParameterValue34/following-sibling::*[1])"), "LinkedInstrument");
  EXPECT_EQ(XmlValue(path, "name(/*/*[last()])"), "VisiblePages");

  // Reset keeps values and pages; pasting elsewhere drops the link.
  device->mParameterNumbers[3].SetValue(17);
  device->ParameterValue(3).mValue = 0.5f;
  device->mVisiblePages.SetValue(3);
  device->mLinkedInstrument.SetValue(2);
  // Every member is moved off its default first, so each check tells reset from kept: number 17
  // returns to 3 and link 2 to 0, while value 0.5 and pages 3 survive.
  device->ResetPropertiesToDefaults();
  EXPECT_EQ(device->mLinkedInstrument.Value(), 0);
  EXPECT_EQ(device->mParameterNumbers[3].Value(), 3);
  EXPECT_EQ(device->ParameterValue(3).mValue.Value(), 0.5f);
  EXPECT_EQ(device->mVisiblePages.Value(), 3);
  // The link becomes -1, no instrument at all, unlike the reset above, which chooses instrument 0.
  device->OnMovedToOtherChain();
  EXPECT_EQ(device->mLinkedInstrument.Value(), -1);

  // A preset keeps the numbers and pages, not the link or the values.
  device->mParameterNumbers[3].SetValue(17);
  // Stripping changes the device itself; the file written afterwards lacks the stripped elements
  // altogether instead of holding defaults for them.
  device->StripForPresetData(TFilterDevice::kStripForPresetFile);
  const std::string preset = WrittenXml(*device, "automationPreset.xml");
  EXPECT_EQ(XmlValue(preset, "count(/*/LinkedInstrument)"), "0");
  EXPECT_EQ(XmlValue(preset, "count(/*/ParameterValue3)"), "0");
  EXPECT_EQ(XmlValue(preset, "string(/*/ParameterNumber3)"), "17");
  EXPECT_EQ(XmlValue(preset, "count(/*/VisiblePages)"), "1");
}

TEST_F(InstrumentAutomationDeviceTest, TheLinkNamesTheInstrumentWhosePluginItDrives) {
  TInstrumentAutomationDevice& device = AddToTrack(1);
  // The instrument is followed even without a plug-in, but the short name shows it only once there
  // is a plug-in to drive.
  EXPECT_EQ(device.FollowedInstrument(), Song().GetInstrument(1));
  EXPECT_EQ(device.ShortName(), TString(u"*AM>None")) << "no plug-in yet";
  AssignPlugin();
  EXPECT_EQ(device.LinkedPlugin(), mpPlugin.Get());
  EXPECT_EQ(device.ShortName(), TString(u"*AM>Synth")) << "the plug-in decoration cleaned away";
  // With an empty name the label falls back to the instrument's index in two digits.
  Song().GetInstrument(1)->mName.SetValue(TString(u""));
  EXPECT_EQ(device.ShortName(), TString(u"*AM>Instr. 01"));
  struct TCase {
    int mLinked;
    const char16_t* mShown;
  };
  // Covers no link, an index one past the three instruments, an instrument without a plug-in, and
  // the return to the working link, which shows that the bad values left nothing behind.
  const TCase cases[] = {{-1, u"*AM>None"}, {3, u"*AM>None"}, {0, u"*AM>None"}, {1, u"*AM>Instr. 01"}};
  for (const TCase& c : cases) {
    device.mLinkedInstrument.SetValue(c.mLinked);
    EXPECT_EQ(device.ShortName(), TString(c.mShown)) << c.mLinked;
  }

  // In an instrument's sample effect chain the device drives that instrument, whatever the link.
  TSampleFilterDeviceChain* chain = Song().GetInstrument(1)->SampleGenerator().InsertDeviceChain(0);
  ASSERT_NE(chain, nullptr);
  const TPtr<TInstrumentAutomationDevice> inChain = NewAutomation();
  // Instrument 0 has no plug-in, so finding the test plug-in below can only come from the chain's
  // owner.
  inChain->mLinkedInstrument.SetValue(0);
  chain->Devices().InsertNode(inChain.Get(), 0);
  PumpUntilIdle();
  EXPECT_EQ(inChain->LinkedInstrument(), Song().GetInstrument(1));
  EXPECT_EQ(inChain->LinkedPlugin(), mpPlugin.Get());
}

TEST_F(InstrumentAutomationDeviceTest, ParameterNamesComeFromThePluginDevice) {
  TInstrumentAutomationDevice& device = AddToTrack(1);
  device.UpdateParameterNames();
  for (int slot = 0; slot < TInstrumentAutomationDevice::kSlotCount; ++slot) {
    EXPECT_EQ(SlotName(device, slot), "No Parameter") << "no plug-in loaded";
  }
  AssignPlugin();
  ASSERT_EQ(mpPluginDevice->ParameterCount(), 1 + TAutomationTestPlugin::kParameters);
  // Slot 2 shows that the name follows the number and not the slot. Slots 3 and 4 take the nearest
  // numbers outside the valid range, -1 and the parameter count.
  device.mParameterNumbers[2].SetValue(12);
  device.mParameterNumbers[3].SetValue(-1);
  device.mParameterNumbers[4].SetValue(TAutomationTestPlugin::kParameters);
  device.UpdateParameterNames();
  // Plug-in parameter 0 sits at index 1 of the plug-in device, behind the device's own first
  // parameter.
  EXPECT_EQ(SlotName(device, 0), AutomationUtf8(mpPluginDevice->ParameterAt(1)->DisplayName().Value()));
  EXPECT_EQ(SlotName(device, 2), "Knob 12");
  EXPECT_EQ(SlotName(device, 3), "No Parameter");
  EXPECT_EQ(SlotName(device, 4), "No Parameter");
  EXPECT_EQ(SlotName(device, 19), "Knob 19");
  // Slot 20 still has its default number 20, one past the last parameter, 19.
  EXPECT_EQ(SlotName(device, 20), "No Parameter");
}

TEST_F(InstrumentAutomationDeviceTest, LearningTakesTheBeginGestureUntilTheEditorClosesOrThePluginChanges) {
  TInstrumentAutomationDevice& device = AddToTrack(1);
  AssignPlugin();
  mpPlugin->mEditor.SetOpen(true);
  device.SetLearningSlot(4);
  // The start of a gesture alone assigns the number; no value has to change.
  mpPlugin->BeginParameterGesture(12);
  EXPECT_EQ(device.mParameterNumbers[4].Value(), 12);
  EXPECT_EQ(device.LearningSlot(), 4) << "learning stays on";
  mpPlugin->EndParameterGesture(12);
  mpPlugin->EndParameterGesture(7);
  EXPECT_EQ(device.mParameterNumbers[4].Value(), 12) << "end gestures change nothing";
  mpPlugin->BeginParameterGesture(9);
  EXPECT_EQ(device.mParameterNumbers[4].Value(), 9);
  mpPlugin->mEditor.SetOpen(false);
  EXPECT_EQ(device.LearningSlot(), -1) << "closing the editor ends learning";
  // With learning over, the gesture is ignored and slot 4 keeps the 9 it learned last.
  mpPlugin->BeginParameterGesture(3);
  EXPECT_EQ(device.mParameterNumbers[4].Value(), 9);

  // Another plug-in resolved ends learning too.
  device.SetLearningSlot(6);
  const TPtr<TAutomationTestPlugin> other(new TAutomationTestPlugin());
  other->OpenForPlaying();
  const TPtr<TAudioPluginDevice> otherDevice(new TAudioPluginDevice());
  otherDevice->SetPluginInstance(other.Get());
  Song().GetInstrument(1)->PluginGenerator().AssignPlugin(otherDevice.Get());
  PumpUntilIdle();
  EXPECT_EQ(device.LinkedPlugin(), other.Get());
  EXPECT_EQ(device.LearningSlot(), -1);
  mpPlugin->BeginParameterGesture(1);
  EXPECT_EQ(device.mParameterNumbers[6].Value(), 6) << "the old plug-in is no longer heard";
  // The second plug-in and its device are local to this test, so the instrument gives them up
  // before they go out of scope.
  Song().GetInstrument(1)->PluginGenerator().ReleasePlugin();
  PumpUntilIdle();
}

TEST_F(InstrumentAutomationDeviceTest, OldChunksInBothByteOrders) {
  for (const TChunkOrder order : kChunkOrders) {
    SCOPED_TRACE(ChunkOrderName(order));
    // With its tag and a switched-off device.
    {
      const TPtr<TInstrumentAutomationDevice> device = NewAutomation();
      // A value beyond the 14 stored slots, set beforehand to show that reading the chunk leaves
      // it alone.
      device->ParameterValue(20).AudioValue().SetValue(0.25f);
      TChunkLayout layout = {TChunkField::Name("VstiAutomationDevice_00"), TChunkField::Byte(0), TChunkField::Int32(2)};
      for (int slot = 0; slot < 14; ++slot) {
        layout.push_back(TChunkField::Int32(30 + slot));
        // Chunk values run from 0 to 127 and are divided by 127: 127 becomes 1.0 and 63.5 becomes
        // 0.5.
        layout.push_back(TChunkField::Float(slot == 0 ? 127.0f : (slot == 1 ? 63.5f : 0.0f)));
      }
      const TChunkReadResult result = ReadChunk(*device, layout, order);
      EXPECT_EQ(result.mError, "");
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_FALSE(device->IsActive());
      EXPECT_EQ(device->mLinkedInstrument.Value(), 2);
      EXPECT_FLOAT_EQ(device->ParameterValue(0).AudioValue().Value(), 1.0f);
      EXPECT_FLOAT_EQ(device->ParameterValue(1).AudioValue().Value(), 0.5f);
      EXPECT_EQ(device->mParameterNumbers[13].Value(), 43);
      EXPECT_EQ(device->mParameterNumbers[14].Value(), 14) << "slots 14 .. 34 stay";
      EXPECT_FLOAT_EQ(device->ParameterValue(20).AudioValue().Value(), 0.25f);
    }
    // Without the tag there is no active byte: the chunk starts with the link.
    {
      // A new device is active, and without the byte the chunk has nothing to change that.
      const TPtr<TInstrumentAutomationDevice> device = NewAutomation();
      TChunkLayout layout = {TChunkField::Int32(1)};
      for (int slot = 0; slot < 14; ++slot) {
        layout.push_back(TChunkField::Int32(slot + 10));
        // 12.7 / 127 = 0.1, the value expected in each slot that was read.
        layout.push_back(TChunkField::Float(12.7f));
      }
      const TChunkReadResult result = ReadChunk(*device, layout, order);
      EXPECT_EQ(result.mError, "");
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_TRUE(device->IsActive());
      EXPECT_EQ(device->mLinkedInstrument.Value(), 1);
      EXPECT_EQ(device->mParameterNumbers[0].Value(), 10);
      EXPECT_NEAR(device->ParameterValue(5).AudioValue().Value(), 0.1f, 1e-6f);
      // Cut inside slot 3's number: what came before stays.
      const TPtr<TInstrumentAutomationDevice> cut = NewAutomation();
      // The argument is the number of bytes removed from the end: ten whole slots of 8, the 4-byte
      // value of slot 3 and 2 bytes of its number. Of 116 bytes 30 remain: the link, slots 0 to 2
      // and half a number.
      const TChunkReadResult short_ = ReadChunk(*cut, layout, order, 4 + 8 * 10 + 2);
      EXPECT_EQ(short_.mError, "Unexpected end of file!");
      EXPECT_EQ(cut->mLinkedInstrument.Value(), 1);
      EXPECT_EQ(cut->mParameterNumbers[1].Value(), 11);
      EXPECT_NEAR(cut->ParameterValue(1).AudioValue().Value(), 0.1f, 1e-6f);
      EXPECT_EQ(cut->mParameterNumbers[2].Value(), 12);
      EXPECT_NEAR(cut->ParameterValue(2).AudioValue().Value(), 0.1f, 1e-6f);
      EXPECT_EQ(cut->mParameterNumbers[3].Value(), 3) << "its number was cut";
      EXPECT_EQ(cut->ParameterValue(3).AudioValue().Value(), 0.0f);
    }
    // The extras chunk: 29 header bytes, pages, link and 14 numbers.
    {
      const TPtr<TInstrumentAutomationDevice> device = NewAutomation();
      TChunkLayout layout;
      for (int index = 0; index < 29; ++index) {
        // The header's content plays no part in the result; the filler shows that the bytes are
        // skipped.
        layout.push_back(TChunkField::Byte(0xEE));
      }
      layout.push_back(TChunkField::Int32(2));
      layout.push_back(TChunkField::Int32(5));
      for (int slot = 0; slot < 14; ++slot) {
        // This chunk holds numbers without values. Counting down from 100 gives slot 13 the number
        // 87, which cannot be mistaken for a default.
        layout.push_back(TChunkField::Int32(100 - slot));
      }
      const TChunkReadResult result = ReadChunk(*device, layout, order, 0, kExtrasChunk);
      EXPECT_EQ(result.mError, "");
      EXPECT_EQ(result.mPosition, result.mSize);
      EXPECT_EQ(device->mVisiblePages.Value(), 2);
      EXPECT_EQ(device->mLinkedInstrument.Value(), 5);
      EXPECT_EQ(device->mParameterNumbers[13].Value(), 87);
      EXPECT_EQ(device->mParameterNumbers[14].Value(), 14);
      const TPtr<TInstrumentAutomationDevice> cut = NewAutomation();
      // Removing all 14 numbers and 2 more bytes leaves 35 of 93: the header, the pages and half
      // of the link. The pages are therefore applied, and number 0 keeps its default.
      EXPECT_EQ(ReadChunk(*cut, layout, order, 14 * 4 + 2, kExtrasChunk).mError, "Unexpected end of file!");
      EXPECT_EQ(cut->mVisiblePages.Value(), 2);
      EXPECT_EQ(cut->mParameterNumbers[0].Value(), 0);
    }
  }
}

// ---- the audio side

using InstrumentAutomationSendTest = InstrumentAutomationAudioTest;

TEST_F(InstrumentAutomationSendTest, SlotsDriveTheirParametersAndReadBackValuesDoNotTravelBack) {
  TInstrumentAutomationDspDevice& device = Install(1);
  EXPECT_EQ(device.FindTargetPluginDevice(), mpTarget.Get());
  // Without a delay the change reaches the plug-in within the call, so the counter can be checked
  // right away.
  SetOnAudio(3, 0.25f);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 1);
  EXPECT_FLOAT_EQ(mpTestPlugin->mValues[3].load(), 0.25f);
  EXPECT_FLOAT_EQ(mpTestPlugin->CachedParameterValue(3), 0.25f);

  // The plug-in moves its own parameters: the tick follows without sending them back.
  Run([&] {
    mpTestPlugin->HandlePluginParameterChange(5, 0.75f);
    // Slot 3 last sent 0.25 itself; the plug-in's later 0.5 must still win at the tick.
    mpTestPlugin->HandlePluginParameterChange(3, 0.5f);
    device.OnTick();
  });
  EXPECT_FLOAT_EQ(SlotValue(5), 0.75f);
  EXPECT_FLOAT_EQ(SlotValue(3), 0.5f);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 1) << "no echo";

  // A changed number drives its new parameter; numbers outside the plug-in drive nothing.
  mpAutomation->mParameterNumbers[3].SetValue(7);
  mpAutomation->mParameterNumbers[4].SetValue(-1);
  mpAutomation->mParameterNumbers[6].SetValue(TAutomationTestPlugin::kParameters);
  PumpUntilIdle();
  // This is the second set in total. The two changes that follow go to slots with the numbers -1
  // and 20, so the counter stays at 2.
  SetOnAudio(3, 0.125f);
  EXPECT_FLOAT_EQ(mpTestPlugin->mValues[7].load(), 0.125f);
  SetOnAudio(4, 0.9f);
  SetOnAudio(6, 0.9f);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 2);

  // Without an instrument (an index past the instruments, -1) nothing is sent or read back.
  for (const int linked : {-1, 4}) {
    mpAutomation->mLinkedInstrument.SetValue(linked);
    PumpUntilIdle();
    EXPECT_EQ(device.FindTargetPluginDevice(), nullptr);
    // Gives 0.2 for -1 and 0.7 for 4. Both differ from the slot's previous value, so a missing
    // send cannot be explained by an unchanged value.
    SetOnAudio(3, 0.3f + 0.1f * linked);
    Run([&] {
      mpTestPlugin->HandlePluginParameterChange(5, 0.1f);
      device.OnTick();
    });
    EXPECT_EQ(mpTestPlugin->mSets.load(), 2);
    // The plug-in now reports 0.1 for parameter 5, but the slot keeps the 0.75 it read while the
    // link was valid.
    EXPECT_FLOAT_EQ(SlotValue(5), 0.75f);
  }
  // An instrument without a plug-in gives no target either.
  mpAutomation->mLinkedInstrument.SetValue(0);
  PumpUntilIdle();
  EXPECT_EQ(device.FindTargetPluginDevice(), nullptr);
}

TEST_F(InstrumentAutomationSendTest, ADelayedChangeWaitsForItsFrameAndTheReadBackLeavesItsSlotAlone) {
  TInstrumentAutomationDspDevice& device = Install(1);
  // With this line length a delay of 64, a quarter of a line's 256 steps, comes to 1500 frames.
  mpEngine->TickTimeCounter().mSamplesPerLine = 6000.0;
  // The plug-in device's own blocks run its scheduled commands.
  std::vector<float> left(kRoutingTestFrames), right(kRoutingTestFrames);
  // Splits any length into blocks that fit the two buffers, so a test can stop at an exact frame.
  const auto process = [&](int frames) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    while (frames > 0) {
      const int block = std::min(frames, kRoutingTestFrames);
      mpTarget->ProcessBlock(true, left.data(), right.data(), block);
      frames -= block;
    }
  };
  // A quarter line: 1500 frames, down to the 16-frame grid at 1488.
  SetOnAudio(2, 0.9f, 64);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 0);
  EXPECT_EQ(device.PendingChanges(2), 1);
  // A sleeping plug-in device would not run its queued commands, so the queued change has to wake
  // it.
  EXPECT_TRUE(mpTarget->IsWoken() || mpTarget->IsAwake());
  // The plug-in still holds the old value at this point; reading it back would overwrite 0.9
  // before it was ever sent.
  Run([&] { device.OnTick(); });
  EXPECT_FLOAT_EQ(SlotValue(2), 0.9f) << "the pending slot is not read back";
  EXPECT_FLOAT_EQ(SlotValue(1), 0.0f);
  // This covers frames 0 to 1486. The two frames after it reach 1488, where the command is due.
  process(1487);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 0);
  process(2);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 1);
  EXPECT_FLOAT_EQ(mpTestPlugin->mValues[2].load(), 0.9f);
  EXPECT_EQ(device.PendingChanges(2), 0);
  Run([&] {
    mpTestPlugin->HandlePluginParameterChange(2, 0.4f);
    device.OnTick();
  });
  EXPECT_FLOAT_EQ(SlotValue(2), 0.4f) << "afterwards the slot follows the plug-in";

  // A change dropped unrun (the plug-in device flushed) gives its slot back to the read-back.
  SetOnAudio(2, 0.6f, 64);
  EXPECT_EQ(device.PendingChanges(2), 1);
  // Flushing discards the command without running it, yet the pending count must still drop to 0,
  // or the slot would stay shut out of the read-back for good.
  Run([&] { mpTarget->Flush(); });
  EXPECT_EQ(device.PendingChanges(2), 0);
  Run([&] { device.OnTick(); });
  // The 0.6 never arrived, so the tick restores the plug-in's 0.4 and the set counter does not
  // move.
  EXPECT_FLOAT_EQ(SlotValue(2), 0.4f);
  EXPECT_EQ(mpTestPlugin->mSets.load(), 1);
}

TEST_F(InstrumentAutomationSendTest, BypassStopsEverySendAndTheResend) {
  TInstrumentAutomationDspDevice& device = Install(1);
  Run([&] { device.ResendAllOutputs(); });
  // Only slots 0 to 19 name one of the 20 parameters; the remaining 15 send nothing.
  EXPECT_EQ(mpTestPlugin->mSets.load(), TAutomationTestPlugin::kParameters) << "the slots that name a parameter";
  Run([&] { mpAutomation->SetActiveAudioValue(false); });
  PumpUntilIdle();
  const int before = mpTestPlugin->mSets.load();
  // The value is kept in the slot although nothing is sent; switching on again delivers this 0.5.
  SetOnAudio(1, 0.5f);
  Run([&] { device.ResendAllOutputs(); });
  EXPECT_EQ(mpTestPlugin->mSets.load(), before);
  Run([&] { mpAutomation->SetActiveAudioValue(true); });
  PumpUntilIdle();
  // No explicit resend is called here: becoming active sends all valid slots by itself.
  EXPECT_EQ(mpTestPlugin->mSets.load(), before + TAutomationTestPlugin::kParameters) << "switching on resends";
  EXPECT_FLOAT_EQ(mpTestPlugin->mValues[1].load(), 0.5f);
}

TEST_F(InstrumentAutomationSendTest, SendsAndReadBackAllocateNothingOutsideTheCommandPool) {
  TInstrumentAutomationDspDevice& device = Install(1);
  mpEngine->TickTimeCounter().mSamplesPerLine = 6000.0;
  // One tick runs before the count is taken, so the measurement starts with a device that has
  // already ticked.
  Run([&] { device.OnTick(); });
  const TScopedThreadRole audio(kThreadRoleAudio);
  // The counter belongs to the calling thread, so work done by other threads does not disturb the
  // difference.
  const int64_t before = AllocationTrap::ThreadAllocationCount();
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    // The delay makes each change queue a command instead of setting the parameter at once, which
    // is the path being measured.
    mpChain->SetPendingLineDelay(64);
    for (int step = 0; step < 40; ++step) {
      // 40 steps over 20 slots change each slot twice, with rising values so that no step repeats
      // the one before. Slot 0 gets steps 0 and 20, hence the 2 pending changes below.
      mpAutomation->ParameterValue(step % TAutomationTestPlugin::kParameters)
          .AudioValue()
          .SetValue(static_cast<float>(step + 1) / 41.0f);
    }
    mpChain->SetPendingLineDelay(0);
    device.OnTick();
  }
  EXPECT_EQ(AllocationTrap::ThreadAllocationCount() - before, 0);
  EXPECT_EQ(device.PendingChanges(0), 2);
  // Drops the 40 commands still queued, as no block is processed here that would run them.
  mpTarget->Flush();
}

}  // namespace
