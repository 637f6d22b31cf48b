/*
 * Opens, resizes, feeds and closes VST2 and VST3 plug-in editors against fake plug-ins and a fake
 * frame window. The fakes record the calls they get, and their flags make them withhold a size,
 * refuse, crash or throw. A test drives an editor through its own methods, through the frame
 * window's listener or through the application's event queue, then compares the recorded calls,
 * the window's state, the log lines and the status messages. The fixture installs the fake window
 * factory before a test and removes it afterwards. The fake window's counters and its last
 * instance are static, so several tests that open more than one editor reset them in between.
 */
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/desktop/StatusMessages.h"
#include "base/core/LogEntry.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/StringPrinting.h"
#include "tests/views/PluginEditorTestSupport.h"
#include "views/plugins/ThirdPartyVst3Editor.h"
#include "views/plugins/ThirdPartyVstEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Steinberg;

namespace {

// Holds what the window tests share: the fake window factory, a known keyboard preference and
// recordings of status messages and log lines. Status messages land in a member, because their
// handler is given a context pointer. Log lines land in a static list, because the observer lambda
// captures nothing.
class PluginEditorWindowTest : public AppFrameworkTest {
protected:
  void SetUp() override {
    AppFrameworkTest::SetUp();
    StartWindowing();
    TFakePluginFrameWindow::Reset();
    InstallPluginFrameWindowFactory(&TFakePluginFrameWindow::Make);
    // The preferences may already exist when a test starts. Only an instance created here is
    // marked as owned, so TearDown destroys that one and leaves a foreign one alone.
    if (TGraphPortPrefs::Instance() == nullptr) {
      TSingleton<TGraphPortPrefs>::CreateInstance()->OnCreated();
      mOwnsPrefs = true;
    }
    // An instance the fixture doesn't own outlives the test, so the value is set explicitly
    // instead of relying on what an earlier test left there.
    TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(false);
    SetStatusHandler(&RecordStatus, &mStatus);
    // The list is static and still holds the lines of earlier tests, which could otherwise satisfy
    // Logged() by accident.
    sLog().clear();
    SetLogEntryObserver([](const TString& category, const TString& text) {
      sLog().push_back(Utf8(category) + ": " + Utf8(text));
    });
  }
  // Both recorders are detached first. The status handler holds the address of mStatus, which dies
  // with the fixture, so it must not stay registered beyond this point.
  void TearDown() override {
    SetLogEntryObserver(nullptr);
    SetStatusHandler(nullptr, nullptr);
    if (mOwnsPrefs) {
      TSingleton<TGraphPortPrefs>::DestroyInstance();
    }
    InstallPluginFrameWindowFactory(nullptr);
    AppFrameworkTest::TearDown();
  }
  // The context is the address of mStatus as given to SetStatusHandler. The cast must name exactly
  // that vector type, so the two have to change together.
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<std::vector<std::pair<std::string, int>>*>(context)->emplace_back(Utf8(text), severity);
  }
  static std::vector<std::string>& sLog() {
    static std::vector<std::string> lines;
    return lines;
  }
  // Compares whole lines in the form "category: text", so a single changed character in an
  // expected message makes the check fail.
  static bool Logged(const std::string& line) {
    for (const std::string& entry : sLog()) {
      if (entry == line) {
        return true;
      }
    }
    return false;
  }
  // Gives the window created last, so an editor must have got its frame before this is used. Once
  // a second editor opens, it means that editor's window.
  static TFakePluginFrameWindow& Window() { return *TFakePluginFrameWindow::sLast; }

  std::vector<std::pair<std::string, int>> mStatus;
  bool mOwnsPrefs = false;
};

// ---- DPI

TEST(PluginEditorDpiTest, LengthsScaleRoundedToNearest) {
  struct TCase {
    int mLength, mDpi, mScaled;
  };
  // 20 at 144 DPI is 20 × 144 / 96 = 30. Halves round away from zero: 5 gives 7.5 and becomes 8,
  // -5 gives -7.5 and becomes -8, while 1 at 120 DPI gives 1.25 and stays 1. The last case guards
  // the range: 100000000 × 192 doesn't fit in 32 bits although the result does.
  for (const TCase& entry : {TCase{20, 96, 20}, TCase{20, 144, 30}, TCase{20, 120, 25}, TCase{5, 144, 8},
                             TCase{1, 144, 2}, TCase{1, 120, 1}, TCase{-5, 144, -8}, TCase{100000000, 192, 200000000}}) {
    EXPECT_EQ(ScaleForDpi(entry.mLength, entry.mDpi), entry.mScaled) << entry.mLength << " at " << entry.mDpi;
  }
}

