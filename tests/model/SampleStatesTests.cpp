// The sample editor's undo snapshots: where the data goes, restoring it byte for byte with the
// view state, the undo file's round trip, and states read back from crafted undo files.

#include "base/desktop/StatusMessages.h"
#include "base/values/Range.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentTypeRegistry.h"
#include "document/FileBasedChain.h"
#include "document/UndoChain.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/sample_editing/SampleStates.h"
#include "tests/model/SongTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Each test follows one path: MakeSample fills the only sample with known values, a state takes a
// snapshot, Fill with another seed changes the data, and Restore must bring the old values back.
// Status messages collect in mStatus, so a test can require an error or the absence of one.
class SampleStatesTest : public SongTest {
protected:
  void SetUp() override {
    SongTest::SetUp();
    // RoundTrip makes states from their kind name, which needs the kinds registered first.
    RegisterSampleEditorRestorableStates();
    SetStatusHandler(&RecordStatus, this);
    mSong = NewSong();
    AppendInstrument(*mSong, u"one");
  }
  void TearDown() override {
    // The handler holds a pointer to this fixture, so it is removed first; a later message would
    // otherwise reach a destroyed object. The song is released before the base class tears down.
    SetStatusHandler(nullptr, nullptr);
    mSong.Reset();
    SongTest::TearDown();
  }

  // Static because the handler is a plain function; the fixture arrives through the context
  // pointer. Text and severity are joined as "text/2", the form that the comparisons below expect.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<SampleStatesTest*>(context)->mStatus.push_back(SongUtf8(text) + "/" + std::to_string(severity));
  }

  // Looked up anew on each call, so a helper does not hold on to an old reference.
  TSample& Sample() const { return *mSong->Instruments().At(0)->SampleGenerator().GetSample(0); }

  // A sample whose every value is an integer that any depth holds exactly, distinct per channel.
  void MakeSample(unsigned frames, unsigned channels, int bits = 16, int rate = 44100, int seed = 0) const {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with whatever
    // sample is there.
    ASSERT_TRUE(Sample().CreateSampleBuffer(frames, channels, bits, rate));
    Fill(seed);
  }
  void Fill(int seed) const {
    for (int channel = 0; channel < Sample().ChannelCount(); ++channel) {
      float* data = Sample().ChannelData(channel);
      for (int64_t frame = 0; frame < Sample().FrameCount(); ++frame) {
        // Gives whole numbers from -2000 to 2000. With seed 0, frame 0 is -2000 in the first
        // channel and -1000 in the second; seed 1 makes the first one -1969. The small seeds used
        // here shift every frame, so refilled data differs from the old data everywhere.
        data[frame] = float((frame * 7 + channel * 1000 + seed * 31) % 4001 - 2000);
      }
    }
  }
  // Returns a copy, so values taken before an edit stay as they were.
  std::vector<float> Channel(int channel) const {
    const float* data = Sample().ChannelData(channel);
    return std::vector<float>(data, data + Sample().FrameCount());
  }
  // Takes the selection first and the display range second, the same order as ExpectViewState.
  void SetViewState(int selectionStart, int selectionEnd, int displayStart, int displayEnd, int channel) const {
    Sample().SetDisplayRange(displayStart, displayEnd);
    Sample().SetSelectionRange(selectionStart, selectionEnd);
    Sample().SetSelectedChannel(channel);
  }
  void ExpectViewState(int selectionStart, int selectionEnd, int displayStart, int displayEnd, int channel) const {
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), selectionStart);
    EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), selectionEnd);
    EXPECT_EQ(Sample().mDisplayStart.Value(), displayStart);
    // The sample stores a display start and length, not an end. A range of 50 to 3050 is checked
    // as 50 + 3000.
    EXPECT_EQ(Sample().mDisplayStart.Value() + Sample().mDisplayLength.Value(), displayEnd);
    EXPECT_EQ(int(Sample().mSelectedChannel.Value()), channel);
  }
  // Uses start and end for both the processing range and the selection, and shows the whole
  // sample. Channel 0 is left, 1 right and 2 both.
  TPtr<TRestoreableSampleRangeState> RangeState(int start, int end, int channel) const {
    return TPtr<TRestoreableSampleRangeState>(new TRestoreableSampleRangeState(
        mSong.Get(), 0, 0, TIntRange(start, end), TIntRange(start, end), TIntRange(0, int(Sample().FrameCount())),
        channel));
  }
  // The state written as the undo file keeps it and made again from its kind.
  static TPtr<TRestorableState> RoundTrip(TRestorableState& state) {
    std::vector<uint8_t> bytes;
    state.WriteData(bytes);
    // The copy starts from the kind name and the written bytes alone, so a field missing from
    // WriteData or ReadData shows up as a difference after Restore.
    TPtr<TRestorableState> copy = CreateRestorableStateOfKind(DynamicTypeNameOf(&state));
    EXPECT_TRUE(copy);
    // EXPECT does not stop the function, so this check keeps an unknown kind from being
    // dereferenced here.
    if (copy) {
      copy->ReadData(bytes.data(), bytes.size());
    }
    return copy;
  }
  static std::string FileStart(const TString& path) {
    std::ifstream file(SongUtf8(path), std::ios::binary);
    // Four zero bytes remain if the file is missing or too short, and these match no signature.
    std::string start(4, '\0');
    file.read(start.data(), 4);
    return start;
  }
  bool HasRestoreError() const {
    for (const std::string& status : mStatus) {
      // Matches text and severity exactly; other messages in the list do not count.
      if (status == "There was a file I/O error while trying to restore a sample action!/2") {
        return true;
      }
    }
    return false;
  }

  TPtr<TKorvaneSong> mSong;
  std::vector<std::string> mStatus;
};

