// The onset slicer: the sensitivity table, markers near the clicks of a click train read from a
// file, the marker limit, the coarse grid when nothing refines, and silence clearing markers:
// the markers of a slicing replacing those before.

#include "model/sample_editing/OnsetSampleSlicer.h"

#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "tests/model/SampleProcessorTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <unistd.h>

namespace {

class OnsetSampleSlicerTest : public SampleProcessorTest {
protected:
  // Writes the preference, not a slicer; a living slicer picks the value up from there.
  void SetSensitivity(int value) { mPrefs->mSensitivity = value; }
  // Gives the positions in list order, unsorted, so that a test can check the order itself.
  std::vector<uint32_t> Markers() const {
    std::vector<uint32_t> positions;
    const TSampleSliceMarkerList& markers = Sample().SliceMarkers();
    for (int index = 0; index < markers.Count(); ++index) {
      positions.push_back(markers.At(index)->mSamplePosition.Value());
    }
    return positions;
  }
  // Short 1 kHz bursts at the frames, silence elsewhere.
  void MakeClicks(unsigned frames, const std::vector<unsigned>& clicks) const {
    TChannels data(1, std::vector<float>(frames, 0.0f));
    for (const unsigned click : clicks) {
      // A burst is 88 frames, about 2 ms at 44100 Hz or two periods of 1 kHz. The second condition
      // cuts off a burst that would run past the end of the data.
      for (unsigned i = 0; i < 88 && click + i < frames; ++i) {
        // The amplitude is in 16-bit units, below the 32767 limit. The phase starts at zero in
        // each burst, so equal clicks sound alike wherever they lie.
        data[0][click + i] = 20000.0f * float(std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
      }
    }
    MakeSample(data, 16);
  }
};

TEST_F(OnsetSampleSlicerTest, SensitivityChoosesFrameSizeThresholdAndRelaxTime) {
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  EXPECT_EQ(slicer->WindowSize(), 256);
  EXPECT_FLOAT_EQ(slicer->Threshold(), 0.498f);
  EXPECT_FLOAT_EQ(slicer->RelaxTime(), 12.55f);
  // The rows lie at the edges of the frame sizes: 32 still gives 512 frames, 33 gives 256, and 66
  // gives 128. The threshold falls as sensitivity rises within a size, from 0.8 at 0 to 0.512 at
  // 32, and jumps back up to 0.6 when the size changes.
  const struct {
    int mValue;
    int mWindow;
    float mThreshold;
  } cases[] = {{0, 512, 0.8f}, {32, 512, 0.512f}, {33, 256, 0.6f}, {66, 128, 0.6f}, {100, 128, 0.396f}};
  for (const auto& entry : cases) {
    // The slicer follows the preference while it lives.
    SetSensitivity(entry.mValue);
    EXPECT_EQ(slicer->WindowSize(), entry.mWindow) << entry.mValue;
    EXPECT_NEAR(slicer->Threshold(), entry.mThreshold, 1e-5) << entry.mValue;
  }
  // The loop leaves the sensitivity at 100, which gives this shortest relax time.
  EXPECT_FLOAT_EQ(slicer->RelaxTime(), 0.1f);
}

TEST_F(OnsetSampleSlicerTest, MarkersOfAClickTrainLieNearEachClick) {
  // The process id in the folder name keeps test runs at the same time out of each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lumbo-onset-slicer-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "clicks.wav").string();
  // Eight 3 ms noise bursts a second apart, the first after half a second.
  const std::string command = "sox -n -r 44100 -b 16 -c 1 '" + file +
                              "' synth 0.003 whitenoise pad 0.5 0.497 repeat 7 > /dev/null 2>&1";
  // The test needs the sox program. Its output is discarded, so a missing program shows only as a
  // nonzero result here.
  ASSERT_EQ(std::system(command.c_str()), 0);
  Sample().LoadFromFile(TString(file.c_str()), false);
  std::filesystem::remove_all(folder);
  ASSERT_GT(Sample().FrameCount(), 8 * 44100 - 100);

  // The finest frames: the coarse grid alone is within 128 frames.
  SetSensitivity(70);
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  slicer->SliceSample(Sample());
  const std::vector<uint32_t> markers = Markers();
  // Collected for the failure message, which then shows where the markers fell.
  std::string listed;
  for (const uint32_t marker : markers) {
    listed += std::to_string(marker) + " ";
  }
  ASSERT_EQ(markers.size(), 8u) << listed;
  for (size_t click = 0; click < markers.size(); ++click) {
    // Half a second is frame 22050, so click 3, for example, is expected at 22050 + 132300 =
    // 154350.
    EXPECT_NEAR(double(markers[click]), double(22050 + 44100 * click), 128.0) << click;
  }
}

TEST_F(OnsetSampleSlicerTest, KeepsTheFirst255OnsetsInTime) {
  std::vector<unsigned> clicks;
  // More clicks than the limit of 255, 4096 frames apart. The last marker must then lie at click
  // 255, near frame 1044480; a choice by strength could end at a later click.
  for (unsigned click = 1; click <= 300; ++click) {
    clicks.push_back(click * 4096);
  }
  MakeClicks(301 * 4096, clicks);
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  slicer->SliceSample(Sample());
  const std::vector<uint32_t> markers = Markers();
  ASSERT_EQ(markers.size(), 255u);
  EXPECT_TRUE(std::is_sorted(markers.begin(), markers.end()));
  EXPECT_NEAR(double(markers.back()), 255.0 * 4096, 256.0);
}

TEST_F(OnsetSampleSlicerTest, TheFinestFramesLeaveMarkersOnTheirGrid) {
  std::vector<unsigned> clicks;
  for (unsigned click = 1; click <= 10; ++click) {
    // The 37 makes every position odd, so no click lies on a multiple of 128 by itself.
    clicks.push_back(click * 10000 + 37);
  }
  MakeClicks(110000, clicks);
  SetSensitivity(80);
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  // The grid check below is written for 128 frames, so another size has to stop the test here.
  ASSERT_EQ(slicer->WindowSize(), 128);
  slicer->SliceSample(Sample());
  // Without an onset the loop would check nothing and still pass.
  ASSERT_FALSE(slicer->UnsnappedOnsets().empty());
  for (const int64_t onset : slicer->UnsnappedOnsets()) {
    EXPECT_EQ(onset % 128, 0) << onset;
  }
}

TEST_F(OnsetSampleSlicerTest, SilenceRemovesTheMarkers) {
  MakeSample(TChannels(2, std::vector<float>(50000, 0.0f)), 16);
  // A marker set by hand stands for an earlier slicing. It has to go although the new slicing
  // finds nothing to put in its place.
  Sample().SliceMarkers().AppendNode(TPtr<TSampleSliceMarker>(new TSampleSliceMarker(100)).Get());
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  slicer->SliceSample(Sample());
  EXPECT_TRUE(Markers().empty());
}

TEST_F(OnsetSampleSlicerTest, ASlicingIsOneStepThatUndoTakesBack) {
  MakeClicks(60000, {10000, 30000, 50000});
  // Makes the slicing the only step in the history, on which the last check relies.
  mSong->ClearUndoHistory();
  const TPtr<TOnsetSampleSlicer> slicer = new TOnsetSampleSlicer();
  {
    // The scope has to end before the undo, as its end closes the step that gathers the marker and
    // sample changes.
    const TManeuverScope step(mSong.Get());
    slicer->SliceSample(Sample());
  }
  ASSERT_EQ(Markers().size(), 3u);
  const int samples = mSong->SelectedInstrument()->SampleGenerator().GetSampleCount();
  // Three markers add three samples to the original one.
  EXPECT_EQ(samples, 4);
  ASSERT_TRUE(mSong->CanUndo());
  mSong->Undo();
  EXPECT_TRUE(Markers().empty());
  EXPECT_EQ(mSong->SelectedInstrument()->SampleGenerator().GetSampleCount(), 1);
  EXPECT_FALSE(mSong->CanUndo()) << "one step";
}

}  // namespace
