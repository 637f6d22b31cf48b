/*
 * These tests register listeners as a function, a context pointer and a tag, announce folders, and
 * compare what reached the contexts with what was announced. The fixture creates the system
 * globals that hold the listener list before each test and destroys them afterwards, so no
 * registration survives into the next test. The last test runs without that fixture and calls the
 * same functions while no globals exist.
 */
#include "base/files/FolderChanges.h"
#include "tests/support/StringPrinting.h"

#include "base/files/Directory.h"
#include "base/globals/GlobalStorage.h"

#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TRecorder {
  std::vector<std::string> mPaths;
};

void Record(void* context, const TString& path) { static_cast<TRecorder*>(context)->mPaths.push_back(Utf8(path)); }

class FolderChangesTest : public ::testing::Test {
protected:
  void SetUp() override { TSystemGlobals::CreateInstance()->OnCreated(); }
  void TearDown() override {
    // The globals go first and the registrations after them. The test without the fixture asserts
    // that Instance() is null, so it relies on this having run.
    TSystemGlobals::DestroyInstance();
    ClearGlobalStorageRegistrations();
  }
};

TEST_F(FolderChangesTest, ListenersHearEveryAnnouncementInRegistrationOrder) {
  std::vector<std::string> order;
  struct TTagged {
    std::vector<std::string>* mOrder;
    const char* mName;
  };
  TTagged first{&order, "first"};
  TTagged second{&order, "second"};
  // The lambda captures nothing, which lets it convert to a plain function pointer. All it needs
  // therefore travels through the context, here the shared list and the name.
  auto note = [](void* context, const TString& path) {
    auto* tagged = static_cast<TTagged*>(context);
    tagged->mOrder->push_back(std::string(tagged->mName) + " " + Utf8(path));
  };
  AddFolderChangeListener(note, &first, 1);
  AddFolderChangeListener(note, &second, 1);
  NotifyFolderChanged(TDirectory(TString(u"/music/")));
  EXPECT_EQ(order, (std::vector<std::string>{"first /music/", "second /music/"}));
}

TEST_F(FolderChangesTest, IgnoredFoldersAndWhatLiesInsideThemAreNotAnnounced) {
  TRecorder recorder;
  AddFolderChangeListener(&Record, &recorder, 0);
  // The folder ends in a separator, which is what tells "/tmp/Lumbo-1/undo/a/" (inside) from
  // "/tmp/Lumbo-12/" (same leading letters, another folder). The parent "/tmp/" is still
  // announced.
  AddIgnoredFolder(TDirectory(TString(u"/tmp/Lumbo-1/")));
  NotifyFolderChanged(TDirectory(TString(u"/tmp/Lumbo-1/")));
  NotifyFolderChanged(TDirectory(TString(u"/tmp/Lumbo-1/undo/a/")));
  NotifyFolderChanged(TDirectory(TString(u"/tmp/Lumbo-12/")));  // a sibling, not inside
  NotifyFolderChanged(TDirectory(TString(u"/tmp/lumbo-1/")));   // names are case-sensitive
  NotifyFolderChanged(TDirectory(TString(u"/tmp/")));
  EXPECT_EQ(recorder.mPaths, (std::vector<std::string>{"/tmp/Lumbo-12/", "/tmp/lumbo-1/", "/tmp/"}));
}

TEST_F(FolderChangesTest, RemovalTakesTheFirstEntryWithTheContextAndTag) {
  TRecorder recorder;
  AddFolderChangeListener(&Record, &recorder, 7);
  AddFolderChangeListener(&Record, &recorder, 8);
  AddFolderChangeListener(&Record, &recorder, 7);
  // The tags are 7, 8, 7 and one removal takes the front 7, leaving 8, 7. So entry 0 has tag 8,
  // and the announcement of "/a/" is recorded twice.
  RemoveFolderChangeListener(&recorder, 7);
  RemoveFolderChangeListener(&recorder, 99);  // not registered: nothing changes
  ASSERT_EQ(TSystemGlobals::Instance()->mFolderChangeListeners.size(), 2u);
  EXPECT_EQ(TSystemGlobals::Instance()->mFolderChangeListeners[0].mTag, 8u);
  NotifyFolderChanged(TDirectory(TString(u"/a/")));
  EXPECT_EQ(recorder.mPaths.size(), 2u);
}

TEST_F(FolderChangesTest, AListenerMayRemoveItselfAndOthersWhileBeingCalled) {
  struct TSelfRemover {
    TRecorder mRecorder;
    void* mOther;
  };
  TRecorder other;
  TSelfRemover remover{{}, &other};
  auto removeBoth = [](void* context, const TString& path) {
    auto* self = static_cast<TSelfRemover*>(context);
    self->mRecorder.mPaths.push_back(Utf8(path));
    // Both removals happen while "/x/" is being announced. The second listener was registered
    // later and has not had its turn yet, so the announcement under way must skip it, not just the
    // following one for "/y/".
    RemoveFolderChangeListener(self, 0);
    RemoveFolderChangeListener(self->mOther, 0);
  };
  AddFolderChangeListener(removeBoth, &remover, 0);
  AddFolderChangeListener(&Record, &other, 0);
  NotifyFolderChanged(TDirectory(TString(u"/x/")));
  NotifyFolderChanged(TDirectory(TString(u"/y/")));
  EXPECT_EQ(remover.mRecorder.mPaths, std::vector<std::string>{"/x/"});
  EXPECT_TRUE(other.mPaths.empty());
}

TEST(FolderChangesWithoutGlobalsTest, NothingIsRegisteredOrAnnounced) {
  ASSERT_EQ(TSystemGlobals::Instance(), nullptr);
  TRecorder recorder;
  AddFolderChangeListener(&Record, &recorder, 0);
  AddIgnoredFolder(TDirectory(TString(u"/tmp/")));
  NotifyFolderChanged(TDirectory(TString(u"/a/")));
  RemoveFolderChangeListener(&recorder, 0);
  EXPECT_TRUE(recorder.mPaths.empty());
}

}  // namespace
