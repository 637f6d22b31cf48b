// The editor of a plug-in in the plug-in server: the window id the server reports is used only
// when the window system's check accepts it (a forged or own id is ignored and logged), the
// open state and the stored position follow the server's reports, and without a connection
// nothing is sent and positions read (0, 0). The bytes of the requests are checked against a
// server written apart in the hosting tests.

#include "views/plugins/RemoteAudioPluginEditor.h"

#include "base/threads/ThreadManager.h"
#include "document/Observer.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/remote/RemoteAudioPlugin.h"
#include "tests/base/ThreadSystemFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Tests the remote editor by playing the server: the tests call OnEditorOpened and OnEditorClosed
// directly on an editor whose plug-in has no connection. The window check is installed as a plain
// function pointer that carries no state, so the id it accepts and the ids it was asked about are
// kept in globals. The fixture resets both before each test and removes the check afterwards.
uint32_t gRemoteEditorTestAccepted = 0;
std::vector<uint32_t> gRemoteEditorTestAsked;

// Records the id before judging it, so a refused id shows up in the list as well.
bool RemoteEditorTestCheck(uint32_t id) {
  gRemoteEditorTestAsked.push_back(id);
  return id == gRemoteEditorTestAccepted;
}

class TRemoteEditorOpenLog : public TObserver {
public:
  TRemoteEditorOpenLog() : TObserver(kThreadRoleGui) {}
  void OnChanged(TObservable*, int code) { mCodes.push_back(code); }
  std::vector<int> mCodes;
};

class RemoteAudioPluginEditorTest : public ThreadSystemTest {
protected:
  void SetUp() override {
    ThreadSystemTest::SetUp();
    // The globals outlive a single test, so they are set afresh here, before the check that reads
    // them is installed.
    gRemoteEditorTestAccepted = 0x3a00007u;
    gRemoteEditorTestAsked.clear();
    InstallForeignWindowCheck(&RemoteEditorTestCheck);
    mPlugin = new TRemoteAudioPlugin(TAudioPlugin::kVST);
  }
  void TearDown() override {
    mPlugin = nullptr;
    InstallForeignWindowCheck(nullptr);
    ThreadSystemTest::TearDown();
  }

  // Being a member, it gives the thread the GUI role from before SetUp until after TearDown, so
  // the plug-in is also made and released in that role.
  const TScopedThreadRole mGui{kThreadRoleGui};
  TPtr<TRemoteAudioPlugin> mPlugin;
};

TEST_F(RemoteAudioPluginEditorTest, OnlyAWindowIdTheCheckAcceptsIsUsedAndAForgedOneIsLogged) {
  TRemoteAudioPluginEditor editor(mPlugin.Get());
  TRemoteEditorOpenLog log;
  editor.OpenStateObservable().AddNotifier(&log, &TRemoteEditorOpenLog::OnChanged);
  TLogRecorder recorder;

  editor.OnEditorOpened(0x5c00001u);
  EXPECT_TRUE(editor.IsOpen()) << "the server opened its window all the same";
  EXPECT_EQ(editor.NativeWindow(), 0u);
  EXPECT_EQ(gRemoteEditorTestAsked, std::vector<uint32_t>{0x5c00001u});
  // The log writes the id in decimal: 0x5c00001 is 96468993.
  EXPECT_EQ(CountLogged(recorder, u"RemoteAudioPlugin",
                        u"Ignored the editor window id 96468993 the plug-in server sent: it names no window of "
                        u"another program."),
            1);

  // A second report while the editor is already open replaces the window id without another pair
  // of 2 and 3, so the codes still show one opening.
  editor.OnEditorOpened(0x3a00007u);
  EXPECT_EQ(editor.NativeWindow(), 0x3a00007u);
  EXPECT_EQ(log.mCodes, (std::vector<int>{0, 2, 3})) << "one change for the opening";

  editor.OnEditorClosed({310, 140});
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(editor.NativeWindow(), 0u);
  EXPECT_EQ(editor.StoredPosition(), (TPointT<int>{310, 140}));
  // Closing adds only 2 and 3; the 0 at the front is not repeated.
  EXPECT_EQ(log.mCodes, (std::vector<int>{0, 2, 3, 2, 3}));
  editor.OpenStateObservable().RemoveNotifier(&log, &TRemoteEditorOpenLog::OnChanged);
}

TEST_F(RemoteAudioPluginEditorTest, ACheckedWindowIsRegisteredForKeysWhileItIsOpen) {
  // The handler exists before the editor and is destroyed only after the inner block has ended, so
  // the editor never outlives the handler it registers with.
  TWinKeyboardHandler::CreateInstance();
  {
    TRemoteAudioPluginEditor editor(mPlugin.Get());
    editor.OnEditorOpened(0x3a00007u);
    EXPECT_TRUE(editor.IsRegisteredForKeys()) << "keyboard access is off: the application reads the keys";
    editor.OnEditorClosed({0, 0});
    EXPECT_FALSE(editor.IsRegisteredForKeys());
    // A forged id after a good one takes the registration away.
    editor.OnEditorOpened(0x3a00007u);
    // The editor stays open here, but the refused id replaces the accepted one, and without a
    // window there is nothing to register.
    editor.OnEditorOpened(0x5c00001u);
    EXPECT_FALSE(editor.IsRegisteredForKeys());
  }
  TWinKeyboardHandler::DestroyInstance();
}

TEST_F(RemoteAudioPluginEditorTest, WithoutACheckNoIdIsUsed) {
  // Replaces the check that SetUp installed. Without one an id is refused, even the one the
  // fixture's check would accept, and the empty list confirms that the old function was not asked.
  InstallForeignWindowCheck(nullptr);
  TRemoteAudioPluginEditor editor(mPlugin.Get());
  editor.OnEditorOpened(0x3a00007u);
  EXPECT_EQ(editor.NativeWindow(), 0u);
  EXPECT_TRUE(gRemoteEditorTestAsked.empty());
}

TEST_F(RemoteAudioPluginEditorTest, WithoutAConnectionNothingIsSentAndPositionsAreZero) {
  TRemoteAudioPluginEditor editor(mPlugin.Get());
  TObservableBaseType<TPointT<int>> stored{TPointT<int>{-1, -1}};
  editor.SetStoredPositionValue(&stored);
  // The parent is just a number dressed as a pointer, a window id that is never dereferenced here.
  editor.Open({40, 50}, reinterpret_cast<void*>(uintptr_t{0x1200003u}));
  EXPECT_FALSE(editor.IsOpen()) << "only the server's report opens it";
  EXPECT_EQ(editor.WindowPosition(), (TPointT<int>{0, 0}));
  editor.SetWindowPosition(5, 6);
  editor.Close();
  // The editor never opened, yet the server's report of a closing still writes its position
  // through to the stored value.
  editor.OnEditorClosed({7, 8});
  EXPECT_EQ(stored.Value(), (TPointT<int>{7, 8}));
}

TEST_F(RemoteAudioPluginEditorTest, TheCreatorMakesTheEditorOnlyForPluginsWithAnEditor) {
  InstallThirdPartyRemoteEditorCreator();
  // The creator is installed at this point, so the null comes from the plug-in, for which no
  // server has reported an editor.
  EXPECT_EQ(mPlugin->Editor(), nullptr) << "the server did not say the plug-in has one";
  RemoveThirdPartyRemoteEditorCreator();
  EXPECT_EQ(InstalledRemoteEditorCreator(), nullptr);
}

}  // namespace
