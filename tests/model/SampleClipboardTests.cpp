// The sample clipboard: what a copy writes and publishes, which files the editor deletes, what
// a paste does to frames, loop, markers and selection, mix paste in both modes, and the bad
// clipboards that must leave the sample as it was.

#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SampleProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Drives the sample processor's copy, cut, paste and mix paste against an in-memory clipboard that
// holds just the path of an audio file. A test makes a sample, puts a clip on the clipboard by a
// copy or through PutClip, sets a selection and runs the command, then compares frames, loop,
// markers, undo steps and status messages. Sample() follows the generator's selection, so choosing
// another sample redirects the commands and the checks alike. A clipboard path may lead to a file
// that a copy wrote, to a foreign one or to none, and the tests cover how each is treated.
class SampleClipboardTest : public SampleProcessorTest {
protected:
  // Dereferences the pointer, so it must not be called once a test has reset mClipboard.
  TMemoryAudioClipboard& Clipboard() { return *mClipboard; }
  static std::string Utf8(const TString& text) { return SongUtf8(text); }
  static bool Exists(const TString& path) { return std::filesystem::exists(Utf8(path)); }

  // A WAV file of the channels at the rate, 32-bit float, on the clipboard as a file no copy
  // of ours wrote.
  TString PutClip(const TChannels& channels, int rate = 44100) {
    const TPtr<TSample> clip(new TSample());
    // The first channel sets the frame count for all of them, so the channels passed in must be
    // equally long.
    EXPECT_TRUE(clip->CreateSampleBuffer(unsigned(channels[0].size()), unsigned(channels.size()), 32, rate));
    for (size_t channel = 0; channel < channels.size(); ++channel) {
      std::copy(channels[channel].begin(), channels[channel].end(), clip->ChannelData(int(channel)));
    }
    const TString path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
    clip->SaveToFile(path, false, false);
    PutPath(path);
    return path;
  }
  void PutPath(const TString& path) { Clipboard().SetContentPath(path); }
  // Opens the file with the reader directly, not through a sample, so a copy is judged by what is
  // on disk. If opening fails, rate and bits keep the caller's values and the result is empty.
  static TChannels ReadFile(const TString& path, int& rate, int& bits) {
    TPtr<TAudioFile> file;
    TString error;
    EXPECT_TRUE(OpenAudioFileForReading(path, file, error)) << Utf8(error);
    // EXPECT_TRUE records the failure but goes on, so the null pointer has to be caught here.
    if (!file) {
      return {};
    }
    rate = file->SampleRate();
    bits = file->BitsPerSample();
    TChannels data(static_cast<size_t>(file->Channels()), std::vector<float>(static_cast<size_t>(file->FrameCount())));
    std::vector<float*> pointers;
    for (std::vector<float>& channel : data) {
      // Points into the vectors of data, which must not be resized before the read is done.
      pointers.push_back(channel.data());
    }
    file->Stream()->ReadFloatFrames(TChannelBufferSet{pointers.data(), int(pointers.size())}, int(file->FrameCount()));
    file->Close();
    return data;
  }
  static std::vector<float> Numbers(int from, int count, float scale = 1.0f) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
      // The scale applies to the sum: Numbers(0, 30, 3.0f) gives 0, 3, 6 up to 87.
      values.push_back(float(from + i) * scale);
    }
    return values;
  }
  static std::vector<float> Joined(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> values;
    for (const std::vector<float>& part : parts) {
      values.insert(values.end(), part.begin(), part.end());
    }
    return values;
  }
  void SelectNewEmptySample() const {
    TInstrumentSampleGenerator& generator = Sample().GetInstrument()->SampleGenerator();
    generator.InsertSample(generator.GetSampleCount());
    // The count has grown by the insertion, so count - 1 is the sample just added at the end.
    generator.SelectSample(generator.GetSampleCount() - 1);
  }
  std::vector<int> Markers() const {
    std::vector<int> positions;
    for (int i = 0; i < Sample().SliceMarkers().Count(); ++i) {
      positions.push_back(int(Sample().SliceMarkers().At(i)->mSamplePosition.Value()));
    }
    return positions;
  }
  bool ShowedError(const std::string& prefix) const {
    // Searching backwards from position 0 matches only at the start of the entry. The entry must
    // also end in "/2"; the size is checked first because size() - 2 would wrap around for a
    // shorter text.
    return std::any_of(mStatus.begin(), mStatus.end(), [&](const std::string& entry) {
      return entry.rfind(prefix, 0) == 0 && entry.size() > 2 && entry.substr(entry.size() - 2) == "/2";
    });
  }
};