TEST_F(SampleStatesTest, SmallRangesStayInOneBagPerChannelLargerOnesGoToAFile) {
  struct TCase {
    unsigned channels, frames, selected;
    bool inFile;
  };
  // The limit is 262144 values over all channels. 2 x 131071 = 262142 stays in bags, while 2 x
  // 131072 = 262144 goes to a file. The last case selects only the left channel, yet both channels
  // count.
  const TCase cases[] = {{1, 262143, 2, false}, {2, 131071, 1, false}, {1, 262144, 2, true}, {2, 131072, 0, true}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(std::to_string(test.channels) + " x " + std::to_string(test.frames));
    MakeSample(test.frames, test.channels);
    const auto state = RangeState(0, int(test.frames), int(test.selected));
    EXPECT_TRUE(state->Succeeded());
    EXPECT_EQ(state->mSampleDataFileRef.Value().IsEmpty(), !test.inFile);
    // One bag per channel even in the second case, where only the right channel is selected.
    EXPECT_EQ(state->mpSampleDataBags->Count(), test.inFile ? 0 : int(test.channels));
    if (!test.inFile) {
      // Samples are 4-byte floats, so a bag holds frames x 4 bytes.
      EXPECT_EQ(state->mpSampleDataBags->At(0)->Size(), std::size_t(test.frames) * 4);
    }
    EXPECT_EQ(state->mProcessingRange.Value(), TIntRange(0, int(test.frames)));
  }
}

TEST_F(SampleStatesTest, FilesAreFlacWhereTheFormatAllowsItElseWave) {
  MakeSample(300000, 1, 24, 44100);
  const TRestoreableSampleState flac(mSong.Get(), 0, 0);
  const TString flacPath = flac.mSampleDataFileRef.Value();
  EXPECT_TRUE(flacPath.EndsWith(TString(u".flac")));
  EXPECT_EQ(FileStart(flacPath), "fLaC");
  // Decoding the file shows that it carries the sample's rate and its 24 bits, not just the right
  // signature.
  const TSample::TDecodedFile decoded = TSample::DecodeFile(flacPath);
  EXPECT_EQ(decoded.mBuffer->SampleRate(), 44100);
  EXPECT_EQ(decoded.mBuffer->BitsPerSample(), 24);

  // A rate FLAC cannot carry, and a depth it would carry only at 24 bits.
  for (const auto& [bits, rate] : {std::pair{16, 700000}, std::pair{32, 44100}}) {
    SCOPED_TRACE(bits);
    MakeSample(300000, 1, bits, rate);
    const TRestoreableSampleState wave(mSong.Get(), 0, 0);
    EXPECT_TRUE(wave.mSampleDataFileRef.Value().EndsWith(TString(u".wav")));
    EXPECT_EQ(FileStart(wave.mSampleDataFileRef.Value()), "RIFF");
    // The wave file keeps the sample's own depth, also at 32 bits.
    EXPECT_EQ(TSample::DecodeFile(wave.mSampleDataFileRef.Value()).mBuffer->BitsPerSample(), bits);
    EXPECT_TRUE(wave.mSampleDataFileRef.Value().StartsWith(mSong->UndoChain().FileChain().Folder().Path()));
  }
  // All live in the chain's folder.
  EXPECT_TRUE(flacPath.StartsWith(mSong->UndoChain().FileChain().Folder().Path()));
}

