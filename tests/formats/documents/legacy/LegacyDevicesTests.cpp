/*
 * Exercises the reader of old device chains by writing stored bytes in memory or to disk, reading
 * them into live chains, and comparing devices, parameters, mappings, error texts and file
 * positions. Bytes come from the writer helpers, and a test must hand the reader the same layout
 * number it wrote with, because byte counts and mapping chunks depend on it. The fixture files the
 * device kinds before a test reads by name, and holds the song whose selected track the chain file
 * loader fills. Several tests end their bytes with a trailer or a further device, so that a
 * misjudged record length shows up as a wrong position or value.
 */
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/legacy/LegacyDevices.h"
#include "formats/documents/legacy/LegacyDspChainFile.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "model/devices/MetaDeviceLink.h"
#include "model/devices/MidiMapping.h"
#include "model/devices/meta/LfoDevice.h"
#include "model/tracks/SequencerTrack.h"
#include "model/tracks/TrackFilterDeviceChain.h"
#include "model/tracks/TrackMixerDevice.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

class LegacyDevicesTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    // Without the filed kinds the stored names could not be turned into devices. The call returns
    // early once they are filed, so repeating it for each test files nothing twice.
    RegisterLegacyDeviceTestKinds();
    mSong = NewSong();
  }
  void TearDown() override {
    // The song is let go before the base fixture tears down, the reverse of the order in SetUp.
    mSong = nullptr;
    DocumentFilesTest::TearDown();
  }

  // A plain chain headed by a track mixer, as the chain file reader makes one.
  static TPtr<TKorvaneDeviceChain> MixerChain() {
    const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
    // The stored chains start with a mixer record, which is read into this device at index 0. The
    // temporary pointer ends with the statement; from then on the chain keeps the mixer alive.
    chain->InsertDevice(TPtr<TTrackMixerDevice>(new TTrackMixerDevice()).Get(), 0, false);
    return chain;
  }
  // The layout is 0 to 3 and must match the one given to LegacyChainBytes: from 2 on a byte count
  // stands before each record, and a reader expecting the other form would lose its place.
  static void ReadChain(TFilterDeviceContainer& chain, const TLegacyWriter& bytes, int layout) {
    TLegacyMemoryFile file(bytes.Data());
    ReadLegacyDeviceChain(chain, file.File(), static_cast<ELegacyChainLayout>(layout));
  }
  // The name is the one the error reports, for a device that could not be made as well as for one
  // that read less than its block.
  static std::string EffectError(const char* name) {
    return std::string("There was an error while trying to load the effect: '") + name + "'!";
  }
  // Binary mode keeps the bytes from being translated as text. The stream is a temporary, so the
  // file is flushed and closed by the end of the statement and a loader can open it at once.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(UserPath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }

  TPtr<TKorvaneSong> mSong;
};

TEST_F(LegacyDevicesTest, DeviceAndParameterNamesMapExactlyAndOthersPass) {
  // The renames are applied once, not chained: "Compressor/Limiter" becomes "Compressor" and stays
  // there, although a stored "Compressor" becomes "Shaper". The last two rows show that case
  // matters and that unlisted names pass through.
  const std::pair<const char*, const char*> devices[] = {
      {"Compressor", "Shaper"},         {"Compressor/Limiter", "Compressor"},
      {"Distorsion", "Distortion"},     {"StereoExpander", "Stereo Expander"},
      {"Filter2", "Filter 2"},          {"*SendDevice", "#Send"},
      {"*LfoDevice", "*LFO"},           {"*VstiAutomateDevice", "*Instr. Automation"},
      {"*MidiCCDevice", "*Instr. MIDI-CC"}, {"compressor", "compressor"},
      {"Filter", "Filter"}};
  for (const auto& [stored, current] : devices) {
    EXPECT_EQ(Utf8(RenameLegacyDevice(TString(stored))), current) << stored;
  }
  // A row holds the device's current name, the stored parameter name and the current parameter
  // name. The device must therefore be renamed before its parameters: "Post Gain" becomes "Makeup"
  // on today's "Compressor" but stays as it is on "Shaper", the old "Compressor".
  const char* const parameters[][3] = {
      {"Reverb", "Send", "Wet Mix"},          {"reVoduri", "Send", "Wet Mix"},
      {"Distortion", "Dry Out", "Dry Mix"},   {"Distortion", "Wet Out", "Wet Mix"},
      {"LofiMat", "Dry Out", "Dry Mix"},      {"LofiMat", "Wet Out", "Wet Mix"},
      {"Stereo Expander", "Amount", "Expand"}, {"#Send", "Amount", "Amount"},
      {"#Send", "DestSend", "Receiver"},      {"Compressor", "Post Gain", "Makeup"},
      {"*LFO", "DestEffect", "Dest. Effect"}, {"*LFO", "Parameter", "Dest. Parameter"},
      {"Shaper", "Post Gain", "Post Gain"},   {"Reverb", "send", "send"}};
  for (const auto& row : parameters) {
    EXPECT_EQ(Utf8(RenameLegacyParameter(TString(row[0]), TString(row[1]))), row[2]) << row[0] << " " << row[1];
  }
}