// The current DPI comes before the stored one in the arguments: a position of 200 stored at 96 and
// shown at 144 becomes 200 × 144 / 96 = 300.
TEST(PluginEditorDpiTest, StoredPositionsScaleByTheCurrentOverTheStoredDpi) {
  EXPECT_EQ(ScaleStoredPosition(TPointT<int>(200, 100), 144, 96), TPointT<int>(300, 150));
  EXPECT_EQ(ScaleStoredPosition(TPointT<int>(300, 150), 96, 144), TPointT<int>(200, 100));
  // (-1, -1) asks for no particular place and has to survive unchanged. Scaled like a length it
  // would turn into (-2, -2) and pass for a real position.
  EXPECT_EQ(ScaleStoredPosition(TPointT<int>(-1, -1), 144, 96), TPointT<int>(-1, -1));
  // With a stored DPI of 0 there is no ratio to scale by, so the position is kept as it is.
  EXPECT_EQ(ScaleStoredPosition(TPointT<int>(10, 20), 96, 0), TPointT<int>(10, 20));
}

// ---- VST2

struct TFakeVst2Editor {
  // One recorded dispatcher call. Index and opt are left out here; the wheel call's are kept in
  // separate fields.
  struct TCall {
    int32_t mOpcode;
    VstIntPtr mValue;
    void* mPtr;
  };
  VstIntPtr Dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
    // Recorded before anything else happens, so a call that crashes or throws further down still
    // counts. The crash test depends on this when it expects exactly one more call.
    mCalls.push_back({opcode, value, ptr});
    if (opcode == effEditGetRect) {
      // The first query follows mRectBeforeOpen, later ones follow mRectAfterOpen. The count runs
      // on over the life of the fake, so a second opening with the same fake gets the "after"
      // answer for both of its queries.
      const bool give = mRectCalls++ == 0 ? mRectBeforeOpen : mRectAfterOpen;
      *static_cast<ERect**>(ptr) = give ? &mRect : nullptr;
    }
    if (opcode == effVendorSpecific) {
      mWheelIndex = index;
      mWheelDistance = opt;
    }
    if (opcode == effEditIdle && mCrashInIdle) {
      // raise() delivers the signal to the calling thread before it returns, so the fault happens
      // inside the editor's call, as a real one would.
      std::raise(SIGSEGV);
    }
    if (opcode == effEditIdle && mThrowInIdle) {
      throw std::runtime_error("idle");
    }
    return 0;
  }
  std::vector<int32_t> Opcodes() const {
    std::vector<int32_t> codes;
    for (const TCall& call : mCalls) {
      codes.push_back(call.mOpcode);
    }
    return codes;
  }
  // The lambda captures this fake by pointer, so the fake must outlive the editor. The tests
  // declare it before the editor, which makes it the later one to be destroyed.
  TThirdPartyVstEditor::TDispatcher Dispatcher() {
    return [this](int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
      return Dispatch(opcode, index, value, ptr, opt);
    };
  }

  // The order is top, left, bottom, right: this is 300 wide and 150 high.
  ERect mRect{0, 0, 150, 300};
  bool mRectBeforeOpen = true;
  bool mRectAfterOpen = true;
  bool mCrashInIdle = false;
  bool mThrowInIdle = false;
  int mRectCalls = 0;
  int32_t mWheelIndex = 0;
  float mWheelDistance = 0.0f;
  std::vector<TCall> mCalls;
};