TEST_F(SampleStatesTest, RestoresAreByteExactWithTheViewStateAnyNumberOfTimes) {
  struct TCase {
    const char* name;
    unsigned channels, frames;
    int start, end;
    bool whole;
  };
  // The sizes choose the storage: 2 x 4000 values fit in bags, 2 x 198000 exceed the limit and
  // need a file. The third case is a snapshot of the whole sample.
  const TCase cases[] = {{"bags", 2, 5000, 100, 4100, false},
                         {"range file", 2, 200000, 1000, 199000, false},
                         {"whole", 2, 5000, 0, 5000, true}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    MakeSample(test.frames, test.channels);
    // Set before the snapshot, since the state must bring back exactly this selection, display
    // range and channel.
    SetViewState(test.start, test.end, 50, 3050, 2);
    const std::vector<float> left = Channel(0), right = Channel(1);
    TPtr<TRestorableState> state;
    if (test.whole) {
      state = TPtr<TRestorableState>(new TRestoreableSampleState(mSong.Get(), 0, 0));
    } else {
      state = TPtr<TRestorableState>(new TRestoreableSampleRangeState(mSong.Get(), 0, 0,
                                                                      TIntRange(test.start, test.end),
                                                                      TIntRange(test.start, test.end),
                                                                      TIntRange(50, 3050), 2));
    }
    // Two rounds with different data show that a restore does not use up the state.
    for (int round = 1; round <= 2; ++round) {
      Fill(round);
      SetViewState(1, 2, 0, 10, 0);
      // If the change had no effect, the comparisons after the restore would prove nothing.
      ASSERT_NE(Channel(0), left);
      const std::vector<float> mutated = Channel(0);
      state->Restore(mSong.Get());
      // The range's frames come back, the ones around it keep the change.
      const std::vector<float> restored = Channel(0);
      EXPECT_TRUE(std::equal(left.begin() + test.start, left.begin() + test.end, restored.begin() + test.start));
      // This and the next check cover the frames before and after the range. In the whole case
      // start is 0 and end is the frame count, so both compare nothing and pass.
      EXPECT_TRUE(std::equal(mutated.begin(), mutated.begin() + test.start, restored.begin()));
      EXPECT_TRUE(std::equal(mutated.begin() + test.end, mutated.end(), restored.begin() + test.end));
      EXPECT_TRUE(std::equal(right.begin() + test.start, right.begin() + test.end, Channel(1).begin() + test.start));
      ExpectViewState(test.start, test.end, 50, 3050, 2);
    }
  }
  EXPECT_TRUE(mStatus.empty());
}

// Compared as bits because == treats -0.0 and 0.0 as equal, so a lost sign would go unnoticed.
std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float value : values) {
    bits.push_back(std::bit_cast<uint32_t>(value));
  }
  return bits;
}

