#pragma once

// What the tests of the sample editor's views share: the skin with the context menu's pictures,
// the page's icons, the song model's classes, the player and sample editor preferences (snapping off) and the
// fake stopwatch clock, and a song whose first instrument has one selected, empty sample.

#include "base/system/Clock.h"
#include "model/devices/FilterDeviceFactory.h"
#include "gui/core/GuiInputState.h"
#include "gui/skin/Skin.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "tests/gui/support/ContextMenuTestSupport.h"
#include "tests/gui/support/SkinTestSupport.h"
#include "tests/gui/support/ViewTestSupport.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/SongTestSupport.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <string>

// The shipped icons of these names, copied into the test's skin folder.
inline void CopyShippedSkinIcons(const std::string& resources, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::filesystem::copy_file(std::string(LUMBO_SOURCE_DIR) + "/resources/Skin/Icons/" + name,
                               resources + "Skin/Icons/" + name, std::filesystem::copy_options::overwrite_existing);
  }
}

// The song, with an instrument of one sample appended and that sample selected.
inline TKorvaneSong* WithOneSelectedSample(TKorvaneSong* song) {
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  instrument->SampleGenerator().InsertSample(0);
  song->Instruments().AppendNode(instrument.Get());
  song->SelectSample(0);
  return song;
}

// An engine that plays every sample note, preview and stop the page asks for, counting them;
// its playing song holds every sample, of 10000 frames.
class TSampleEditorCountingEngine : public TFakePlayerEngine {
public:
  bool PlayingSampleInfo(int, int, TPlayingSampleInfo& info) const override {
    info.mFrames = 10000;
    return true;
  }
  void TriggerSampleNote(int, int, int, int, int, float, float) override { ++mCalls; }
  void StopNote(int, int) override { ++mCalls; }
  void TriggerSamplePreview(int, int, int, int, int, float, float, int, bool, bool) override { ++mCalls; }
  void CutNotes(int, int) override { ++mCalls; }
  void KillNotes(int, int) override { ++mCalls; }
  std::atomic<int> mCalls = 0;
};

class SampleEditorViewsTest : public SkinTest {
protected:
  void SetUp() override {
    SkinTest::SetUp();
    CopyShippedContextMenuPictures(mResources);
    CopyShippedSkinIcons(mResources, {"SampleEd_ViewAll.bmp", "SampleEd_VZoomIn.bmp", "SampleEd_VZoomOut.bmp"});
    TSkin::CreateInstance();
    RegisterSongTestClasses();
    TFilterDeviceFactory::CreateInstance()->OnCreated();
    TPlayerPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::CreateInstance()->OnCreated();
    TSampleEditorPrefs::Instance()->mSnappingEnabled = false;
    TFakeStopwatchClock::sMilliseconds = 1000;
    SetStopwatchClock(&TFakeStopwatchClock::kClock);
  }
  // After the test's own views and song are gone.
  void TearDown() override {
    ForgetGuiInputState();
    SetStopwatchClock(nullptr);
    TSampleEditorPrefs::DestroyInstance();
    TPlayerPrefs::DestroyInstance();
    TFilterDeviceFactory::DestroyInstance();
    ReleaseSongModelClasses();
    SkinTest::TearDown();
  }

  static TKorvaneSong* WithSelectedSample(TKorvaneSong* song) { return WithOneSelectedSample(song); }
};
