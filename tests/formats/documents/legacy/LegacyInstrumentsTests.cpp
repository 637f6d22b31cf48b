/*
 * Reads old instrument blocks, their sample data and whole old instrument files, and checks the
 * instruments that come out. Loading takes two steps: a block reader sets the instrument's
 * properties and notes the layout of each slot in a TLegacySampleSlots, then a data reader uses
 * those notes to fill the samples. The tests run the steps one by one, with bad rates, failing
 * memory and false sizes, and finally through complete files that are loaded, saved in the current
 * format and loaded again.
 */
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "formats/documents/DocumentTranslators.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/documents/legacy/LegacyInstrumentFile.h"
#include "formats/documents/legacy/LegacyInstruments.h"
#include "model/devices/AudioPluginDevice.h"
#include "model/instrument/InstrumentMidiGenerator.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/SampleModulationSet.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"
#include "tests/support/AllocationTrap.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Holds a song of two instruments with the second one selected. The block tests write into
// instruments by index, while file loading replaces the selected one.
class LegacyInstrumentsTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    // The last test saves and loads current instrument files as well, which goes through these
    // translators.
    RegisterAllDocumentTranslators();
    RegisterLegacyDeviceTestKinds();
    mSong = NewSong();
    mSong->SetNumberOfInstruments(2);
    mSong->SetSelectedInstrumentIndex(1);
  }
  void TearDown() override {
    mSong = nullptr;
    DocumentFilesTest::TearDown();
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and a
  // loader can open it right away.
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(UserPath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  // Copies one channel as floats. The values keep the 16-bit scale, so a stored 100 reads as 100.0
  // and can be compared exactly.
  static std::vector<float> Values(const TSample& sample, int channel) {
    std::vector<float> values;
    for (int64_t i = 0; i < sample.FrameCount(); ++i) {
      values.push_back(sample.ChannelData(channel)[i]);
    }
    return values;
  }

  TPtr<TKorvaneSong> mSong;
};

TEST_F(LegacyInstrumentsTest, BlocksSetTheInstrumentItsSlotsMidiAndPluginParts) {
  TLegacyStoredInstrument stored = LegacyLoaderInstrument("Vsti03");
  // Out-of-range note entries, here -5 and 20 for 16 slots, must not stop the block from being
  // read.
  stored.mNoteTable[0] = -5;
  stored.mNoteTable[1] = 20;
  stored.mMidiBaseNote = 60;
  // An alias stores no device: the block ends after the alias field.
  stored.mPlugin->mAlias = 2;
  TLegacyStoredInstrument next;
  next.mName = "Next";
  next.mMidi = std::make_pair(uint8_t{3}, int32_t{5});
  TLegacyWriter bytes;
  // Two blocks stand back to back with nothing in between, so the second reads correctly only if
  // the first ends exactly after its alias field.
  bytes.Append(LegacyInstrumentBlockBytes(2, stored)).Append(LegacyInstrumentBlockBytes(2, next));
  TLegacyMemoryFile file(bytes.Data());
  TKorvaneInstrument& first = *mSong->Instruments().At(0);
  TKorvaneInstrument& second = *mSong->Instruments().At(1);
  TLegacySampleSlots slots;
  TLegacySampleSlots nextSlots;
  // Drops messages left from the set-up, so that the count below covers the two reads alone.
  TakeStatusMessages();
  // The last argument silences the progress message: this call passes false and reports its
  // instrument, the next passes true and adds nothing, which leaves one status.
  ReadLegacyInstrument01Block(first, file.File(), slots, false);
  ReadLegacyInstrument01Block(second, file.File(), nextSlots, true);
  EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()));
  const std::vector<TRecordedStatus> statuses = TakeStatusMessages();
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0].mText, Utf8(ExpandProductPlaceholders(TString(u"Loading $MProductString song -> Instrument 'Old One'..."))));

  EXPECT_EQ(Utf8(first.mName.Value()), "Old One");
  EXPECT_EQ(Utf8(second.mName.Value()), "Next");
  TInstrumentSampleGenerator& generator = first.SampleGenerator();
  // The instrument gets all 16 slots although only 0 and 3 are used, so slot numbers and sample
  // indices still agree at this stage.
  ASSERT_EQ(generator.Samples().Count(), 16);
  const TSample& low = *generator.Samples().At(0);
  const TSample& high = *generator.Samples().At(3);
  EXPECT_EQ(Utf8(high.mName.Value()), "High");
  EXPECT_FLOAT_EQ(high.mVolume.Value(), 0.5f);
  // Panning is stored per slot only in blocks that begin with the "Instrument01" marker.
  EXPECT_FLOAT_EQ(high.mPanning.Value(), 0.25f);
  EXPECT_EQ(high.mLegacyBaseNote.Value(), 60);
  EXPECT_EQ(high.mFinetune.Value(), 3);
  EXPECT_EQ(high.mBeatSyncLines.Value(), 8);
  EXPECT_EQ(high.mLoopMode.Value(), TAudioTypes::kLoopModeForward);
  EXPECT_EQ(high.mNewNoteAction.Value(), TInstrumentTypes::kSampleNewNoteActionNone);
  // Unused slots keep an empty default sample.
  EXPECT_EQ(Utf8(generator.Samples().At(1)->mName.Value()), "");
  // The data reader depends on these notes, because the sample data carries no frame or channel
  // counts of its own.
  EXPECT_EQ(slots.mFrames[3], 2);
  EXPECT_EQ(slots.mChannels[3], 2);
  EXPECT_TRUE(slots.mUsed[0] && slots.mUsed[3] && !slots.mUsed[1]);
  // The block only describes the samples; their values come in a later part of the file.
  EXPECT_FALSE(low.HasSampleData());

  // Channels are stored one higher, so byte 0 becomes -1 here and byte 3 becomes 2 in the second
  // instrument.
  EXPECT_EQ(first.MidiGenerator().mChannel.Value(), -1);
  // The transpose is 48 minus the stored base note: 60 gives -12, and the default 48 of the second
  // instrument gives 0. The plug-in part follows the same rule.
  EXPECT_EQ(first.MidiGenerator().mTranspose.Value(), -12);
  EXPECT_EQ(first.MidiGenerator().mProgram.Value(), 5);
  // No MIDI output devices: every index leaves the device as it was.
  EXPECT_EQ(Utf8(first.MidiGenerator().mDeviceName.Value()), "");
  EXPECT_EQ(second.MidiGenerator().mChannel.Value(), 2);
  EXPECT_EQ(second.MidiGenerator().mTranspose.Value(), 0);
  TInstrumentPluginGenerator& plugin = first.PluginGenerator();
  // The alias is kept as stored, although the song has only instruments 0 and 1 at this point.
  EXPECT_EQ(plugin.mAliasInstrumentIndex.Value(), 2);
  EXPECT_EQ(plugin.mTranspose.Value(), -12);
  EXPECT_EQ(plugin.mChannel.Value(), 1);
  EXPECT_FLOAT_EQ(plugin.mVolume.Value(), 0.75f);
  EXPECT_FALSE(plugin.mAutoSuspend.Value());
}

