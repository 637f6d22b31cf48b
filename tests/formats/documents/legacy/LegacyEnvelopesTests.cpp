/*
 * Turns envelope records of old instrument and song files into modulation devices and checks the
 * result. A test fills five stored records, in the order volume, panning, pitch, cutoff,
 * resonance, writes them to bytes in memory and lets a reader consume them; it then looks at the
 * devices, the filter type and the filter bank. Successful reads are also checked for the stream
 * position, since a reader that takes too much or too little would misplace whatever follows. The
 * tests that loop read into the same instruments again, so each round starts from what the one
 * before left.
 */
#include "formats/documents/legacy/LegacyEnvelopes.h"
#include "model/InstrumentTypes.h"
#include "model/devices/Envelope.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/modulation/SampleCompatibilityModulationDevice.h"
#include "model/modulation/SampleModulationDeviceParameter.h"
#include "model/modulation/SampleModulationSet.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

namespace {

class LegacyEnvelopesTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    RegisterLegacyDeviceTestKinds();
    mSong = NewSong();
    mSong->SetNumberOfInstruments(1);
    mInstrument = mSong->Instruments().At(0);
  }
  void TearDown() override {
    // A raw pointer into the song's instrument list, so it is dropped together with the song that
    // holds the instrument.
    mInstrument = nullptr;
    mSong = nullptr;
    SongTest::TearDown();
  }

  // Dereferences set 0 without a check, so the instrument must already have a modulation set.
  TSampleModulationSet& FirstSet() const { return *mInstrument->SampleGenerator().ModulationSets().At(0); }
  // Null when the target has no device or one of another type. Tests that depend on the device
  // assert it first, so that a missing one fails instead of crashing.
  TSampleCompatibilityModulationDevice* DeviceOf(int target) const {
    return dynamic_cast<TSampleCompatibilityModulationDevice*>(FirstSet().NthDeviceOfTarget(0, target));
  }
  // The instrument file chunk of the marker (none: the oldest marked form).
  void ReadChunk(const char* marker, const std::vector<TLegacyStoredEnvelope>& five, int32_t filterType) {
    TLegacyWriter bytes;
    if (*marker) {
      bytes.ChunkName(marker);
    }
    // The last argument is true for "InstrumentEnv01" alone; the older forms are written without
    // what it adds.
    bytes.Append(LegacyInstrumentEnvelopesBytes(five, filterType, true, std::string(marker) == "InstrumentEnv01"));
    // Four bytes that belong to nobody follow the chunk. The reader has to stop right before them,
    // which the position check expresses as the size minus 4.
    bytes.Int32(0x5A5A5A5A);
    TLegacyMemoryFile file(bytes.Data());
    ReadLegacyInstrumentEnvelopeChunk(*mInstrument, file.File());
    EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()) - 4);
  }

  TPtr<TKorvaneSong> mSong;
  TKorvaneInstrument* mInstrument = nullptr;
};

TEST_F(LegacyEnvelopesTest, RecordsBecomeTheFiveCompatibilityDevices) {
  std::vector<TLegacyStoredEnvelope> five(5);
  five[0].mActive = true;
  five[0].mBytes = {0, 255, 100, 150};
  five[0].mLfo1Mode = 0;
  five[0].mLfo2Mode = 1;
  five[0].mDecay = 12;
  five[1].mPointList = true;
  five[1].mPointListMode = 7;
  five[1].mPoints = {{0, 0.25f}, {3, 0.5f}};
  five[2].mPointList = true;
  five[2].mPointListMode = 1;
  // This flag is set together with mode 1 on purpose: the pitch envelope is still expected as
  // points, so the stored mode decides.
  five[2].mCurves = true;
  five[3].mFollower = true;
  five[3].mLfo1Mode = 3;
  ReadChunk("InstrumentEnv01", five, 4);

  TSampleCompatibilityModulationDevice* volume = DeviceOf(TInstrumentTypes::kModulationTargetVolume);
  ASSERT_NE(volume, nullptr);
  EXPECT_TRUE(volume->mEnvelopeIsActive.Value());
  // LFO modes are stored one higher.
  EXPECT_EQ(volume->mLfo1Mode.Value(), -1);
  // Stored mode 1 becomes 0, as stored 0 became -1 above. The cutoff record's 3 becomes 2 in the
  // same way.
  EXPECT_EQ(volume->mLfo2Mode.Value(), 0);
  EXPECT_FLOAT_EQ(volume->EnvelopeDecay().AudioValue().Value(), 12.0f);
  EXPECT_FLOAT_EQ(volume->Lfo2Frequency().AudioValue().Value(), 2.0f);
  EXPECT_FLOAT_EQ(volume->Lfo2Dephase().AudioValue().Value(), 6.0f);
  // One byte per position, 255 none, values above 100 full.
  EXPECT_EQ(volume->Envelope().Points(),
            (std::vector<TEnvelopePoint>{{0, 0.0f, 0.0f}, {2, 1.0f, 0.0f}, {3, 1.0f, 0.0f}}));
  // Four bytes were stored, so the length is 4 even though only three of them gave a point.
  EXPECT_EQ(volume->Envelope().mLength.Value(), 4);
  EXPECT_EQ(volume->Envelope().mPlayMode.Value(), TEnvelope::kLines);

  // A point list's mode 7 is its highest, "Curves"; mode 1 is "Points".
  TSampleCompatibilityModulationDevice* panning = DeviceOf(TInstrumentTypes::kModulationTargetPanning);
  ASSERT_NE(panning, nullptr);
  EXPECT_EQ(panning->Envelope().mPlayMode.Value(), TEnvelope::kCurves);
  EXPECT_EQ(panning->Envelope().Points(), (std::vector<TEnvelopePoint>{{0, 0.25f, 0.0f}, {3, 0.5f, 0.0f}}));
  EXPECT_EQ(DeviceOf(TInstrumentTypes::kModulationTargetPitch)->Envelope().mPlayMode.Value(), TEnvelope::kPoints);

  TSampleCompatibilityModulationDevice* cutoff = DeviceOf(TInstrumentTypes::kModulationTargetCutoff);
  ASSERT_NE(cutoff, nullptr);
  EXPECT_TRUE(cutoff->mAutoAmpIsActive.Value());
  EXPECT_FLOAT_EQ(cutoff->AutoAmpRelease().AudioValue().Value(), 20.0f);
  EXPECT_EQ(cutoff->mLfo1Mode.Value(), 2);
  EXPECT_FLOAT_EQ(cutoff->Lfo1Amplitude().AudioValue().Value(), 5.0f);
  // The filter is used: the stored type + 1 of the second bank.
  EXPECT_EQ(FirstSet().DeviceCount(), 6);
  EXPECT_EQ(FirstSet().mFilterType.Value(), 5);
  EXPECT_EQ(FirstSet().mFilterBankVersion.Value(), 2);
}

