/*
 * Sets up a song with one selected instrument and lets a test fill it with samples, place views
 * over it and compare the outcome as plain values. The sample helpers reach the instrument through
 * the song's current selection and finish by clearing the undo history, so UndoSteps counts what
 * the test does afterwards. PlaceView remembers the views it puts into the frame, and TearDown
 * takes them out before the song they may show is released. Status messages arrive through a plain
 * callback that gets the fixture's list as its context.
 */
#pragma once

// What the keyzone page's tests share: the toolkit's test window with the player preferences,
// the file handler and a song whose selected instrument the test fills with samples; snapshots
// of every sample's keyzone, and the status messages shown.

#include "base/desktop/StatusMessages.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSliceMarker.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"
#include "tests/gui/support/ValueWidgetTestSupport.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// One keyzone: layer, base note, note start and end, velocity start and end.
using TZoneSnapshot = std::tuple<int, int, int, int, int, int>;

// The context must be the same vector type that SetUp passes as &mStatus, since the cast can't
// check it.
inline void RecordKeyzoneStatus(void* context, const TString& text, int severity) {
  static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(text.ToStdString(TString::kEncodingUtf8), severity);
}

class KeyzoneViewTest : public ValueWidgetTest {
protected:
  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }

  void SetUp() override {
    ValueWidgetTest::SetUp();
    mRole = std::make_unique<TScopedThreadRole>(kThreadRoleGui);
    CopyShippedScrollBarArrows();
    // The properties strip's switches load the skin's switch pictures.
    CopyShippedIcons({"SwitchOn.bmp", "SwitchOff.bmp"});
    // The preferences and the file handler are created before the song and the views, and TearDown
    // destroys them after both, in the opposite order.
    TPlayerPrefs::CreateInstance()->OnCreated();
    TFileHandler::CreateInstance()->OnCreated();
    TFileHandler::SetPluginMode(true);
    // The model classes are registered before the first song object is made. TearDown mirrors this
    // by dropping the song before it releases them.
    RegisterSongModelClasses();
    mSong = new TKorvaneSong(4);
    mSong->InsertTrack(0);
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    mSong->Instruments().AppendNode(instrument.Get());
    // Generator() goes through the selected instrument, so the helpers depend on this selection.
    mSong->mSelectedInstrumentIndex = 0;
    mSong->ClearUndoHistory();
    // Comes last, so messages from the setup above are not recorded. The handler points into this
    // fixture and is therefore the first thing that TearDown removes.
    SetStatusHandler(&RecordKeyzoneStatus, &mStatus);
  }
  void TearDown() override {
    SetStatusHandler(nullptr, nullptr);
    for (TView* view : mPlaced) {
      mFrame->RemoveChild(view);
    }
    mPlaced.clear();
    mSong = nullptr;
    ReleaseSongModelClasses();
    TFileHandler::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    mRole.reset();
    ValueWidgetTest::TearDown();
  }
  template <class TViewClass>
  TPtr<TViewClass> PlaceView(TViewClass* view, const TRectT<int>& rect) {
    // Takes a reference before the view is handed to the frame, so the caller's pointer stays good
    // however the frame treats its children.
    TPtr<TViewClass> held(view);
    // The frame grows to hold the rectangle and doesn't shrink: a view 100 wide at x = 750 needs a
    // width of 850, while a frame that is already wider keeps its size.
    if (mFrame->Width() < rect.mX + rect.mWidth || mFrame->Height() < rect.mY + rect.mHeight) {
      mFrame->SetSize(std::max(mFrame->Width(), rect.mX + rect.mWidth),
                      std::max(mFrame->Height(), rect.mY + rect.mHeight));
    }
    view->SetSize(rect.mWidth, rect.mHeight);
    Place(view, rect.mX, rect.mY);
    mPlaced.push_back(view);
    return held;
  }

  // Shipped skin icons into the test's skin.
  void CopyShippedIcons(std::initializer_list<const char*> names) const {
    const std::filesystem::path target = mResources + "Skin/Icons";
    std::filesystem::create_directories(target);
    for (const char* name : names) {
      // Overwriting is allowed because a test may copy an icon that is already there; without the
      // option copy_file would throw. A missing source icon throws as well and so fails the test.
      // LUMBO_SOURCE_DIR has to come from the build.
      std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name, target / name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  TInstrumentSampleGenerator& Generator() const { return mSong->SelectedInstrument()->SampleGenerator(); }
  // Replaces the samples by `count` new ones, outside any undo step.
  void FillSamples(int count) {
    TInstrumentSampleGenerator& generator = Generator();
    // Deletes from the end, so the index passed is that of the last sample each time round.
    while (generator.GetSampleCount() > 0) {
      generator.DeleteSample(generator.GetSampleCount() - 1, false, false);
    }
    for (int index = 0; index < count; ++index) {
      generator.InsertSample(index);
    }
    mSong->ClearUndoHistory();
  }
  // One sample with data and three slice markers, outside undo: the instrument is sliced.
  void Slice() {
    FillSamples(1);
    TSample& master = *Generator().GetSample(0);
    // The data is created before the markers are added, and the marker positions 0, 12000 and
    // 24000 lie below the 48000 given here.
    master.CreateSampleBuffer(48000, 1, 16, 44100);
    for (const int position : {0, 12000, 24000}) {
      master.SliceMarkers().AddMarker(new TSampleSliceMarker(position), false);
    }
    mSong->ClearUndoHistory();
  }
  TSampleSplitMapping& Mapping(int sample) const { return Generator().GetSample(sample)->Mapping(); }
  TZoneSnapshot Zone(int sample) const {
    const TSampleSplitMapping& mapping = Mapping(sample);
    // The order must match TZoneSnapshot. All six fields are ints, so a swapped pair would compile
    // and only show up as a wrong comparison.
    return {mapping.mLayer.Value(),   mapping.mBaseNote.Value(),      mapping.mNoteStart.Value(),
            mapping.mNoteEnd.Value(), mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value()};
  }
  std::vector<TZoneSnapshot> Zones() const {
    std::vector<TZoneSnapshot> zones;
    for (int index = 0; index < Generator().GetSampleCount(); ++index) {
      zones.push_back(Zone(index));
    }
    return zones;
  }
  // Samples with the given note ranges and velocity ranges, outside undo.
  void MakeZones(const std::vector<std::tuple<int, int, int, int>>& zones) {
    FillSamples(int(zones.size()));
    for (size_t index = 0; index < zones.size(); ++index) {
      const auto [low, high, velocityLow, velocityHigh] = zones[index];
      Mapping(int(index)).SetNoteRange(TRange<int>(low, high));
      Mapping(int(index)).SetVelocityRange(TRange<int>(velocityLow, velocityHigh));
      Mapping(int(index)).mBaseNote = low;
    }
    mSong->ClearUndoHistory();
  }
  // The sample indices of the zone editor's selected zones, ascending, and of its active zone.
  std::vector<int> SelectedSamplesOf(const TSampleSplitMapContainerView& editor) const {
    std::vector<int> samples;
    for (const TSampleSplitMapping* mapping : editor.SelectedMappings()) {
      samples.push_back(Generator().Samples().IndexOf(mapping->GetSample()));
    }
    // Sorted so that a test can compare with a fixed list, whatever order the editor reports its
    // selection in.
    std::sort(samples.begin(), samples.end());
    return samples;
  }
  int ActiveSampleOf(const TSampleSplitMapContainerView& editor) const {
    const TSampleSplitMapping* active = editor.ActiveMapping();
    // -1 stands for no active zone, which can't be mistaken for a sample index.
    return active ? Generator().Samples().IndexOf(active->GetSample()) : -1;
  }

  std::vector<std::string> StatusTexts(int severity) const {
    std::vector<std::string> texts;
    for (const auto& [text, shown] : mStatus) {
      // Matches the severity exactly, so more severe messages are not included. The texts keep the
      // order in which they were shown.
      if (shown == severity) {
        texts.push_back(text);
      }
    }
    return texts;
  }
  int UndoSteps() const { return mSong->UndoChain().Count(); }
  std::string UndoName() const { return Utf8(mSong->UndoChain().UndoName()); }
  // A left click in the middle of the view.
  void Click(const TView& view, int modifiers = 0) {
    const TPointT<int> centre = CentreOf(view);
    // The modifiers go with the press alone; the release is sent without them.
    Press(centre.mX, centre.mY, modifiers);
    Release(centre.mX, centre.mY);
  }

  TPtr<TKorvaneSong> mSong;
  std::vector<std::pair<std::string, int>> mStatus;

private:
  std::unique_ptr<TScopedThreadRole> mRole;
  // Plain pointers that don't keep the views alive, so a placed view has to remain in the frame
  // until TearDown.
  std::vector<TView*> mPlaced;
};