TEST_F(LegacyDevicesTest, AChainOfOneDeviceFillsOnlyTheMixerAndNoDevicesLeaveIt) {
  for (const int count : {1, 0}) {
    SCOPED_TRACE(count);
    const TPtr<TKorvaneDeviceChain> chain = MixerChain();
    TFilterDevice* mixer = chain->GetDevice(0);
    // An effect already in the chain must be gone after the read, for one stored device and for
    // none.
    chain->InsertDevice(TPtr<TLegacyTestEffect>(new TLegacyTestEffect()).Get(), 1, false);
    std::vector<TLegacyStoredDevice> devices;
    if (count == 1) {
      // The record is bypassed, so a mixer that was really read ends up inactive; with no stored
      // devices it keeps its active state.
      devices.push_back({"Mixer", LegacyDeviceRecord(true, {})});
    }
    ReadChain(*chain, LegacyChainBytes(3, devices), 3);
    ASSERT_EQ(chain->DeviceCount(), 1);
    // The same object is expected: the stored mixer is read into the existing one instead of
    // replacing it.
    EXPECT_EQ(chain->GetDevice(0), mixer);
    EXPECT_EQ(mixer->IsActive(), count == 0);
  }
}

TEST_F(LegacyDevicesTest, RecordsFindTheirParametersRenamedReorderedOrLostAndTheChainStaysAligned) {
  const TPtr<TKorvaneDeviceChain> chain = MixerChain();
  // Drops messages left from earlier steps, so that the texts taken after the read belong to it
  // alone.
  TakeStatusMessages();
  ReadChain(*chain, LegacyChainBytes(3, LegacyLoaderChainDevices()), 3);
  // "Nothing" is skipped; the last device read 3 bytes short of its block.
  EXPECT_EQ(TakeErrorStatusTexts(), (std::vector<std::string>{EffectError("Nothing"), EffectError("Reverb")}));
  // Six devices are stored and "Nothing" leaves no slot, which makes five. The effect that read 4
  // of its 7 bytes is reported but kept.
  ASSERT_EQ(chain->DeviceCount(), 5);

  // This record also holds "Gone", a parameter the effect lacks. Its value and mapping must still
  // be consumed, or the devices after it would be read from the wrong place.
  auto* effect = dynamic_cast<TLegacyTestEffect*>(chain->GetDevice(1));
  ASSERT_NE(effect, nullptr);
  EXPECT_TRUE(effect->IsActive());
  // "Send" of a "Reverb" is its "Wet Mix"; "Gain" was stored at position 2 and is found by name.
  EXPECT_FLOAT_EQ(effect->WetMix().AudioValue().Value(), 0.25f);
  EXPECT_FLOAT_EQ(effect->Gain().AudioValue().Value(), 2.0f);
  // The stored mapping is mode 4, number 7, channel 2, range 0.25 to 0.75, inverted; mode 4 turns
  // into the signed bit 2 controller mode.
  const TMidiMapping* mapping = effect->WetMix().GetMidiMapping();
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(mapping->mControllerMode.Value(), TMidiMapping::kRelativeSignedBit2);
  EXPECT_EQ(mapping->mCCNumberOrNote.Value(), 7);
  EXPECT_EQ(mapping->mChannel.Value(), 2);
  EXPECT_FLOAT_EQ(mapping->mMin.Value(), 0.25f);
  EXPECT_FLOAT_EQ(mapping->mMax.Value(), 0.75f);
  EXPECT_TRUE(mapping->mInverse.Value());
  // The stepped parameter's record has no value, only the mapping.
  EXPECT_NE(effect->Step().GetMidiMapping(), nullptr);
  EXPECT_EQ(effect->Gain().GetMidiMapping(), nullptr);

  auto* lfo = dynamic_cast<TLfoDevice*>(chain->GetDevice(2));
  ASSERT_NE(lfo, nullptr);
  EXPECT_FALSE(lfo->IsActive());
  // Reading a plain chain leaves the link values as stored, here 1 and 3. The shift of the
  // parameter number is seen only when a whole chain file is loaded into a track.
  EXPECT_FLOAT_EQ(lfo->Link(0).Effect().AudioValue().Value(), 1.0f);
  EXPECT_FLOAT_EQ(lfo->Link(0).Parameter().AudioValue().Value(), 3.0f);

  // "vst: Synth" names the hosted effect "Synth"; its two plug-in parameters were made for it.
  auto* plugin = dynamic_cast<TAudioPluginDevice*>(chain->GetDevice(3));
  ASSERT_NE(plugin, nullptr);
  EXPECT_GE(plugin->ParameterCount(), 3);

  // Index 4 follows the plug-in directly because the unknown device took no place in the chain.
  auto* shortRead = dynamic_cast<TLegacyTestEffect*>(chain->GetDevice(4));
  ASSERT_NE(shortRead, nullptr);
  EXPECT_FLOAT_EQ(shortRead->Gain().AudioValue().Value(), 2.0f);
}