TEST_F(LegacyInstrumentsTest, NoteTablesAreClampedAndTheOldestLayoutDerivesOne) {
  TLegacyStoredInstrument stored;
  stored.mNoteTable[0] = -5;
  stored.mNoteTable[1] = 20;
  stored.mNoteTable[2] = 7;
  // Both layouts read into the same instrument, the one with a stored table first. The oldest
  // layout must then overwrite the 15 and the 7 left there, so the zeros below are not just
  // defaults.
  for (const int layout : {1, 0}) {
    SCOPED_TRACE(layout);
    TLegacyMemoryFile file(LegacyInstrumentBlockBytes(layout, stored).Data());
    TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
    TLegacySampleSlots slots;
    // Each layout has its own reader; the oldest stores four bytes where the later one has the
    // table of 120 notes.
    layout == 0 ? ReadLegacyInstrumentBlockV00(instrument, file.File(), slots, true)
                : ReadLegacyInstrumentBlock(instrument, file.File(), slots, true);
    // All used flags 0: 16 empty samples.
    ASSERT_EQ(instrument.SampleGenerator().Samples().Count(), 16);
    const auto& table = instrument.LegacySplitMap();
    ASSERT_EQ(table.Count(), 120);
    if (layout == 1) {
      // Entries are limited to the slots 0 to 15: -5 becomes 0, 20 becomes 15, and 7 stays.
      EXPECT_EQ(table.At(0)->Value(), 0);
      EXPECT_EQ(table.At(1)->Value(), 15);
      EXPECT_EQ(table.At(2)->Value(), 7);
    } else {
      // No sample holds data yet: every note plays slot 0.
      for (int note = 0; note < 120; ++note) {
        EXPECT_EQ(table.At(note)->Value(), 0) << note;
      }
    }
  }
}