TEST_F(PluginEditorWindowTest, Vst2OpeningCallsTheEditorOpcodesInOrderAndSizesTheFrame) {
  TFakeVst2Editor plugin;
  TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"Synth"), TString(u"Synth"), TString(u"/opt/vst/Synth.so"));
  // Serves only as a recognisable address for the parent handle; its value is not used.
  int parent = 0;
  editor.Open(TPointT<int>(-1, -1), &parent);
  ASSERT_TRUE(editor.IsOpen());
  // The rectangle is asked for twice: once to size the frame before the plug-in opens, and once
  // afterwards, when the plug-in may know better. One idle call ends the opening.
  EXPECT_EQ(plugin.Opcodes(), (std::vector<int32_t>{effEditGetRect, effEditOpen, effSetEditKnobMode, effEditGetRect,
                                                     effEditIdle}));
  EXPECT_EQ(plugin.mCalls[1].mPtr, Window().PluginParentHandle());
  EXPECT_EQ(plugin.mCalls[2].mValue, 2);
  EXPECT_EQ(Window().mParent, &parent);
  EXPECT_FALSE(Window().mResizable);
  // The plug-in area above the 20-pixel strip, centred in the work area.
  EXPECT_EQ(Window().mClient, TPointT<int>(300, 170));
  EXPECT_EQ(editor.EditorSize(), TPointT<int>(300, 150));
  // The expected outer window is 302 × 192 for a client area of 300 × 170, which puts it at (349,
  // 304) in a work area of 1000 × 800.
  EXPECT_EQ(Window().mPosition, TPointT<int>((1000 - 302) / 2, (800 - 192) / 2));
  EXPECT_TRUE(Logged("VstPlugs: Opening the editor of the plugin in '/opt/vst'"));

  // The application's GUI idle steps reach the plug-in.
  const size_t opened = plugin.mCalls.size();
  TPtr<TApplicationEvent> idle(new TGuiIdleEvent());
  TApplicationEventQueue::Instance()->SendEvent(idle.Get());
  // Exactly one more call: one idle event must not be passed on twice.
  ASSERT_EQ(plugin.mCalls.size(), opened + 1);
  EXPECT_EQ(plugin.Opcodes().back(), effEditIdle);
  editor.Close();
  // The same event is sent again after closing. The total of opened + 2 is the idle call from
  // before and effEditClose; a further idle call would mean the closed editor still listens to the
  // queue.
  TApplicationEventQueue::Instance()->SendEvent(idle.Get());
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_EQ(plugin.Opcodes().back(), effEditClose);
  EXPECT_EQ(plugin.mCalls.size(), opened + 2);
  EXPECT_EQ(TFakePluginFrameWindow::sDestroyed, 1);
}

TEST_F(PluginEditorWindowTest, Vst2RectangleRules) {
  {
    // None before opening: 200 × 200 until the plug-in tells its size.
    TFakeVst2Editor plugin;
    plugin.mRectBeforeOpen = false;
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
    TFakePluginFrameWindow* created = nullptr;
    editor.Open(TPointT<int>(-1, -1), nullptr);
    created = TFakePluginFrameWindow::sLast;
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(editor.IsOpen());
    EXPECT_EQ(created->mSizes.size(), 0u);
    // The first query gave nothing and the second gave the 300 × 150 rectangle, so the later
    // answer replaces the provisional size.
    EXPECT_EQ(editor.EditorSize(), TPointT<int>(300, 150));
  }
  // Clears the counters so that the comparison of created and destroyed windows below covers the
  // next editor only.
  TFakePluginFrameWindow::Reset();
  {
    TFakeVst2Editor plugin;
    plugin.mRectBeforeOpen = false;
    plugin.mRectAfterOpen = false;
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"B"), TString(u"B"), TString(u"/b.so"));
    // Both queries fail here, and the second comes after effEditOpen. Giving up at that point
    // means undoing the opening: the plug-in gets effEditClose and the frame is destroyed.
    editor.Open(TPointT<int>(-1, -1), nullptr);
    EXPECT_FALSE(editor.IsOpen());
    EXPECT_FALSE(editor.HasFrame());
    EXPECT_EQ(TFakePluginFrameWindow::sCreated, TFakePluginFrameWindow::sDestroyed);
    EXPECT_TRUE(Logged("VstPlugs: Plugin passed invalid or empty rect. FAILED to open the editor..."));
    EXPECT_EQ(plugin.Opcodes().back(), effEditClose);
  }
  {
    // A 0 × 0 editor gets the smallest plug-in area.
    TFakeVst2Editor plugin;
    // A rectangle that is handed over but empty differs from none at all: the editor opens and is
    // raised to the minimum instead of failing.
    plugin.mRect = ERect{0, 0, 0, 0};
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"C"), TString(u"C"), TString(u"/c.so"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    EXPECT_EQ(editor.EditorSize(), TPointT<int>(20, 20));
  }
}

TEST_F(PluginEditorWindowTest, Vst2WithoutAWindowSystemTheEditorStaysClosed) {
  InstallPluginFrameWindowFactory(nullptr);
  TFakeVst2Editor plugin;
  TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_TRUE(Logged("VstPlugs: Plugin window already is open. FAILED to open the editor..."));
  // The rectangle query precedes the creation of the frame and is the only call made. As
  // effEditOpen was never sent, effEditClose must not be sent either.
  EXPECT_EQ(plugin.Opcodes(), (std::vector<int32_t>{effEditGetRect}));
}