TEST_F(LegacyDevicesTest, TheLfoResetRecordIsConsumedAndANoMappingByteRemovesTheMapping) {
  TLfoDevice lfo;
  // This mapping has number 1 and the stored one has 9, so applying the stored mapping by mistake
  // would show.
  lfo.ResetParameter().AddMidiMapping(TMidiMapping::kControllers, 1, 1);
  TLegacyWriter record;
  record.ChunkName("DspDevice00").Bool(false).Int32(2);
  // "Reset": i32, f32 and a mapping whose 21 bytes are skipped.
  record.AnsiString("Reset").Int32(9).Float(9.0f).Bool(true);
  AppendLegacyMapping(record, {5, 9, 9, 0.0f, 1.0f, false});
  // Written without a mapping, so its record ends in a false byte, which must clear the mapping
  // that is added to the amplitude below.
  AppendLegacyParameter(record, LegacyValueParameter("Amplitude", 0.75f));
  // Four trailing bytes that the device must leave unread; the position check at the end counts
  // back over them.
  record.Int32(0x11223344);
  TLegacyMemoryFile file(record.Data());
  lfo.Amplitude().AddMidiMapping(TMidiMapping::kControllers, 3, 4);
  ReadLegacyDevice(lfo, file.File());
  EXPECT_FLOAT_EQ(lfo.Amplitude().AudioValue().Value(), 0.75f);
  EXPECT_EQ(lfo.Amplitude().GetMidiMapping(), nullptr);
  // Reset keeps its mapping as it was.
  ASSERT_NE(lfo.ResetParameter().GetMidiMapping(), nullptr);
  EXPECT_EQ(lfo.ResetParameter().GetMidiMapping()->mCCNumberOrNote.Value(), 1);
  // The LFO's extras chunk is its own business; the record ended where the trailer begins.
  EXPECT_EQ(file.File().Position(), static_cast<int64_t>(record.Size()) - 4);
}

TEST_F(LegacyDevicesTest, StoredMappingModesBecomeControllerModes) {
  // Stored modes are not the enum's own values: 0 and 1 both mean absolute, 2 to 5 are the
  // relative modes, and numbers outside that range, such as 6 and -1, fall back to absolute.
  const std::pair<int32_t, int> modes[] = {{0, TMidiMapping::kAbsolute7Bit},          {1, TMidiMapping::kAbsolute7Bit},
                                           {2, TMidiMapping::kRelativeSignedBit},     {3, TMidiMapping::kRelativeBinOffset},
                                           {4, TMidiMapping::kRelativeSignedBit2},    {5, TMidiMapping::kRelativeTwosComplement},
                                           {6, TMidiMapping::kAbsolute7Bit},          {-1, TMidiMapping::kAbsolute7Bit}};
  for (const auto& [stored, mode] : modes) {
    TLegacyTestEffect effect;
    // An existing mapping is overwritten.
    effect.Gain().AddMidiMapping(TMidiMapping::kNotes, 5, 5);
    TLegacyWriter bytes;
    // Only the mapping's 21 bytes are written, five four-byte values and one byte. The byte
    // telling whether a mapping exists belongs to the parameter record and is not read here.
    AppendLegacyMapping(bytes, {stored, 64, 3, 0.1f, 0.9f, false});
    TLegacyMemoryFile file(bytes.Data());
    ReadLegacyMidiMapping(file.File(), effect.Gain());
    ASSERT_EQ(effect.Gain().MidiMappings().Count(), 1);
    EXPECT_EQ(effect.Gain().GetMidiMapping()->mControllerMode.Value(), mode) << stored;
    EXPECT_EQ(effect.Gain().GetMidiMapping()->mCCNumberOrNote.Value(), 64);
    EXPECT_EQ(file.File().Position(), kLegacyMidiMappingSize);
  }
}