// A length below zero is a damaged file: refused with the loader's text before the envelope
// takes it (the smallest int would overflow every position bound below it).
TEST_F(LegacyEnvelopesTest, NegativeLengthsAreRefusedBeforeTheEnvelopeTakesThem) {
  // Describes one damaged record. The byte form and the point list each store a length of their
  // own, and a case spoils only the one its form uses; nullopt leaves the other to the writer.
  struct TLengthCase {
    const char* mName;
    bool mPointList;
    std::optional<int32_t> mStoredLength;
    std::optional<int32_t> mStoredListLength;
  };
  const TLengthCase cases[] = {
      {"byte form, smallest int", false, INT32_MIN, std::nullopt},
      {"byte form, -1", false, -1, std::nullopt},
      {"point list, smallest int", true, std::nullopt, INT32_MIN},
      {"point list, -1", true, std::nullopt, -1},
  };
  // All cases read into the same instrument, so a refused record must also leave it fit for the
  // next read.
  for (const TLengthCase& c : cases) {
    SCOPED_TRACE(c.mName);
    std::vector<TLegacyStoredEnvelope> five(5);
    five[0].mPointList = c.mPointList;
    five[0].mPoints = {{0, 0.25f}};
    five[0].mStoredLength = c.mStoredLength;
    five[0].mStoredListLength = c.mStoredListLength;
    TLegacyWriter bytes;
    bytes.ChunkName("InstrumentEnv01");
    bytes.Append(LegacyInstrumentEnvelopesBytes(five, 0, true, true));
    TLegacyMemoryFile file(bytes.Data());
    try {
      ReadLegacyInstrumentEnvelopeChunk(*mInstrument, file.File());
      // Reached only if the reader did not throw, which is the failure this test looks for.
      ADD_FAILURE() << "the record was read";
    } catch (const TReadableException& refusal) {
      EXPECT_EQ(refusal.Message(), UnexpectedEndOfFileText());
    }
    // A refused read may leave the instrument without a set, and FirstSet would then have nothing
    // to dereference. If a volume device does exist, the negative length must not have reached its
    // envelope.
    if (mInstrument->SampleGenerator().GetModulationSetCount() > 0) {
      if (TSampleCompatibilityModulationDevice* volume = DeviceOf(TInstrumentTypes::kModulationTargetVolume)) {
        EXPECT_GE(volume->Envelope().mLength.Value(), 0);
      }
    }
  }
  // A point list's own length decides, whatever the one before it holds.
  std::vector<TLegacyStoredEnvelope> five(5);
  five[0].mActive = true;
  five[0].mPointList = true;
  five[0].mPoints = {{0, 0.25f}};
  five[0].mStoredLength = INT32_MIN;
  ReadChunk("InstrumentEnv01", five, 0);
  EXPECT_EQ(DeviceOf(TInstrumentTypes::kModulationTargetVolume)->Envelope().mLength.Value(), 8);
}