TEST_F(PluginEditorWindowTest, TheStripAndTheSmallestAreaScaleWithTheScreensDpi) {
  for (const int dpi : {96, 144}) {
    TFakePluginFrameWindow::Reset();
    TFakePluginFrameWindow::sDpi = dpi;
    TFakeVst2Editor plugin;
    plugin.mRect = ERect{0, 0, 5, 5};
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    // The strip and the smallest plug-in area share the base length of 20. At 144 DPI both become
    // 30, so the 5 × 5 plug-in gets an area of 30 × 30 in a client area of 30 × 60.
    const int strip = dpi == 96 ? 20 : 30;
    EXPECT_EQ(editor.Dpi(), dpi);
    EXPECT_EQ(Window().mClient, TPointT<int>(strip, strip + strip)) << dpi;
    EXPECT_EQ(editor.EditorSize(), TPointT<int>(strip, strip)) << dpi;
  }
}

TEST_F(PluginEditorWindowTest, TheCloseBoxStoresThePositionAndReopeningRestoresItScaled) {
  TFakeVst2Editor plugin;
  TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  editor.SetWindowPosition(200, 100);
  // The request arrives through the listener, as from the user, and must do all that Close() does:
  // end the editor, drop the frame and keep the position.
  Window().mListener->OnFrameCloseRequested();
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_FALSE(editor.HasFrame());
  EXPECT_EQ(editor.StoredPosition(), TPointT<int>(200, 100));

  editor.Open(editor.StoredPosition(), nullptr);
  EXPECT_EQ(Window().mPosition, TPointT<int>(200, 100));
  editor.Close();
  // Stored at 96 DPI, shown on a 144-DPI screen.
  TFakePluginFrameWindow::sDpi = 144;
  editor.Open(editor.StoredPosition(), nullptr);
  // The editor remembers the DPI along with the position: (200, 100) from 96 DPI becomes (300,
  // 150) at 144.
  EXPECT_EQ(Window().mPosition, TPointT<int>(300, 150));
  editor.Close();

  // A position the device kept from an earlier session is in the screen's pixels already: a
  // new editor on the same screen opens there, unscaled, however often that repeats.
  TThirdPartyVstEditor next(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  // The screen is still at 144 DPI here. Scaling once more by 144 / 96 would move the window to
  // (450, 225), and further at each new session.
  next.Open(TPointT<int>(300, 150), nullptr);
  EXPECT_EQ(Window().mPosition, TPointT<int>(300, 150));
  next.Close();
  EXPECT_EQ(next.StoredPosition(), TPointT<int>(300, 150));
}

TEST_F(PluginEditorWindowTest, EnableKeyboardHandsTheKeysToThePluginAndBack) {
  TFakeVst2Editor plugin;
  TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(Window().mKeyboardShown);
  EXPECT_FALSE(Window().mKeysToPlugin);
  // The check box writes the shared preference and switches the key routing as well, so both are
  // checked after each toggle.
  Window().mListener->OnKeyboardAccessToggled(true);
  EXPECT_TRUE(TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.Value());
  EXPECT_TRUE(Window().mKeysToPlugin);
  Window().mListener->OnKeyboardAccessToggled(false);
  EXPECT_FALSE(TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.Value());
  EXPECT_FALSE(Window().mKeysToPlugin);
  editor.Close();
  // The next editor starts with the stored choice.
  TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(true);
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_TRUE(Window().mKeyboardShown);
  EXPECT_TRUE(Window().mKeysToPlugin);

  // A second editor's check box (or the preferences) change the first one's too.
  TFakePluginFrameWindow& first = Window();
  TFakeVst2Editor other;
  TThirdPartyVstEditor second(other.Dispatcher(), TString(u"B"), TString(u"B"), TString(u"/b.so"));
  second.Open(TPointT<int>(-1, -1), nullptr);
  // Toggled on the second window, yet checked on the first: the change can reach it only through
  // the shared preference.
  Window().mListener->OnKeyboardAccessToggled(false);
  EXPECT_FALSE(first.mKeyboardShown);
  EXPECT_FALSE(first.mKeysToPlugin);
  second.Close();
  editor.Close();
  // A closed editor has stopped following: nothing reaches its destroyed window.
  TGraphPortPrefs::Instance()->mEnableExternEditorKeyboardAccess.SetValue(true);
}

TEST_F(PluginEditorWindowTest, Vst2ACrashInTheIdleCallIsReportedOnceAndStopsTheEditorCalls) {
  // A hardware fault, or a C++ exception the plug-in lets out.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "an exception" : "a crash");
    mStatus.clear();
    TFakeVst2Editor plugin;
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"Crashy"), TString(u"Crashy"), TString(u"/c.so"));
    // The fault flag is set only after opening, because opening sends an effEditIdle itself and
    // would already fail there.
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    (throws ? plugin.mThrowInIdle : plugin.mCrashInIdle) = true;
    const size_t callsBefore = plugin.mCalls.size();
    // The first call is recorded and then faults. The second must stop at the editor, which is why
    // the count rises by one and a single status message appears.
    editor.RunIdle();
    editor.RunIdle();
    EXPECT_TRUE(editor.HasFaulted());
    EXPECT_EQ(plugin.mCalls.size(), callsBefore + 1);
    ASSERT_EQ(mStatus.size(), 1u);
    EXPECT_EQ(mStatus[0].second, 2);
    // rfind() with position 0 looks at the start only, so this is a "begins with" check that
    // leaves the rest of the message free.
    EXPECT_EQ(mStatus[0].first.rfind("Ouch. The VST plugin 'Crashy' crashed in its editor window.", 0), 0u);
    EXPECT_NE(mStatus[0].first.find("save the current document under a !new! name"), std::string::npos);
    editor.Close();
    EXPECT_FALSE(editor.HasFrame());
    // No editor call after the fault, not even the close.
    EXPECT_EQ(plugin.mCalls.size(), callsBefore + 1);
  }
}