TEST_F(LegacyDevicesTest, OlderLayoutsSkipUnknownDevicesAndV02RepositionsAShortRead) {
  TLegacyWriter shortChunk;
  // Seven bytes, of which the effect's own chunk reader takes the first four as a gain of 5.
  shortChunk.Int32(5).Fill(3, 0xEE);
  const std::vector<TLegacyStoredDevice> devices = {
      LegacyMixerDevice(), {"Nothing", TLegacyWriter().Int32(1).Int32(2)}, {"Reverb", shortChunk},
      {"Reverb", TLegacyWriter().Int32(6)}};
  for (const int layout : {0, 1, 2}) {
    SCOPED_TRACE(layout);
    const TPtr<TKorvaneDeviceChain> chain = MixerChain();
    TakeStatusMessages();
    if (layout == 2) {
      ReadChain(*chain, LegacyChainBytes(layout, devices), layout);
    } else {
      // Without byte counts only the short read cannot be told; its device reads its own 4.
      std::vector<TLegacyStoredDevice> unsized = devices;
      // With no byte count the reader cannot step over the 3 extra bytes and would take them for
      // the start of the next device's name, so they are left out here.
      unsized[2].mRecord = TLegacyWriter().Int32(5);
      // The flag at index 1 puts a byte count of 8 before the record of "Nothing", which lets
      // layouts 0 and 1 skip a device that cannot be made.
      ReadChain(*chain, LegacyChainBytes(layout, unsized, {false, true, false, false}), layout);
    }
    std::vector<std::string> expected = {EffectError("Nothing")};
    if (layout == 2) {
      expected.push_back(EffectError("Reverb"));
    }
    EXPECT_EQ(TakeErrorStatusTexts(), expected);
    ASSERT_EQ(chain->DeviceCount(), 3);
    EXPECT_FLOAT_EQ(static_cast<TLegacyTestEffect*>(chain->GetDevice(1))->Gain().AudioValue().Value(), 5.0f);
    // The last device's gain of 6 proves that reading resumed at the right byte after both the
    // skipped device and the short read.
    EXPECT_FLOAT_EQ(static_cast<TLegacyTestEffect*>(chain->GetDevice(2))->Gain().AudioValue().Value(), 6.0f);
  }
}

TEST_F(LegacyDevicesTest, TheMappingChunkOfV02IsSkippedInEachOfItsForms) {
  struct TChunkCase {
    const char* mMarker;
    std::size_t mEntrySize;
  };
  for (const TChunkCase& c : {TChunkCase{"MIDIMapping01", 21}, TChunkCase{"MIDIMapping00", 20}, TChunkCase{"", 12}}) {
    TLegacyWriter bytes;
    // A case without marker text writes no chunk name, so its bytes begin directly with the count.
    if (*c.mMarker) {
      bytes.ChunkName(c.mMarker);
    }
    // Three slots, the middle one empty: an entry follows only a true byte. With 21-byte entries
    // that is 4 + 22 + 1 + 22 = 49 bytes after the marker, and the final 77 must stay unread.
    bytes.Int32(3).Bool(true).Fill(c.mEntrySize, 0x7F).Bool(false).Bool(true).Fill(c.mEntrySize, 0x7F).Int32(77);
    TLegacyMemoryFile file(bytes.Data());
    SkipLegacyMidiMappingChunk(file.File());
    EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()) - 4) << c.mMarker;
  }
}