TEST_F(SampleClipboardTest, ACopyOfTheRightChannelIsAMonoFileThatPastesIntoNewSamples) {
  // The two channels have no value in common, so a copy of the wrong one, or of both, shows at
  // once.
  MakeSample({Numbers(0, 1000), Numbers(5000, 1000)}, 16, 48000);
  // The end is exclusive: 100 to 300 are 200 frames, which in the right channel hold 5100 to 5299.
  Sample().SetSelectionRange(100, 300);
  Sample().SetSelectedChannel(1);
  Sample().mVolume = 0.5f;
  mProcessor->ProcessSample(TSampleProcessor::kCopy);
  EXPECT_EQ(UndoSteps(), 0) << "a copy changes nothing";
  const TString path = Clipboard().GetFilePath();
  ASSERT_TRUE(Exists(path));
  int rate = 0;
  int bits = 0;
  const TChannels copied = ReadFile(path, rate, bits);
  EXPECT_EQ(copied, TChannels{Numbers(5100, 200)});
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(bits, 16);

  // Pasting twice shows that a paste does not use up the clipboard, and that the names count on.
  for (const char* name : {"New Sample 01", "New Sample 02"}) {
    SelectNewEmptySample();
    mProcessor->ProcessSample(TSampleProcessor::kPaste);
    EXPECT_EQ(Data(), TChannels{Numbers(5100, 200)});
    EXPECT_EQ(Utf8(Sample().mName.Value()), name);
    EXPECT_EQ(Sample().mVolume.Value(), 0.5f) << "the copied sample's properties come along";
    EXPECT_EQ(Sample().mLoopEnd.Value(), 200u);
    // -1 means no selection, unlike a paste into existing frames, which selects what it inserted.
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), -1);
    EXPECT_EQ(Utf8(mSong->UndoChain().UndoName()), "Paste in Sample");
  }
  // The pasted sample refers to a copy of its own, which outlives the clipboard's file.
  const TString reference = Sample().GetFileReferencePath();
  EXPECT_NE(reference, path);
  EXPECT_TRUE(Exists(reference));
  // Takes back the last paste only, so the second new sample is empty again. Redo has to bring the
  // frames back.
  mSong->Undo();
  EXPECT_EQ(Sample().FrameCount(), 0);
  mSong->Redo();
  EXPECT_EQ(Data(), TChannels{Numbers(5100, 200)});
}

TEST_F(SampleClipboardTest, ACopyDeletesOnlyTheFilesItsCopiesWrote) {
  MakeSample({Numbers(0, 100)});
  mProcessor->ProcessSample(TSampleProcessor::kCopy);
  const TString first = Clipboard().GetFilePath();
  mProcessor->ProcessSample(TSampleProcessor::kCopy);
  const TString second = Clipboard().GetFilePath();
  EXPECT_NE(first, second);
  EXPECT_FALSE(Exists(first)) << "two copies leave only the second file";
  EXPECT_TRUE(Exists(second));

  // Another writer puts a file of the user's in the slot.
  const std::string user = Utf8(TemporaryDirectory().Path()) + "user-take.wav";
  std::ofstream(user) << "the user's own bytes";
  // The slot now holds a path that no copy produced, so the next copy may replace the entry but
  // must leave that file alone.
  PutPath(TString(user.c_str()));
  mProcessor->ProcessSample(TSampleProcessor::kCopy);
  const TString third = Clipboard().GetFilePath();
  EXPECT_NE(Utf8(third), user);
  EXPECT_TRUE(Exists(third));
  std::ifstream in(user);
  // Compares the content and not just the existence, so an overwritten file would be noticed too.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own bytes");
  std::filesystem::remove(user);
}