TEST_F(SampleStatesTest, DataBetweenTheStepsOfItsDepthComesBackBitForBitWithItsDepth) {
  struct TCase {
    const char* name;
    int bits;
    unsigned frames;
    int start, end;
    bool whole;
  };
  // Whole states and ranges large enough for a file.
  const TCase cases[] = {{"whole 16", 16, 5000, 0, 5000, true},
                         {"whole 24", 24, 5000, 0, 5000, true},
                         {"whole 32", 32, 5000, 0, 5000, true},
                         {"range file 16", 16, 200000, 0, 200000, false},
                         {"range file 8", 8, 200000, 0, 200000, false}};
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    MakeSample(test.frames, 2, test.bits);
    // Off every grid (a gain that was never quantized), next to full scale, a negative zero.
    for (int channel = 0; channel < 2; ++channel) {
      float* data = Sample().ChannelData(channel);
      for (int64_t frame = 0; frame < Sample().FrameCount(); ++frame) {
        // Puts the values between whole numbers: -2000 becomes about -1414.197 in the first
        // channel. The offset differs per channel, so swapped channels would show.
        data[frame] = data[frame] * 0.7071f + 0.003f * float(channel + 1);
      }
      // Written after the loop, which would otherwise overwrite them. The second value lies half a
      // step from 16-bit full scale, where rounding or clipping would change it.
      data[test.start + 1] = -0.0f;
      data[test.start + 2] = -32767.5f;
    }
    const std::vector<uint32_t> left = Bits(Channel(0)), right = Bits(Channel(1));
    TPtr<TRestorableState> state;
    if (test.whole) {
      state = TPtr<TRestorableState>(new TRestoreableSampleState(mSong.Get(), 0, 0));
    } else {
      state = RangeState(test.start, test.end, 2);
    }
    // Makes sure that the file path is the one tested. A whole state uses a file even at 5000
    // frames; the ranges hold 400000 values and exceed the limit.
    ASSERT_FALSE(static_cast<TRestoreableSampleStateBase&>(*state).mSampleDataFileRef.Value().IsEmpty());
    // What a length change leaves behind (a whole state) or an edit of the range, then undo,
    // also through the undo file.
    if (test.whole) {
      // Length, channel count and rate all differ from the snapshot, and for some cases the depth
      // too, so the restore must rebuild the buffer and not just copy values into it.
      MakeSample(1234, 1, 16, 48000, 3);
    } else {
      Fill(3);
      // A range restore keeps the buffer's length, but the depth must return as well: from 24 back
      // to 16 or 8.
      Sample().Buffer().SetFormat(24, 44100);
    }
    RoundTrip(*state)->Restore(mSong.Get());
    EXPECT_EQ(Bits(Channel(0)), left);
    EXPECT_EQ(Bits(Channel(1)), right);
    EXPECT_EQ(Sample().BitsPerSample(), test.bits);
    EXPECT_EQ(Sample().SampleRate(), 44100);
  }
  EXPECT_TRUE(mStatus.empty());
}

TEST_F(SampleStatesTest, AFileBackedRangeOfTheRightChannelRestoresOnlyTheRightChannel) {
  MakeSample(200000, 2);
  const std::vector<float> right = Channel(1);
  const auto state = RangeState(0, 200000, 1);
  ASSERT_FALSE(state->mSampleDataFileRef.Value().IsEmpty());
  Fill(5);
  const std::vector<float> changedLeft = Channel(0);
  state->Restore(mSong.Get());
  // The new left data must survive although the range covers all frames.
  EXPECT_EQ(Channel(0), changedLeft);
  EXPECT_EQ(Channel(1), right);
}