TEST_F(PluginEditorWindowTest, Vst2TheFramesActivationReachesOldPluginsAndTheWheelEveryOne) {
  for (const bool before24 : {true, false}) {
    SCOPED_TRACE(before24 ? "VST 2.3" : "VST 2.4");
    TFakeVst2Editor plugin;
    TThirdPartyVstEditor editor(plugin.Dispatcher(), TString(u"A"), TString(u"A"), TString(u"/a.so"));
    editor.SetReportsVersionBefore24(before24);
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    // Drops the calls of the opening, so the comparison below sees only what the three listener
    // calls cause.
    plugin.mCalls.clear();
    Window().mListener->OnFrameActivated(true);
    Window().mListener->OnFrameActivated(false);
    Window().mListener->OnFrameWheel(-240);
    std::vector<int32_t> expected{effVendorSpecific};
    if (before24) {
      // Activation gives effEditTop and deactivation effEditSleep, both ahead of the wheel call. A
      // plug-in that isn't reported as older than 2.4 gets neither.
      expected.insert(expected.begin(), {effEditTop, effEditSleep});
    }
    EXPECT_EQ(plugin.Opcodes(), expected);
    const TFakeVst2Editor::TCall& wheel = plugin.mCalls.back();
    EXPECT_EQ(wheel.mValue, 0x57686565);
    // 120 wheel units make one step, so -240 arrives as -2 with its direction kept.
    EXPECT_FLOAT_EQ(plugin.mWheelDistance, -2.0f);
    EXPECT_EQ(plugin.mWheelIndex, 0x73744341);
    editor.Close();
  }
}

// ---- VST3