// Each damaged chain must end in a readable exception with its exact text; sizes and counts larger
// than the remaining bytes count as an early end of file.
TEST_F(LegacyDevicesTest, BadRecordsAndCountsAreRefusedWithTheirTexts) {
  struct TBadCase {
    const char* mName;
    TLegacyWriter mChain;
    const char* mText;
  };
  TLegacyWriter hugeCount;
  // Claims over 268 million devices, with a single name behind the count.
  hugeCount.Int32(0x10000000).AnsiString("Mixer");
  TLegacyWriter hugeBlock;
  // The block claims 4096 bytes while only 8 follow.
  hugeBlock.Int32(1).AnsiString("Mixer").UInt32(4096).Fill(8, 0);
  TLegacyWriter hugeParameters;
  hugeParameters.ChunkName("DspDevice00").Bool(false).Int32(1000000);
  const TBadCase cases[] = {
      {"plug-in parameter version",
       LegacyChainBytes(3, {LegacyMixerDevice(),
                            {"VST: Synth", LegacyDeviceRecord(false, {{"P", TLegacyStoredParameter::kPluginOtherVersion}})}}),
       "Unexpected DeviceParameterVersion"},
      {"device count", hugeCount, "Unexpected end of file!"},
      {"block size", hugeBlock, "Unexpected end of file!"},
      {"parameter count", LegacyChainBytes(3, {{"Mixer", hugeParameters}}), "Unexpected end of file!"},
  };
  for (const TBadCase& c : cases) {
    // A fresh chain for each case keeps whatever a refused read left behind out of the next one.
    const TPtr<TKorvaneDeviceChain> chain = MixerChain();
    TLegacyMemoryFile file(c.mChain.Data());
    try {
      ReadLegacyDeviceChain(*chain, file.File(), ELegacyChainLayout::kV03);
      // Reached only when the read did not throw, which is a failure for these inputs.
      ADD_FAILURE() << c.mName;
    } catch (const TReadableException& exception) {
      EXPECT_EQ(Utf8(exception.Message()), c.mText) << c.mName;
    }
  }
}

TEST_F(LegacyDevicesTest, AChainFileReachesTheSelectedTrackWithItsLinksMoved) {
  mSong->InsertTrack(0);
  TSequencerTrack* track = mSong->Tracks().At(0);
  // The loader is given no track, so the selection decides which chain it fills.
  mSong->SetSelectedTrackIndex(0);
  // Eight bytes are one fewer than the nine written for the magic, so the file ends before its
  // kind can be judged.
  WriteFile("short.jqt", std::vector<uint8_t>(8, 'K'));
  WriteFile("other.jqt", LegacyDspChainFileBytes({LegacyMixerDevice()}, "KVNTRFX1").Data());
  const std::vector<TLegacyStoredDevice> devices = {
      LegacyMixerDevice(), {"Reverb", TLegacyWriter().Int32(3)},
      {"*LfoDevice", LegacyDeviceRecord(false, {LegacyValueParameter("DestEffect", 1.0f),
                                                LegacyValueParameter("Parameter", 3.0f)})}};
  WriteFile("old.jqt", LegacyDspChainFileBytes(devices).Data());
  TakeStatusMessages();
  EXPECT_FALSE(LoadLegacyDspChainFile(UserFolder(), TString(u"short.jqt"), true));
  EXPECT_FALSE(LoadLegacyDspChainFile(UserFolder(), TString(u"other.jqt"), true));
  EXPECT_FALSE(LoadLegacyDspChainFile(UserFolder(), TString(u"missing.jqt"), true));
  // The messages come in the order of the loads. The frame around them adds its own full stop,
  // hence the two at the end of the text for the missing file.
  EXPECT_EQ(TakeErrorStatusTexts(),
            (std::vector<std::string>{
                "Loading failed with the error:\nUnexpected end of file!.",
                "Loading failed with the error:\n" +
                    Utf8(ExpandProductPlaceholders(TString(u"Not a valid $MProductString DSP Chain!"))) + ".",
                "Loading failed with the error:\nFailed to open the file '" + UserPath("missing.jqt") +
                    "' for reading.."}));
  // The three refused files must leave the track with nothing but its mixer.
  EXPECT_EQ(track->FilterDevices().DeviceCount(), 1);

  ASSERT_TRUE(LoadLegacyDspChainFile(UserFolder(), TString(u"old.jqt"), true));
  // The effect's chunk is exactly the 4 bytes it reads, so no short read is reported this time.
  EXPECT_TRUE(TakeErrorStatusTexts().empty());
  TTrackFilterDeviceChain& chain = track->FilterDevices();
  ASSERT_EQ(chain.DeviceCount(), 3);
  auto* lfo = dynamic_cast<TLfoDevice*>(chain.GetDevice(2));
  ASSERT_NE(lfo, nullptr);
  EXPECT_FLOAT_EQ(static_cast<TLegacyTestEffect*>(chain.GetDevice(1))->Gain().AudioValue().Value(), 3.0f);
  // A stored link to parameter 3 counts the on/off parameter now.
  EXPECT_FLOAT_EQ(lfo->Link(0).Parameter().mValue.Value(), 4.0f);
  // Only the parameter number moves, from 3 to 4; the effect number stays 1, the slot right after
  // the mixer.
  EXPECT_FLOAT_EQ(lfo->Link(0).Effect().mValue.Value(), 1.0f);
}

}  // namespace