TEST_F(SampleClipboardTest, PastingMovesFramesLoopMarkersAndSelection) {
  // At a cursor the clip is inserted; rates other than the sample's are taken as they are.
  MakeSample({Numbers(0, 1000)});
  PutClip({Numbers(-100, 100)}, 48000);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(500), false);
  Sample().SliceMarkers().AddMarker(new TSampleSliceMarker(501), false);
  // Start and end are equal, which makes it a cursor: nothing is replaced and the clip goes in
  // before frame 500.
  Sample().SetSelectionRange(500, 500);
  mProcessor->ProcessSample(TSampleProcessor::kPaste);
  EXPECT_EQ(Data(), TChannels{Joined({Numbers(0, 500), Numbers(-100, 100), Numbers(500, 500)})});
  EXPECT_EQ(Sample().SampleRate(), 44100);
  // The marker at the cursor is gone, and the one at 501 moves by the clip's 100 frames to 601.
  EXPECT_EQ(Markers(), std::vector<int>{601});
  EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 500);
  EXPECT_EQ(Sample().mSelectionRangeEnd.Value(), 600);

  // Replacing 100 frames at 1000 by 50.
  for (const auto& [loopStart, loopStartAfter] : {std::pair{1050u, 1000u}, std::pair{1000u, 1000u}}) {
    SCOPED_TRACE(loopStart);
    // Clears the marker left by the part above before a new sample is made.
    Sample().SliceMarkers().DeleteAllMarkers(false);
    MakeSample({Numbers(0, 6000)});
    PutClip({Numbers(-50, 50)});
    Sample().mLoopStart = loopStart;
    Sample().mLoopEnd = 5000u;
    Sample().SetSelectionRange(1000, 1100);
    mProcessor->ProcessSample(TSampleProcessor::kPaste);
    EXPECT_EQ(Sample().FrameCount(), 5950);
    EXPECT_EQ(Sample().mLoopStart.Value(), loopStartAfter);
    EXPECT_EQ(Sample().mLoopEnd.Value(), 4950u);
    mSong->Undo();
    EXPECT_EQ(Data(), TChannels{Numbers(0, 6000)});
    EXPECT_EQ(Sample().mLoopStart.Value(), loopStart);
  }

  // A stereo clip into the left channel arrives as its average; the right channel is padded.
  MakeSample({Numbers(0, 100), Numbers(1000, 100)});
  PutClip({Numbers(0, 30, 2.0f), Numbers(0, 30, 4.0f)});
  // The 10 selected frames give way to 30, so the left channel grows from 100 to 120 frames. The
  // right one gets 20 zeros at its end to stay equally long. The average of 2i and 4i is 3i.
  Sample().SetSelectionRange(90, 100);
  Sample().SetSelectedChannel(0);
  mProcessor->ProcessSample(TSampleProcessor::kPaste);
  EXPECT_EQ(Data(), (TChannels{Joined({Numbers(0, 90), Numbers(0, 30, 3.0f)}),
                               Joined({Numbers(1000, 100), std::vector<float>(20, 0.0f)})}));
  EXPECT_EQ(int(Sample().mSelectedChannel.Value()), 0);
}

TEST_F(SampleClipboardTest, MixPasteAddsOrModulatesFromTheSelectionStart) {
  const TChannels original{Numbers(1, 100)};
  struct TCase {
    int mode;
    float volume;
    float clipValue;
    std::vector<float> tail;  // frames 80 .. 119 after the mix
  };
  // Full scale, 32767, multiplies by 1, so frames 80 to 99 keep their 81 to 100, and behind the
  // old end silence stays silence. Adding 1000 at volume 0.5 raises them by 500 to 581 and up, and
  // leaves 500 behind the end.
  const TCase cases[] = {
      {TAudioTypes::kSampleMixModeMultiply, 1.0f, 32767.0f, Joined({Numbers(81, 20), std::vector<float>(20, 0.0f)})},
      {TAudioTypes::kSampleMixModeAdd, 0.5f, 1000.0f, Joined({Numbers(581, 20), std::vector<float>(20, 500.0f)})},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.mode);
    MakeSample(original, 16);
    // 40 frames mixed in at 80 reach 20 beyond the 100 of the sample, hence the 120 frames checked
    // below.
    PutClip({std::vector<float>(40, test.clipValue)});
    Sample().SetSelectionRange(80, 80);
    mProcessor->MixPaste(test.volume, test.mode);
    // Must stop the case on failure, since the iterators below step 80 frames into the result.
    ASSERT_EQ(Sample().FrameCount(), 120);
    const std::vector<float> mixed = Data()[0];
    EXPECT_EQ(std::vector<float>(mixed.begin(), mixed.begin() + 80), Numbers(1, 80));
    EXPECT_EQ(std::vector<float>(mixed.begin() + 80, mixed.end()), test.tail);
    EXPECT_EQ(Sample().BitsPerSample(), 32);
    EXPECT_EQ(Sample().mSelectionRangeStart.Value(), 80) << "the selection stays";
    EXPECT_EQ(Utf8(mSong->UndoChain().UndoName()), "Mix Paste");
    mSong->Undo();
    EXPECT_EQ(Data(), original);
  }

  // With nothing on the clipboard a mix paste says so in the status, where a plain paste stays
  // silent, and it adds no undo step.
  Clipboard().SetContent({});
  mStatus.clear();
  const int steps = UndoSteps();
  mProcessor->MixPaste(1.0f, TAudioTypes::kSampleMixModeAdd);
  EXPECT_EQ(mStatus, (std::vector<std::string>{"Mix Pasting Sample...",
                                               "Nothing to mix-paste (need a valid src file and a filled clipboard)."}));
  EXPECT_EQ(Data(), original);
  EXPECT_EQ(UndoSteps(), steps);
}