TEST_F(LegacyInstrumentsTest, SongDataIsDeltaDecodedAndFileDataIsNot) {
  TLegacyStoredInstrument stored = LegacyLoaderInstrument("");
  stored.mPlugin.reset();
  const TLegacyWriter block = LegacyInstrumentBlockBytes(1, stored);
  // Written plainly, the stored values are 1, 1, -2 and 100, -100 | 7, 8.
  const TLegacyWriter data = LegacySampleDataBytes(stored, false);
  // The same bytes are read both ways, so any difference in the result comes from the decoding
  // alone.
  for (const bool song : {true, false}) {
    SCOPED_TRACE(song);
    TLegacyWriter bytes;
    bytes.Append(block).Append(data);
    TLegacyMemoryFile file(bytes.Data());
    TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
    // One entry for instrument 0 only; the song's second instrument has no slots to read.
    std::vector<TLegacySampleSlots> slots(1);
    ReadLegacyInstrumentBlock(instrument, file.File(), slots[0], true);
    if (song) {
      ReadLegacySongSampleData(file.File(), *mSong, slots);
    } else {
      ReadLegacyInstrumentSampleData(instrument, slots[0], file.File());
    }
    EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()));
    const TSample& low = *instrument.SampleGenerator().Samples().At(0);
    const TSample& high = *instrument.SampleGenerator().Samples().At(3);
    // As deltas, 1, 1, -2 add up to 1, 2, 0. In the stereo sample 100, -100 becomes 100, 0 and 7,
    // 8 becomes 7, 15.
    EXPECT_EQ(Values(low, 0), song ? (std::vector<float>{1, 2, 0}) : (std::vector<float>{1, 1, -2}));
    ASSERT_EQ(high.ChannelCount(), 2);
    EXPECT_EQ(Values(high, 0), song ? (std::vector<float>{100, 0}) : (std::vector<float>{100, -100}));
    EXPECT_EQ(Values(high, 1), song ? (std::vector<float>{7, 15}) : (std::vector<float>{7, 8}));
    // The stored rate is a factor of 44100 Hz, so 1.0 gives 44100 and 0.5 gives 22050.
    EXPECT_EQ(low.SampleRate(), 44100);
    EXPECT_EQ(high.SampleRate(), 22050);
  }
}

TEST_F(LegacyInstrumentsTest, RatesOutsideWhatPlaysBecome44100AndAFailedBufferIsSkipped) {
  // As factors these would give 0 Hz, no number at all, 4410000 Hz and a negative rate. NaN needs
  // its own case because it compares false with every bound.
  for (const float rate : {0.0f, std::numeric_limits<float>::quiet_NaN(), 100.0f, -1.0f}) {
    TLegacyStoredInstrument stored;
    stored.mSlots = {{"S", 2, 1, 48, rate, {5, 6}, 0}};
    TLegacyWriter bytes;
    bytes.Append(LegacyInstrumentBlockBytes(1, stored)).Append(LegacySampleDataBytes(stored, false));
    TLegacyMemoryFile file(bytes.Data());
    TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
    TLegacySampleSlots slots;
    ReadLegacyInstrumentBlock(instrument, file.File(), slots, true);
    ReadLegacyInstrumentSampleData(instrument, slots, file.File());
    EXPECT_EQ(instrument.SampleGenerator().Samples().At(0)->SampleRate(), 44100) << rate;
  }
  TLegacyStoredInstrument stored;
  // The big slot comes first in slot order, so the small one can be right only if the reader gets
  // past the data of the failed one.
  stored.mSlots = {{"Big", 300000, 2, 48, 1.0f, {}, 2}, {"Small", 2, 1, 48, 1.0f, {3, 4}, 5}};
  TLegacyWriter bytes;
  bytes.Append(LegacyInstrumentBlockBytes(1, stored)).Append(LegacySampleDataBytes(stored, false));
  TLegacyMemoryFile file(bytes.Data());
  TKorvaneInstrument& instrument = *mSong->Instruments().At(0);
  TLegacySampleSlots slots;
  ReadLegacyInstrumentBlock(instrument, file.File(), slots, true);
  TakeStatusMessages();
  {
    // The big slot's channels of 1.2 MB cannot be had (more than the emergency reserve serves).
    const TestEnvironment::TScopedFailingHeap failing(1000000);
    // Only this call runs with the failing heap; the checks after the block can allocate normally
    // again.
    ReadLegacyInstrumentSampleData(instrument, slots, file.File());
  }
  // A lost sample is reported by its slot index and does not end the load with an exception.
  EXPECT_EQ(TakeErrorStatusTexts(), std::vector<std::string>{"Out of memory! Could not load the sample of split 2!"});
  EXPECT_FALSE(instrument.SampleGenerator().Samples().At(2)->HasSampleData());
  // To reach these two values the reader must still step over 300000 frames of 2 channels at 2
  // bytes, which is 1200000 bytes.
  EXPECT_EQ(Values(*instrument.SampleGenerator().Samples().At(5), 0), (std::vector<float>{3, 4}));
}

