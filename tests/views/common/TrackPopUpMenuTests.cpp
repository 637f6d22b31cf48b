// The track pop-up menu over a song of the device view fixture: entries that follow the track
// list and its names, and the two index values kept in step, driven with wheel steps.

#include "views/common/TrackPopUpMenu.h"

#include "document/DocumentRoot.h"
#include "document/UndoChain.h"
#include "tests/views/DeviceViewTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TrackPopUpMenuTest : public DeviceViewTest {
protected:
  void SetUp() override {
    DeviceViewTest::SetUp();
    for (const char* name : {"ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"}) {
      WriteGreyBmp(std::string("Skin/Icons/") + name + ".bmp", 9, 9,
                   [](int x, int y) { return x == y ? 255 : 0; });
    }
  }
  void TearDown() override {
    if (mMenu) {
      mFrame->RemoveChild(mMenu.Get());
    }
    mMenu = nullptr;
    DeviceViewTest::TearDown();
  }
  // The fixture's song has one sequencer track; this brings it to `count`.
  void MakeTracks(int count) {
    while (mSong->GetSequencerTrackCount() < count) {
      mSong->InsertTrack(mSong->GetSequencerTrackCount());
    }
    for (int i = 0; i < count; ++i) {
      mSong->Tracks().At(i)->mName =
          TString((u"T" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26))).c_str());
    }
  }
  TTrackPopUpMenu& ShowMenu() {
    mMenu = new TTrackPopUpMenu(&mTrack, mSong.Get());
    mMenu->SetPosition(10, 10);
    mMenu->SetSize(150, 18);
    mMenu->mSteppingEnabled = true;
    mFrame->InsertChild(mMenu.Get(), mFrame->ChildCount());
    return *mMenu;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> texts;
    for (const TString& entry : mMenu->Entries()) {
      texts.push_back(DeviceViewUtf8(entry));
    }
    return texts;
  }

  // One undo step.
  template <class TEdit>
  void Step(TEdit edit) {
    const TManeuverScope step(mSong.Get());
    edit();
  }

  TObservableBaseType<int> mTrack{-1};
  TPtr<TTrackPopUpMenu> mMenu;
};

TEST_F(TrackPopUpMenuTest, EntriesNumberTheSequencerTracksAfterTheFirstEntry) {
  MakeTracks(12);
  TTrackPopUpMenu& menu = ShowMenu();
  const std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 13u);
  EXPECT_EQ(entries[0], "Current");
  EXPECT_EQ(entries[1], "01: Ta");
  EXPECT_EQ(entries[9], "09: Ti");
  EXPECT_EQ(entries[12], "12: Tl");
  // The track index -1 is the first entry.
  EXPECT_EQ(menu.MenuIndex().Value(), 0);
  EXPECT_EQ(menu.CurrentValue(), 0);

  menu.SetFirstEntryText(TString(u"No FX"));
  EXPECT_EQ(Entries()[0], "No FX");

  // Master and send entries, when an owner asks for them.
  mSong->InsertSendTrack(mSong->Tracks().Count());
  menu.mShowMasterEntry = true;
  menu.mShowSendEntries = true;
  menu.RebuildEntries();
  const std::vector<std::string> all = Entries();
  ASSERT_EQ(all.size(), 15u);
  EXPECT_EQ(all[13].rfind("Mst: ", 0), 0u);
  EXPECT_EQ(all[14].rfind("S1: ", 0), 0u);
}

TEST_F(TrackPopUpMenuTest, FromTheHundredthTrackTheNumbersHaveThreeDigits) {
  MakeTracks(101);
  ShowMenu();
  const std::vector<std::string> entries = Entries();
  ASSERT_EQ(entries.size(), 102u);
  EXPECT_EQ(entries[99], "99: Tu");
  EXPECT_EQ(entries[100], "100: Tv");
  EXPECT_EQ(entries[101], "101: Tw");
}

TEST_F(TrackPopUpMenuTest, StepsSetTheTrackValueAndTheTrackValueSetsTheMenu) {
  MakeTracks(3);
  mTrack = 1;
  TTrackPopUpMenu& menu = ShowMenu();
  // Taken over when the menu is made.
  EXPECT_EQ(menu.CurrentValue(), 2);
  EXPECT_TRUE(menu.OnWheelDown(20, 15, 0));
  EXPECT_EQ(mTrack.Value(), 2);
  EXPECT_TRUE(menu.OnWheelUp(20, 15, 0));
  EXPECT_TRUE(menu.OnWheelUp(20, 15, 0));
  EXPECT_TRUE(menu.OnWheelUp(20, 15, 0));
  EXPECT_EQ(mTrack.Value(), -1);
  EXPECT_EQ(menu.CurrentValue(), 0);
  mTrack = 0;
  EXPECT_EQ(menu.CurrentValue(), 1);

  // Without the first entry the indices are the same.
  menu.mShowFirstEntry = false;
  menu.RebuildEntries();
  mTrack = 2;
  EXPECT_EQ(menu.CurrentValue(), 2);
  EXPECT_TRUE(menu.OnWheelUp(20, 15, 0));
  EXPECT_EQ(mTrack.Value(), 1);
}

TEST_F(TrackPopUpMenuTest, RenamingInsertingRemovingAndSwappingTracksRebuildTheEntries) {
  MakeTracks(3);
  mTrack = 1;
  TTrackPopUpMenu& menu = ShowMenu();
  TUndoChain& undo = mSong->UndoChain();

  Step([this] { mSong->Tracks().At(1)->mName = TString(u"Bass"); });
  EXPECT_EQ(Entries()[2], "02: Bass");
  mSong->Undo();
  EXPECT_EQ(Entries()[2], "02: Tb");
  mSong->Redo();
  EXPECT_EQ(Entries()[2], "02: Bass");

  // The menu index stays where it was through every rebuild.
  Step([this] {
    mSong->InsertTrack(0);
    mSong->Tracks().At(0)->mName = TString(u"New");
  });
  EXPECT_EQ(Entries().size(), 5u);
  EXPECT_EQ(Entries()[1], "01: New");
  EXPECT_EQ(Entries()[3], "03: Bass");
  EXPECT_EQ(menu.CurrentValue(), 2);
  EXPECT_EQ(mTrack.Value(), 1);

  const int steps = undo.Count();
  Step([this] { mSong->SwapTracks(0, 2); });
  EXPECT_EQ(Entries()[1], "01: Bass");
  EXPECT_EQ(Entries()[3], "03: New");
  EXPECT_GT(undo.Count(), steps);

  // A removed track's name is no longer watched; one that comes back is watched again.
  const TPtr<TSequencerTrack> removed(mSong->Tracks().At(0));
  Step([this] { mSong->DeleteTrack(0); });
  EXPECT_EQ(Entries().size(), 4u);
  EXPECT_EQ(Entries()[1], "01: Ta");
  mSong->Undo();
  ASSERT_EQ(Entries().size(), 5u);
  EXPECT_EQ(Entries()[1], "01: Bass");
  mSong->Tracks().At(0)->mName = TString(u"Back");
  EXPECT_EQ(Entries()[1], "01: Back");
  EXPECT_EQ(menu.CurrentValue(), 2);
}

}  // namespace