TEST_F(SampleStatesTest, EmptySamplesAndEmptyRanges) {
  // A whole snapshot of an empty sample empties it again.
  const TRestoreableSampleState empty(mSong.Get(), 0, 0);
  EXPECT_TRUE(empty.mSampleDataFileRef.Value().IsEmpty());
  EXPECT_TRUE(empty.Succeeded());
  MakeSample(1000, 1);
  const_cast<TRestoreableSampleState&>(empty).Restore(mSong.Get());
  EXPECT_EQ(Sample().FrameCount(), 0);

  // A range restored into a sample that is empty now changes nothing.
  MakeSample(1000, 1);
  // The snapshot itself is valid; the sample is emptied afterwards, so there are no frames to
  // write to. This passes silently, without a status message.
  const auto range = RangeState(10, 20, 2);
  Sample().ClearSampleData();
  range->Restore(mSong.Get());
  EXPECT_EQ(Sample().FrameCount(), 0);
  EXPECT_TRUE(mStatus.empty());

  // An empty processing range holds nothing; restoring it reports the error.
  MakeSample(1000, 1);
  const std::vector<float> before = Channel(0);
  // Start equals end, so there is neither a bag nor a file. Unlike the case above, restoring it
  // reports an error, and the data stays as it was.
  const auto nothing = RangeState(10, 10, 2);
  EXPECT_EQ(nothing->mpSampleDataBags->Count(), 0);
  EXPECT_TRUE(nothing->mSampleDataFileRef.Value().IsEmpty());
  nothing->Restore(mSong.Get());
  EXPECT_EQ(Channel(0), before);
  EXPECT_TRUE(HasRestoreError());
}

TEST_F(SampleStatesTest, AStateWhoseFileCouldNotBeWrittenIsMarkedFailed) {
  MakeSample(300000, 1);
  // Shows that writing works while the folder exists, so the failures below come from its removal.
  const TRestoreableSampleState first(mSong.Get(), 0, 0);
  ASSERT_TRUE(first.Succeeded());
  // The chain's folder is gone: the next files cannot be written.
  std::filesystem::remove_all(SongUtf8(mSong->UndoChain().FileChain().Folder().Path()));
  const TRestoreableSampleState whole(mSong.Get(), 0, 0);
  EXPECT_FALSE(whole.Succeeded());
  const auto range = RangeState(0, 300000, 2);
  EXPECT_FALSE(range->Succeeded());
  // One message per failed state. The ASSERT guards the two index accesses that follow.
  ASSERT_EQ(mStatus.size(), 2u);
  // rfind with position 0 tests for a prefix. The whole state adds details in brackets after this
  // text; the range state reports the fixed sentence checked next.
  EXPECT_EQ(mStatus[0].rfind("There was a file I/O error while trying to generate a sample action (", 0), 0u);
  EXPECT_EQ(mStatus[1], "There was a file I/O error while trying to generate a sample action!/2");
  // Small ranges need no file and still succeed.
  EXPECT_TRUE(RangeState(0, 100, 2)->Succeeded());
}

TEST_F(SampleStatesTest, RangeTextForm) {
  // Starts with values other than those parsed, so the first check cannot pass by accident.
  TIntRange range(7, 9);
  EXPECT_TRUE(range.FromString(TString(u"0:512")));
  EXPECT_EQ(range, TIntRange(0, 512));
  // Among the refused forms are a wrong separator, a third number and letters. A refused text must
  // leave the range at 0:512 and not half changed.
  for (const char16_t* text : {u"0;512", u"1:2:3", u"", u"a:b"}) {
    EXPECT_FALSE(range.FromString(TString(text)));
    EXPECT_EQ(range, TIntRange(0, 512));
  }
  EXPECT_EQ(SongUtf8(TIntRange(0, 44100).ToString()), "0:44100");
}

TEST_F(SampleStatesTest, StatesReadBackFromTheUndoFileRestoreTheSameBytes) {
  // 2 x 5000 values put the range into bags, 2 x 200000 into a file, so both kinds of storage pass
  // through the written bytes.
  for (const unsigned frames : {5000u, 200000u}) {
    SCOPED_TRACE(frames);
    MakeSample(frames, 2);
    SetViewState(10, 20, 0, int(frames), 1);
    const std::vector<float> left = Channel(0), right = Channel(1);
    const auto range = RangeState(0, int(frames), 2);
    TRestoreableSampleState whole(mSong.Get(), 0, 0);
    const TPtr<TRestorableState> rangeCopy = RoundTrip(*range);
    const TPtr<TRestorableState> wholeCopy = RoundTrip(whole);
    ASSERT_TRUE(rangeCopy && wholeCopy);
    // New data between the two restores keeps the second check from passing on what the first one
    // restored.
    Fill(3);
    rangeCopy->Restore(mSong.Get());
    EXPECT_EQ(Channel(0), left);
    EXPECT_EQ(Channel(1), right);
    Fill(4);
    // The view is changed too, so the selection 10 to 20 and channel 1 can come back only from the
    // copy.
    SetViewState(1, 2, 0, 10, 0);
    wholeCopy->Restore(mSong.Get());
    EXPECT_EQ(Channel(0), left);
    EXPECT_EQ(Channel(1), right);
    ExpectViewState(10, 20, 0, int(frames), 1);
  }
  const TPtr<TRestorableState> voidState = CreateRestorableStateOfKind(TString(u"TVoidRestoreableSampleState"));
  ASSERT_TRUE(voidState);
  // Must run without an error message although the state has no sample data to bring back.
  voidState->Restore(mSong.Get());
  EXPECT_TRUE(mStatus.empty());
}