class TFakePlugView : public IPlugView {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** object) override {
    *object = nullptr;
    return kNoInterface;
  }
  // Only counts and never deletes, because the tests keep their views on the stack. A leaked or
  // surplus reference shows up as a wrong number at the end.
  uint32 PLUGIN_API addRef() override { return ++mReferences; }
  uint32 PLUGIN_API release() override { return --mReferences; }
  tresult PLUGIN_API isPlatformTypeSupported(FIDString) override { return kResultTrue; }
  tresult PLUGIN_API attached(void* parent, FIDString type) override {
    mParent = parent;
    mType = type;
    return mAttachResult;
  }
  tresult PLUGIN_API removed() override {
    ++mRemoved;
    return kResultOk;
  }
  // The crash is checked before the exception, and both before recording, so mWheels holds only
  // the turns that were handled.
  tresult PLUGIN_API onWheel(float distance) override {
    if (mWheelCrashes) {
      std::raise(SIGSEGV);
    }
    if (mWheelThrows) {
      throw std::runtime_error("wheel");
    }
    mWheels.push_back(distance);
    return kResultTrue;
  }
  tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
  tresult PLUGIN_API getSize(ViewRect* size) override {
    // Fails as many calls as the counter says and then succeeds, leaving the caller's rectangle
    // untouched on failure. This lets a test choose whether the query before attaching, or also
    // the one after it, goes wrong.
    if (mGetSizeFailures > 0) {
      --mGetSizeFailures;
      return kResultFalse;
    }
    *size = mSize;
    return kResultOk;
  }
  tresult PLUGIN_API onSize(ViewRect* newSize) override {
    mOnSizes.push_back(*newSize);
    // Imitates a view that asks for another size while it is being told one. The editor has to
    // answer the nested request without sending onSize again, otherwise the two would call each
    // other without end.
    if (mResizeFromOnSize && mFrame != nullptr) {
      ViewRect request(0, 0, 640, 480);
      mNestedAnswers.push_back(mFrame->resizeView(this, &request));
    }
    return kResultOk;
  }
  tresult PLUGIN_API onFocus(TBool state) override {
    mFocus.push_back(state != 0);
    return kResultOk;
  }
  tresult PLUGIN_API setFrame(IPlugFrame* frame) override {
    mFrame = frame;
    return kResultOk;
  }
  tresult PLUGIN_API canResize() override { return mCanResize ? kResultTrue : kResultFalse; }
  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override {
    // Whatever size is proposed, the view puts its own back, so it is fixed in practice even if
    // canResize() says yes. Without the flag the proposal stays unchanged, which means it is
    // accepted.
    if (mClampsToOwnSize) {
      *rect = ViewRect(0, 0, mSize.getWidth(), mSize.getHeight());
    }
    return kResultOk;
  }

  ViewRect mSize{0, 0, 400, 300};
  int mGetSizeFailures = 0;
  bool mCanResize = false;
  bool mClampsToOwnSize = false;
  bool mResizeFromOnSize = false;
  tresult mAttachResult = kResultOk;
  // Starts at 1 for the test's own reference, so a return to 1 shows that the editor gave back
  // everything it took.
  int mReferences = 1;
  int mRemoved = 0;
  void* mParent = nullptr;
  std::string mType;
  IPlugFrame* mFrame = nullptr;
  std::vector<ViewRect> mOnSizes;
  std::vector<tresult> mNestedAnswers;
  std::vector<bool> mFocus;
  // Crashing is the default. A test that wants the wheel delivered, or an exception instead, has
  // to switch this off first.
  bool mWheelCrashes = true;
  bool mWheelThrows = false;
  std::vector<float> mWheels;
};

// Adds a reference for the editor on each creation, which the editor has to release. The view is
// captured by reference and must outlive the editor.
TThirdPartyVst3Editor::TViewCreator Creator(TFakePlugView& view) {
  return [&view]() -> IPlugView* {
    view.addRef();
    return &view;
  };
}