TEST_F(LegacyEnvelopesTest, UnusedTargetsPruneAllOrNothingAndTheFilterOnlyWhenUnused) {
  // The device count includes the mixer: 1 is the mixer alone, 6 is the mixer and all five
  // targets.
  struct TPruneCase {
    const char* mName;
    int mActiveTarget;  // -1: none
    int mDevices;
    int mFilterType;
  };
  // One used target is enough to keep all five devices. The filter follows its own rule: the
  // stored type 2 becomes 3 when resonance is used, but 0 when only volume is, since no filter
  // target needs it.
  const TPruneCase cases[] = {
      {"nothing used", -1, 1, 0},
      {"volume only", TInstrumentTypes::kModulationTargetVolume, 6, 0},
      {"resonance", TInstrumentTypes::kModulationTargetResonance, 6, 3},
  };
  for (const TPruneCase& c : cases) {
    SCOPED_TRACE(c.mName);
    std::vector<TLegacyStoredEnvelope> five(5);
    if (c.mActiveTarget >= 0) {
      // Uses the target constant as the index of the record, which relies on both having the same
      // order.
      five[static_cast<std::size_t>(c.mActiveTarget)].mActive = true;
    }
    // The last two cases both expect 6 devices in the same set, so a read must replace the earlier
    // devices and not add to them.
    ReadChunk("InstrumentEnv00", five, 2);
    EXPECT_EQ(FirstSet().DeviceCount(), c.mDevices);
    EXPECT_EQ(FirstSet().mFilterType.Value(), c.mFilterType);
  }
}

TEST_F(LegacyEnvelopesTest, OldFilterTypesAndBanksFollowTheSectionOrFile) {
  std::vector<TLegacyStoredEnvelope> five(5);
  // Resonance is made active to keep the filter in use; with all five records unused the type
  // would be pruned to 0 and the number conversion could not be seen.
  five[4].mActive = true;
  // No marker: the old filter numbers, bank 1.
  ReadChunk("", five, 3);
  // The old numbers are not simply raised by one: 3 becomes 9 here, and 25 becomes 15 below.
  EXPECT_EQ(FirstSet().mFilterType.Value(), 9);
  EXPECT_EQ(FirstSet().mFilterBankVersion.Value(), 1);
  // The unmarked records of the oldest files.
  TLegacyWriter bytes = LegacyInstrumentEnvelopesBytes(five, 25, false);
  TLegacyMemoryFile file(bytes.Data());
  ReadLegacyInstrumentEnvelopesV0(*mInstrument, file.File());
  EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()));
  EXPECT_EQ(FirstSet().mFilterType.Value(), 15);
  EXPECT_EQ(DeviceOf(TInstrumentTypes::kModulationTargetResonance)->Envelope().mPlayMode.Value(), TEnvelope::kLines);
}

TEST_F(LegacyEnvelopesTest, SongSectionsReadFlaggedInstrumentsAndTheNewestGivesEveryOneASet) {
  mSong->SetNumberOfInstruments(3);
  for (int i = 0; i < 3; ++i) {
    // Removes the sets the new instruments may have, so that a set found later must come from the
    // section reader.
    mSong->Instruments().At(i)->SampleGenerator().ModulationSets().Clear();
  }
  std::vector<TLegacyStoredEnvelope> five(5);
  // Pitch is used, which keeps all five devices, but it does not use the filter.
  five[2].mActive = true;
  // The order matters, because the sets are cleared only once. Instrument 2 must still have none
  // after versions 0 and 1, and version 2 then gives it one that would spoil the count if it ran
  // earlier.
  for (const int version : {0, 1, 2}) {
    SCOPED_TRACE(version);
    TLegacyWriter bytes;
    for (int i = 0; i < 128; ++i) {
      // Instrument 1 and one the song does not have store envelopes.
      bytes.UInt32(i == 1 || i == 100 ? 1 : 0);
    }
    // Two groups of records follow the flags, one for instrument 1 and one for index 100. The
    // second has no instrument to go to but must still be consumed, or the position check below
    // fails.
    bytes.Append(LegacyInstrumentEnvelopesBytes(five, 0, version >= 1));
    bytes.Append(LegacyInstrumentEnvelopesBytes(five, 0, version >= 1));
    TLegacyMemoryFile file(bytes.Data());
    ReadLegacyEnvelopesSection(file.File(), *mSong, version);
    EXPECT_EQ(file.File().Position(), static_cast<int64_t>(bytes.Size()));
    TSampleModulationSet& stored = *mSong->Instruments().At(1)->SampleGenerator().ModulationSets().At(0);
    EXPECT_EQ(stored.DeviceCount(), 6);
    // Old numbering for V00 and V01 (0 is "LP 2x2 Pole"), stored + 1 for V02; unused, so 0.
    EXPECT_EQ(stored.mFilterType.Value(), 0);
    EXPECT_EQ(stored.mFilterBankVersion.Value(), 1);
    const int sets = mSong->Instruments().At(2)->SampleGenerator().GetModulationSetCount();
    EXPECT_EQ(sets, version >= 2 ? 1 : 0);
    if (sets == 1) {
      // Empty: the mixer alone.
      EXPECT_EQ(mSong->Instruments().At(2)->SampleGenerator().ModulationSets().At(0)->DeviceCount(), 1);
    }
  }
}

}  // namespace