TEST_F(SampleStatesTest, CraftedUndoDataIsRefused) {
  MakeSample(200000, 2);
  const std::vector<float> left = Channel(0);
  // One state of each kind: a range in a file, a range in bags and a whole sample. All are taken
  // before Fill(1), so a restore that went through would show up as a change from the new data.
  const auto fileRange = RangeState(0, 200000, 2);
  const auto bagRange = RangeState(0, 100, 2);
  TRestoreableSampleState whole(mSong.Get(), 0, 0);
  Fill(1);
  const std::vector<float> changed = Channel(0);

  // Indices that name nothing.
  for (TRestoreableSampleStateBase* state :
       std::initializer_list<TRestoreableSampleStateBase*>{fileRange.Get(), bagRange.Get(), &whole}) {
    // Pairs of instrument and sample index: past the end for each of the two, and a negative
    // instrument.
    for (const auto& indices : {std::pair{99, 0}, std::pair{0, 99}, std::pair{-1, 0}}) {
      // A fresh copy for each attempt, so one altered field does not carry over into the next.
      const TPtr<TRestorableState> copy = RoundTrip(*state);
      auto& crafted = dynamic_cast<TRestoreableSampleStateBase&>(*copy);
      crafted.mInstrumentIndex = indices.first;
      crafted.mSampleIndex = indices.second;
      // Cleared before each restore, so the error found afterwards belongs to this one.
      mStatus.clear();
      crafted.Restore(mSong.Get());
      EXPECT_TRUE(HasRestoreError());
      EXPECT_EQ(Channel(0), changed);
    }
  }

  // Files outside the chain's folder, or a path climbing out of it.
  const TString folder = mSong->UndoChain().FileChain().Folder().Path();
  const std::string outside = "/tmp/lumbo-sample-state-outside.wav";
  std::ofstream(outside, std::ios::binary) << "RIFF";
  // The last two paths are a file in a subfolder and the folder itself; these must end in the
  // restore error as well.
  for (const TString& path : {TString(outside.c_str()), folder + u"../x.wav", folder + u"sub/x.wav", folder}) {
    for (TRestoreableSampleStateBase* state :
         std::initializer_list<TRestoreableSampleStateBase*>{fileRange.Get(), &whole}) {
      const TPtr<TRestorableState> copy = RoundTrip(*state);
      dynamic_cast<TRestoreableSampleStateBase&>(*copy).mSampleDataFileRef = path;
      mStatus.clear();
      copy->Restore(mSong.Get());
      EXPECT_TRUE(HasRestoreError()) << SongUtf8(path);
      EXPECT_EQ(Channel(0), changed);
    }
  }
  std::remove(outside.c_str());

  // A channel of 7 counts as both channels.
  const TPtr<TRestorableState> copy = RoundTrip(*bagRange);
  // The restore sets the sample's channel to 2 instead of 7, and the 100 frames still return. An
  // odd channel value alone is therefore no reason to refuse a state.
  dynamic_cast<TRestoreableSampleStateBase&>(*copy).mSelectedChannel.SetValue(7);
  copy->Restore(mSong.Get());
  EXPECT_EQ(int(Sample().mSelectedChannel.Value()), 2);
  EXPECT_TRUE(std::equal(left.begin(), left.begin() + 100, Sample().ChannelData(0)));
}

}  // namespace