TEST_F(PluginEditorWindowTest, Vst3OpeningAttachesTheViewAndSendsItsSizeAndFocus) {
  TFakePlugView view;
  {
    TThirdPartyVst3Editor editor(Creator(view), TString(u"Vendor: Synth"), TString(u"Synth"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    EXPECT_EQ(view.mFrame, static_cast<IPlugFrame*>(&editor));
    EXPECT_EQ(view.mParent, Window().PluginParentHandle());
    EXPECT_EQ(view.mType, "X11EmbedWindowID");
    // The view's 400 × 300 plus the strip of 20 below it. The view itself is told 300, without the
    // strip.
    EXPECT_EQ(Window().mClient, TPointT<int>(400, 320));
    ASSERT_EQ(view.mOnSizes.size(), 1u);
    EXPECT_EQ(view.mOnSizes[0].getHeight(), 300);
    EXPECT_EQ(view.mFocus, std::vector<bool>{true});
    // Closing undoes each step of the opening: the view is removed once, loses its frame pointer
    // and gets its reference back.
    editor.Close();
    EXPECT_EQ(view.mRemoved, 1);
    EXPECT_EQ(view.mFrame, nullptr);
    EXPECT_EQ(view.mReferences, 1);
  }
  // An attach refusal leaves no frame and no reference.
  TFakePlugView refusing;
  refusing.mAttachResult = kResultFalse;
  TThirdPartyVst3Editor editor(Creator(refusing), TString(u"A"), TString(u"A"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_FALSE(editor.HasFrame());
  EXPECT_EQ(refusing.mReferences, 1);
  EXPECT_TRUE(Logged("Vst3Plugs: Failed to attach plugin editor (1). FAILED to open the editor..."));
}

TEST_F(PluginEditorWindowTest, Vst3TheFramesActivationFocusesTheViewAndTheWheelTurnsIt) {
  TFakePlugView view;
  // The fake crashes on the wheel unless told otherwise.
  view.mWheelCrashes = false;
  TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  ASSERT_TRUE(editor.IsOpen());
  // Opening has already sent one focus call, which would otherwise stand in front of the two
  // expected here.
  view.mFocus.clear();
  Window().mListener->OnFrameActivated(false);
  Window().mListener->OnFrameActivated(true);
  Window().mListener->OnFrameWheel(120);
  EXPECT_EQ(view.mFocus, (std::vector<bool>{false, true}));
  EXPECT_EQ(view.mWheels, std::vector<float>{1.0f});
  editor.Close();
}

TEST_F(PluginEditorWindowTest, Vst3AFailingGetSizeStartsAt100By100) {
  {
    TFakePlugView view;
    // One failure uses up the query made before the frame exists. The frame is therefore created
    // for 100 × 100 plus the strip, and the query after attaching succeeds.
    view.mGetSizeFailures = 1;
    TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    EXPECT_EQ(Window().mCreatedClient, TPointT<int>(100, 120));
    // The size the view tells once attached is the one shown.
    EXPECT_EQ(editor.EditorSize(), TPointT<int>(400, 300));
  }
  // Still none once attached: the editor stays closed and leaves no frame.
  TFakePluginFrameWindow::Reset();
  TFakePlugView view;
  // Two failures cover the query before attaching and the one after it. The view is attached by
  // then, so giving up must also call removed() once and release the reference.
  view.mGetSizeFailures = 2;
  TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_FALSE(editor.IsOpen());
  EXPECT_FALSE(editor.HasFrame());
  EXPECT_EQ(TFakePluginFrameWindow::sCreated, TFakePluginFrameWindow::sDestroyed);
  EXPECT_TRUE(Logged("Vst3Plugs: Plugin passed invalid or empty rect. FAILED to open the editor..."));
  EXPECT_EQ(view.mReferences, 1);
  EXPECT_EQ(view.mRemoved, 1);
}

TEST_F(PluginEditorWindowTest, Vst3TheConstraintProbeDecidesWhetherTheFrameCanBeResized) {
  struct TCase {
    bool mCanResize, mClamps, mResizable;
  };
  // A yes from canResize() is not enough. The frame becomes resizable only if the view also
  // accepts a different size, so the third case, which falls back to its own size, stays fixed.
  for (const TCase& entry : {TCase{false, false, false}, TCase{true, false, true}, TCase{true, true, false}}) {
    TFakePluginFrameWindow::Reset();
    TFakePlugView view;
    view.mCanResize = entry.mCanResize;
    view.mClampsToOwnSize = entry.mClamps;
    TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    EXPECT_EQ(Window().mResizable, entry.mResizable) << entry.mCanResize << entry.mClamps;
  }
}

TEST_F(PluginEditorWindowTest, Vst3ResizeViewRaisesTinySizesAndAnswersReentrantCallsAtOnce) {
  TFakePlugView view;
  TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  ASSERT_TRUE(editor.IsOpen());
  ViewRect tiny(0, 0, 5, 5);
  EXPECT_EQ(editor.resizeView(&view, &tiny), kResultOk);
  // 10 × 10 asked for, the smallest area S(20) × S(20) applied.
  EXPECT_EQ(Window().mSizes.back(), TPointT<int>(20, 40));
  // The first entry comes from the opening, the second from this request. The view is told the
  // raised 20 × 20, not the 5 × 5 it asked for.
  ASSERT_EQ(view.mOnSizes.size(), 2u);
  EXPECT_EQ(view.mOnSizes[1].getWidth(), 20);
  EXPECT_EQ(view.mOnSizes[1].getHeight(), 20);

  view.mResizeFromOnSize = true;
  ViewRect bigger(0, 0, 500, 400);
  EXPECT_EQ(editor.resizeView(&view, &bigger), kResultOk);
  // The nested request is answered with success but not carried out: there is just one further
  // onSize, and the client area follows the outer request, 400 + 20 = 420, not the nested 640 ×
  // 480.
  EXPECT_EQ(view.mNestedAnswers, std::vector<tresult>{kResultOk});
  EXPECT_EQ(view.mOnSizes.size(), 3u);
  EXPECT_EQ(Window().mClient, TPointT<int>(500, 420));

  TFakePlugView other;
  // A request is taken only from the editor's own view and only with a rectangle.
  EXPECT_EQ(editor.resizeView(&other, &bigger), kInvalidArgument);
  EXPECT_EQ(editor.resizeView(&view, nullptr), kInvalidArgument);
}

TEST_F(PluginEditorWindowTest, Vst3KorgViewsInAnyCaseGetTheTallerOnSize) {
  for (const char16_t* name : {u"Korg: Wavestation", u"KORG: opsix", u"kOrG: x"}) {
    TFakePluginFrameWindow::Reset();
    TFakePlugView view;
    TThirdPartyVst3Editor editor(Creator(view), TString(name), TString(name));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_EQ(view.mOnSizes.size(), 1u);
    // 320 instead of the view's own 300, the difference being the 20 of the strip.
    EXPECT_EQ(view.mOnSizes[0].getHeight(), 320);
  }
  TFakePlugView view;
  // Begins with the same four letters but without the colon after them, so the name must not match
  // and the usual height applies.
  TThirdPartyVst3Editor editor(Creator(view), TString(u"Korgish: x"), TString(u"x"));
  editor.Open(TPointT<int>(-1, -1), nullptr);
  EXPECT_EQ(view.mOnSizes.at(0).getHeight(), 300);
}

TEST_F(PluginEditorWindowTest, Vst3FrameInterfaces) {
  TFakePlugView view;
  TThirdPartyVst3Editor editor(Creator(view), TString(u"A"), TString(u"A"));
  // Preset to a non-null address, so that a pointer written by the call can be told from one left
  // alone.
  void* object = &view;
  EXPECT_EQ(editor.queryInterface(IPlugFrame_iid, &object), kResultOk);
  EXPECT_EQ(object, static_cast<IPlugFrame*>(&editor));
  EXPECT_EQ(editor.queryInterface(FUnknown_iid, &object), kResultOk);
  // Made non-null again, because a refused query must clear the pointer as well as answer
  // kNoInterface.
  object = &view;
  EXPECT_EQ(editor.queryInterface(IPlugViewContentScaleSupport_iid, &object), kNoInterface);
  EXPECT_EQ(object, nullptr);
  // Without a hosted plug-in there is no run loop to hand out.
  EXPECT_EQ(editor.queryInterface(Linux::IRunLoop_iid, &object), kNoInterface);
  // Both answer the same fixed number: references to the frame don't decide how long the editor
  // lives.
  EXPECT_EQ(editor.addRef(), 1000u);
  EXPECT_EQ(editor.release(), 1000u);
}

TEST_F(PluginEditorWindowTest, Vst3ACrashInTheViewAnswersInternalErrorAndIsReportedOnce) {
  // A hardware fault, or a C++ exception the plug-in lets out.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "an exception" : "a crash");
    mStatus.clear();
    // The log is cleared for each pass, since the line from the first pass would otherwise satisfy
    // the check in the second.
    sLog().clear();
    TFakePlugView view;
    view.mWheelCrashes = !throws;
    view.mWheelThrows = throws;
    TThirdPartyVst3Editor editor(Creator(view), TString(u"Crashy"), TString(u"Crashy"));
    editor.Open(TPointT<int>(-1, -1), nullptr);
    ASSERT_TRUE(editor.IsOpen());
    // Both calls answer kInternalError, but the user is told only once.
    EXPECT_EQ(editor.OnMouseWheel(120), kInternalError);
    EXPECT_EQ(editor.OnMouseWheel(120), kInternalError);
    EXPECT_TRUE(editor.HasFaulted());
    ASSERT_EQ(mStatus.size(), 1u);
    EXPECT_EQ(mStatus[0].first.rfind("Ouch. The VST3 plugin 'Crashy' crashed in its editor window.", 0), 0u);
    EXPECT_TRUE(Logged("Vst3Plugs: Plugin 'Crashy' crashed while calling one of its plugin view functions!"));
    editor.Close();
    EXPECT_FALSE(editor.HasFrame());
    // Unlike a normal close, which calls removed() once, closing after a fault no longer does so,
    // yet the frame still goes.
    EXPECT_EQ(view.mRemoved, 0);
  }
}

}  // namespace