TEST_F(LegacyInstrumentsTest, AHugeFrameClaimIsRefusedBeforeAnythingIsAllocated) {
  TLegacyStoredInstrument stored;
  // The claim is 2^30 frames of 2 channels at 2 bytes, which is 2^32 bytes. In 32 bits that
  // product wraps to 0 and would pass a size check, so it has to be computed wider.
  stored.mSlots = {{"Huge", 1 << 30, 2, 48, 1.0f, {}, 0}};
  TLegacyWriter bytes;
  // Only 815 zero bytes follow the block, far less than the slot claims.
  bytes.Text(9, "KVNINST4").Append(LegacyInstrumentBlockBytes(2, stored)).Fill(1024 - 9 - 200, 0);
  TLegacyMemoryFile file(bytes.Data());
  // Reset after the file has been built, so that the test's own buffers do not count.
  AllocationTrap::ResetLargestThreadAllocation();
  try {
    ReadLegacyInstrumentFile(file.File());
    ADD_FAILURE() << "the claim was read";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Unexpected end of file!");
  }
  // The largest single allocation must stay below 1 MiB, which shows that the claim was compared
  // with the remaining file before a buffer was requested.
  EXPECT_LT(AllocationTrap::LargestThreadAllocation(), 1u << 20);
}

TEST_F(LegacyInstrumentsTest, OldInstrumentFilesReplaceTheSelectedInstrumentAndSaveAsCurrentOnes) {
  const std::vector<TLegacyStoredEnvelope> envelopes = LegacyLoaderEnvelopes(true);
  WriteFile("two.jqi", LegacyInstrumentFileBytes(2, LegacyLoaderInstrument("Vsti01"), LegacyLoaderEnvelopes(false)).Data());
  WriteFile("three.jqi", LegacyInstrumentFileBytes(3, LegacyLoaderInstrument("Vsti01"), envelopes).Data());
  WriteFile("four.jqi", LegacyInstrumentFileBytes(4, LegacyLoaderInstrument("Vsti02"), envelopes).Data());
  std::vector<uint8_t> five = LegacyInstrumentFileBytes(4, LegacyLoaderInstrument("Vsti02"), envelopes).Data();
  // Byte 7 is the version digit after the seven letters of "KVNINST". The rest of the file stays
  // valid, so the refusal can only come from the version.
  five[7] = '5';
  WriteFile("five.jqi", five);
  TakeStatusMessages();
  // Both failures return false and report a status instead of throwing. The selected instrument is
  // noted only after them.
  EXPECT_FALSE(LoadLegacyInstrumentFile(UserFolder(), TString(u"five.jqi")));
  EXPECT_FALSE(LoadLegacyInstrumentFile(UserFolder(), TString(u"none.jqi")));
  EXPECT_EQ(TakeErrorStatusTexts(),
            (std::vector<std::string>{
                "Loading failed with the error:\n" +
                    Utf8(ExpandProductPlaceholders(TString(u"This file is not a $MProductString instrument!"))) + ".",
                "Loading failed with the error:\nInstrument loading failed (the file is not accessible)!."}));
  const TKorvaneInstrument* before = mSong->SelectedInstrument();
  ASSERT_EQ(mSong->Instruments().Count(), 2);
  {
    // The plug-in of the generator paths is assigned, and keeps the stored auto suspend.
    TLegacyMemoryFile file(LegacyInstrumentFileBytes(4, LegacyLoaderInstrument("Vsti02"), envelopes).Data());
    // Reads the file directly into an instrument of its own, without going through the song, to
    // look at the plug-in.
    const TPtr<TKorvaneInstrument> read = ReadLegacyInstrumentFile(file.File());
    EXPECT_NE(read->PluginGenerator().PluginDevice().Node(), nullptr);
    EXPECT_FALSE(read->PluginGenerator().mAutoSuspend.Value());
  }

  for (const char* name : {"two", "three", "four"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadLegacyInstrumentFile(UserFolder(), TString((std::string(name) + ".jqi").c_str())));
    EXPECT_TRUE(TakeErrorStatusTexts().empty());
    TKorvaneInstrument* loaded = mSong->SelectedInstrument();
    // The selected slot holds a new instrument object, and the unchanged count shows that it
    // replaced the old one and was not added.
    ASSERT_NE(loaded, before);
    ASSERT_EQ(mSong->Instruments().Count(), 2);
    TInstrumentSampleGenerator& generator = loaded->SampleGenerator();
    // The note table became keyzones of the two samples it names: slot 0 below C-5, slot 3
    // from there; the others were never played.
    ASSERT_EQ(generator.Samples().Count(), 2);
    EXPECT_EQ(Values(*generator.Samples().At(0), 0), (std::vector<float>{1, 1, -2}));
    // Sample 1 is the former slot 3: the unused slots in between were dropped, so sample indices
    // no longer match the stored slot numbers.
    EXPECT_EQ(Values(*generator.Samples().At(1), 1), (std::vector<float>{7, 8}));
    EXPECT_EQ(generator.Samples().At(0)->Mapping().mNoteEnd.Value(), 59);
    EXPECT_EQ(generator.Samples().At(1)->Mapping().mNoteStart.Value(), 60);
    // Volume and panning and cutoff envelopes are used: five devices and the mixer.
    ASSERT_GE(generator.GetModulationSetCount(), 1);
    // Kept for the comparison after the reload, where the saved file must bring back the same
    // number of devices.
    const int devices = generator.ModulationSets().At(0)->DeviceCount();
    EXPECT_EQ(devices, 6);

    // The name is passed without an extension, and the saved file is then found under ".xkvi".
    ASSERT_TRUE(SaveInstrumentFile(*mSong, UserFolder(), TString(name)));
    const std::string saved = UserPath(std::string(name) + ".xkvi");
    // Has an outside tool test the archive, so the file is not judged only by the program's own
    // reader.
    EXPECT_EQ(RunDocumentTool({"unzip", "-tq", saved}, nullptr), 0);
    ASSERT_TRUE(LoadInstrumentFile(*mSong, UserFolder(), TString((std::string(name) + ".xkvi").c_str())));
    TInstrumentSampleGenerator& reloaded = mSong->SelectedInstrument()->SampleGenerator();
    ASSERT_EQ(reloaded.Samples().Count(), 2);
    // The conversion must survive the current format unchanged: sample values, key zones and rates
    // are compared with the same numbers as after the first load.
    EXPECT_EQ(Values(*reloaded.Samples().At(0), 0), (std::vector<float>{1, 1, -2}));
    EXPECT_EQ(Values(*reloaded.Samples().At(1), 0), (std::vector<float>{100, -100}));
    EXPECT_EQ(reloaded.Samples().At(1)->Mapping().mNoteStart.Value(), 60);
    EXPECT_EQ(reloaded.Samples().At(1)->SampleRate(), 22050);
    EXPECT_EQ(reloaded.ModulationSets().At(0)->DeviceCount(), devices);
    // The reload has replaced the selected instrument again, so the next old file is compared with
    // this one.
    before = mSong->SelectedInstrument();
  }
}

}  // namespace