TEST_F(SampleClipboardTest, BadClipboardsLeaveTheSampleAsItWas) {
  MakeSample({Numbers(0, 100)});
  Sample().SetSelectionRange(10, 20);
  const TChannels before = Data();

  // Empty: nothing at all.
  mStatus.clear();
  mProcessor->ProcessSample(TSampleProcessor::kPaste);
  EXPECT_TRUE(mStatus.empty());
  EXPECT_EQ(UndoSteps(), 0);

  struct TCase {
    const char* name;
    std::string bytes;  // the clipboard file's content; none: the file does not exist
    const char* error;
  };
  // A WAV file of three channels of 16 bits, ten frames.
  std::string threeChannels;
  // Appends a text and then each number in the given count of bytes, lowest byte first whatever
  // the machine's order: 44100 in four bytes becomes 44 AC 00 00 in hexadecimal.
  const auto add = [&threeChannels](const char* text, std::initializer_list<std::pair<uint32_t, int>> numbers) {
    threeChannels += text;
    for (const auto& [value, bytes] : numbers) {
      for (int i = 0; i < bytes; ++i) {
        threeChannels += char((value >> (8 * i)) & 0xff);
      }
    }
  };
  // 96 is the 60 bytes of data, 3 channels * 10 frames * 2 bytes, plus 36 bytes of headers.
  add("RIFF", {{96, 4}});
  add("WAVEfmt ", {{16, 4}, {1, 2}, {3, 2}, {44100, 4}, {44100 * 6, 4}, {6, 2}, {16, 2}});
  add("data", {{60, 4}});
  threeChannels += std::string(60, '\0');
  const TCase cases[] = {
      {"not audio", "plain text, no sound", "Failed to paste a"},
      {"three channels", threeChannels, "Failed to paste a"},
      {"gone", "", "Failed to create a temporary file. Undoing this paste action will not work."},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = Utf8(UniqueTempFilePath(TemporaryDirectory(), TString(u".wav")));
    // The case without bytes writes no file, so the clipboard names a path that does not exist.
    if (!test.bytes.empty()) {
      std::ofstream(path, std::ios::binary) << test.bytes;
    }
    PutPath(TString(path.c_str()));
    // Runs each bad clipboard twice, since a paste into a filled sample replaces a selection while
    // one into an empty sample has to fill it. Both must end unchanged.
    for (const bool intoEmptySample : {false, true}) {
      SCOPED_TRACE(intoEmptySample);
      if (intoEmptySample) {
        SelectNewEmptySample();
      }
      mStatus.clear();
      mProcessor->ProcessSample(TSampleProcessor::kPaste);
      EXPECT_TRUE(ShowedError(test.error));
      EXPECT_EQ(Data(), intoEmptySample ? TChannels{} : before);
      if (intoEmptySample) {
        // Goes back to the filled sample, on which the next case starts and with which "before" is
        // compared.
        Sample().GetInstrument()->SampleGenerator().SelectSample(0);
      }
    }
    std::filesystem::remove(path);
  }
}

TEST_F(SampleClipboardTest, ACutThatCouldNotCopyDeletesNothing) {
  MakeSample({Numbers(0, 100)});
  Sample().SetSelectionRange(10, 20);
  // A cut is a copy followed by a deletion: 10 of 100 frames go, and the clipboard's file holds
  // them.
  mProcessor->ProcessSample(TSampleProcessor::kCut);
  EXPECT_EQ(Sample().FrameCount(), 90);
  EXPECT_TRUE(Exists(Clipboard().GetFilePath()));

  // Without a clipboard the copy half of the cut cannot succeed, so the deletion must not happen
  // either and the 90 frames stay.
  mClipboard.reset();
  Sample().SetSelectionRange(10, 20);
  mProcessor->ProcessSample(TSampleProcessor::kCut);
  EXPECT_EQ(Sample().FrameCount(), 90);
}

}  // namespace
