/*
 * Runs the life of a plug-in editor inside a native frame window. Open and Close refuse nested
 * calls, announce the state change and leave the actual work to OpenEditor and CloseEditor. The
 * frame goes through CreateFrame, ShowFrame and DestroyFrame in that order, and reports user
 * actions back through the On... methods. Once shown, it follows the shared keyboard access
 * preference through a separate listener object. RunGuardedCall turns crashes and exceptions in
 * plug-in calls into a report and a false result.
 */
#include "views/plugins/ThirdPartyAudioPluginEditor.h"

#include "app/events/ApplicationEventListener.h"
#include "app/events/ApplicationEventQueue.h"
#include "app/events/ApplicationEvents.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/core/LogEntry.h"
#include "base/crash/CrashHandling.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"

#include <algorithm>
#include <atomic>

namespace {

// Null until a back end installs its factory; CreateFrame then returns false.
std::atomic<TPluginFrameWindowFactory> gFrameWindowFactory{nullptr};

}  // namespace

// Hears the instance's application events for an editor: the listener is a counted object of
// its own, the editor belongs to its plug-in.
class TPluginEditorEventListener : public TApplicationEventListener {
public:
  // The editor is held as a bare pointer, so its destructor must call Forget; afterwards both
  // handlers leave the editor alone, even if this object lives on.
  explicit TPluginEditorEventListener(TThirdPartyAudioPluginEditor* editor) : mEditor(editor) {}
  int32_t EventMask() const override { return TApplicationEvent::kApplicationEvents; }
  int32_t HandleEvent(TApplicationEvent* event) override {
    if (mEditor != nullptr) {
      mEditor->HandleApplicationEvent(event);
    }
    return 1;
  }
  void Forget() { mEditor = nullptr; }
  void OnKeyboardAccessChanged(TObservable*, int code) {
    if (mEditor != nullptr && (code == 0 || code == TObservable::kDidChange)) {
      mEditor->FollowKeyboardAccessPreference();
    }
  }

private:
  TThirdPartyAudioPluginEditor* mEditor;
};

void InstallPluginFrameWindowFactory(TPluginFrameWindowFactory factory) { gFrameWindowFactory.store(factory); }

TPluginFrameWindowFactory InstalledPluginFrameWindowFactory() { return gFrameWindowFactory.load(); }

int ScaleForDpi(int length, int dpi) {
  // The product is formed in 64 bits so that it cannot overflow. A length of 2 at 120 DPI gives
  // 240, and (240 + 48) / 96 = 3; −2 gives −3.
  const int64_t product = static_cast<int64_t>(length) * dpi;
  // Halves away from zero, as the system's MulDiv rounds.
  const int64_t rounded = product >= 0 ? (product + 48) / 96 : (product - 48) / 96;
  return static_cast<int>(rounded);
}

TPointT<int> ScaleStoredPosition(const TPointT<int>& position, int dpi, int storedDpi) {
  // (-1, -1) means no position and must pass unscaled: at twice the DPI it would become (-2, -2),
  // and ShowFrame would no longer centre the window. A position with just one coordinate at -1 is
  // scaled as usual.
  if (position.mX == -1 && position.mY == -1) {
    return position;
  }
  // An unknown stored DPI counts as 96, which also keeps the divisor above zero. The division cuts
  // fractions: 101 stored at 96 becomes 151 at 144, not 151.5.
  const int64_t from = storedDpi > 0 ? storedDpi : 96;
  return TPointT<int>(static_cast<int>(static_cast<int64_t>(position.mX) * dpi / from),
                      static_cast<int>(static_cast<int64_t>(position.mY) * dpi / from));
}

TThirdPartyAudioPluginEditor::TThirdPartyAudioPluginEditor(const TString& kindName, const TString& pluginName,
                                                           const TString& title)
    : mKindName(kindName), mPluginName(pluginName), mTitle(title) {
  // Without an event queue there is no listener, and ShowFrame then does not subscribe to the
  // preference either.
  if (TApplicationEventQueue::Instance() != nullptr) {
    mpEventListener = new TPluginEditorEventListener(this);
  }
}

TThirdPartyAudioPluginEditor::~TThirdPartyAudioPluginEditor() {
  if (mpEventListener) {
    static_cast<TPluginEditorEventListener*>(mpEventListener.Get())->Forget();
  }
  // The format editors close in their own destructors, while their plug-in calls still work;
  // a frame left here goes without plug-in calls.
  if (mFrame) {
    mFrame->Destroy();
  }
}

void TThirdPartyAudioPluginEditor::Open(const TPointT<int>& position, void* parentWindow) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mOpen || mBusy) {
    return;
  }
  // Compares the position as it was asked for, before clamping can change it.
  mOpensAtOwnPosition = position == mStoredPosition;
  const TPointT<int> placed = ClampEditorPosition(position);
  OpenStateObservable().Notify(TObservable::kWillChange);
  // While this is set, Open and Close return at once, so events handled during the plug-in's own
  // opening cannot start a second one.
  mBusy = true;
  mOpen = OpenEditor(placed, parentWindow);
  mBusy = false;
  // Sent even when OpenEditor failed, to pair with the kWillChange above; observers have to read
  // the state to learn the outcome.
  OpenStateObservable().Notify(TObservable::kDidChange);
}

void TThirdPartyAudioPluginEditor::Close() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mOpen || mBusy) {
    return;
  }
  // Read before CloseEditor, since WindowPosition gives (-1, -1) once the frame is gone. The DPI
  // is kept with the position so that it can be converted for another screen later.
  if (mFrame) {
    mStoredPosition = WindowPosition();
    mStoredPositionDpi = mDpi;
  }
  OpenStateObservable().Notify(TObservable::kWillChange);
  mBusy = true;
  // Already false while the editor closes, so a close request from the frame in the meantime is
  // ignored.
  mOpen = false;
  CloseEditor();
  mBusy = false;
  OpenStateObservable().Notify(TObservable::kDidChange);
}

TPointT<int> TThirdPartyAudioPluginEditor::EditorSize() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mFrame) {
    return {};
  }
  const TPointT<int> client = mFrame->ClientSize();
  // The client area includes the strip: a client height of 320 with a strip of 20 leaves 300 for
  // the plug-in.
  return TPointT<int>(client.mX, client.mY - Scaled(kStripHeight));
}

void TThirdPartyAudioPluginEditor::SetEditorSize(int width, int height) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A size asked for while mResizing is set is dropped, so it cannot start another resize of the
  // frame.
  if (mResizing || !mFrame) {
    return;
  }
  const int minimum = Scaled(kMinimumPluginLength);
  // The minimum applies to the plug-in's area alone; the strip is added afterwards and takes
  // nothing from it.
  mFrame->SetClientSize(std::max(width, minimum), std::max(height, minimum) + Scaled(kStripHeight));
}

TPointT<int> TThirdPartyAudioPluginEditor::WindowPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mFrame ? mFrame->Position() : TPointT<int>(-1, -1);
}

void TThirdPartyAudioPluginEditor::SetWindowPosition(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mFrame) {
    mFrame->Move(x, y);
  }
}

bool TThirdPartyAudioPluginEditor::CreateFrame(void* parentWindow, int width, int height, bool resizable) {
  const TPluginFrameWindowFactory factory = InstalledPluginFrameWindowFactory();
  if (factory == nullptr) {
    return false;
  }
  std::unique_ptr<TPluginFrameWindow> frame = factory();
  // The DPI is still 96 here: the frame's screen is not known before it exists.
  mDpi = 96;
  const int minimum = Scaled(kMinimumPluginLength);
  if (!frame || !frame->Create(parentWindow, std::max(width, minimum), std::max(height, minimum) + Scaled(kStripHeight),
                               resizable, mTitle, this)) {
    return false;
  }
  // Taken over only once Create has succeeded; after a failure mFrame is untouched and the local
  // frame is deleted on return.
  mFrame = std::move(frame);
  mParentWindow = parentWindow;
  // The real DPI is known from here on. ShowFrame works out the client size anew, so the size
  // given to Create is provisional.
  mDpi = std::max(mFrame->Dpi(), 1);
  return true;
}

void TThirdPartyAudioPluginEditor::ShowFrame(const TPointT<int>& position, int storedDpi, int width, int height) {
  if (!mFrame) {
    return;
  }
  const int minimum = Scaled(kMinimumPluginLength);
  const int clientWidth = std::max(width, minimum);
  const int clientHeight = std::max(height, minimum) + Scaled(kStripHeight);
  // A position of 300 stored at 96 DPI becomes 450 on a 144 DPI screen.
  TPointT<int> placed = ScaleStoredPosition(position, mDpi, storedDpi);
  if (placed.mX == -1 && placed.mY == -1) {
    const TRectT<int> area = mFrame->WorkArea();
    const TPointT<int> outer = mFrame->WindowSizeForClient(clientWidth, clientHeight);
    // Centres the outer size, decorations included: in an area starting at 0 and 1920 wide, a
    // window 820 wide goes to x = 550.
    placed = TPointT<int>(area.mX + (area.mWidth - outer.mX) / 2, area.mY + (area.mHeight - outer.mY) / 2);
  }
  const bool keyboardAccess = KeyboardAccessEnabled();
  mFrame->Show(placed.mX, placed.mY, clientWidth, clientHeight, keyboardAccess);
  // From here FollowKeyboardAccessPreference acts on the frame, and DestroyFrame knows that it has
  // to unhook it.
  mShown = true;
  mFrame->RouteKeyboardToPlugin(keyboardAccess);
  mFrame->Invalidate();
  // The check box and the routing follow the preference however it changes (another editor's
  // check box, the preferences).
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  // The flag keeps a second ShowFrame from adding the notifier twice, as UnhookFrame removes it
  // once.
  if (prefs != nullptr && mpEventListener && !mObservesKeyboardAccess) {
    prefs->mEnableExternEditorKeyboardAccess.AddNotifier(
        static_cast<TPluginEditorEventListener*>(mpEventListener.Get()),
        &TPluginEditorEventListener::OnKeyboardAccessChanged);
    mObservesKeyboardAccess = true;
  }
}

void TThirdPartyAudioPluginEditor::UnhookFrame() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (prefs != nullptr && mObservesKeyboardAccess) {
    prefs->mEnableExternEditorKeyboardAccess.RemoveNotifier(
        static_cast<TPluginEditorEventListener*>(mpEventListener.Get()),
        &TPluginEditorEventListener::OnKeyboardAccessChanged);
  }
  // Cleared even when the preferences are already gone, so that a later ShowFrame can subscribe
  // again.
  mObservesKeyboardAccess = false;
  mShown = false;
}

void TThirdPartyAudioPluginEditor::FollowKeyboardAccessPreference() {
  // Before the frame is shown there is nothing to follow, as ShowFrame reads the preference
  // itself.
  if (!mFrame || !mShown) {
    return;
  }
  const bool enabled = KeyboardAccessEnabled();
  mFrame->SetKeyboardAccessShown(enabled);
  mFrame->RouteKeyboardToPlugin(enabled);
}

void TThirdPartyAudioPluginEditor::DestroyFrame() {
  if (mShown) {
    UnhookFrame();
  }
  if (mFrame) {
    // Moved out first, so that mFrame is already null if destroying the window calls back into
    // this editor.
    std::unique_ptr<TPluginFrameWindow> frame = std::move(mFrame);
    frame->Destroy();
  }
  mParentWindow = nullptr;
}

bool TThirdPartyAudioPluginEditor::KeyboardAccessEnabled() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs != nullptr && prefs->mEnableExternEditorKeyboardAccess.Value();
}

TString TThirdPartyAudioPluginEditor::CrashMessage(const TString& kindName, const TString& pluginName) {
  return FormatWithStrings2(
      TString(u"Ouch. The %s plugin '%s' crashed in its editor window.\n\nIMPORTANT: This is a fatal error. Please "
              u"save the current document under a !new! name to prevent losing important data.\n\nIt's most likely "
              u"that this is a bug in the VST plugin, so please report this problem to the authors of this plugin in "
              u"order to get the problem fixed!"),
      kindName.IsEmpty() ? TString(u"Unknown Plugin Type") : kindName,
      pluginName.IsEmpty() ? TString(u"Unknown") : pluginName);
}

void TThirdPartyAudioPluginEditor::ReportCrash() {
  WriteLogEntry(TString(u"PluginEditors"),
                FormatWithStrings2(TString(u"The %s plugin '%s' crashed in its editor window."), mKindName, mPluginName));
  if (mCrashReportPending) {
    // Cleared before the message is shown, so a further crash in the meantime does not show it
    // again. The log entry above is written for each crash.
    mCrashReportPending = false;
    ShowStatusMessage(CrashMessage(mKindName, mPluginName), 2);
  }
}

bool TThirdPartyAudioPluginEditor::RunGuardedCall(void (*function)(void*), void* context) {
  bool completed = false;
  // An exception out of the plug-in's editor code is its crash too: it must not unwind the
  // window's event handling, which is not written to be left that way.
  try {
    // On a false result the function may have stopped midway, so callers cannot count on what it
    // was to leave in context.
    completed = RunCrashCaught(function, context);
  } catch (...) {
    completed = false;
  }
  if (completed) {
    return true;
  }
  ReportCrash();
  return false;
}

void TThirdPartyAudioPluginEditor::OnFrameCloseRequested() {
  if (mOpen) {
    Close();
  }
}

// Nothing to update: EditorSize asks the frame for its current size instead of keeping a copy.
void TThirdPartyAudioPluginEditor::OnFrameResized(int, int) {}

void TThirdPartyAudioPluginEditor::OnKeyboardAccessToggled(bool enabled) {
  // Through the setter, so that the other open editors follow.
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    prefs->mEnableExternEditorKeyboardAccess.SetValue(enabled);
  }
  if (mFrame) {
    // The preference's notifier may already have done this through FollowKeyboardAccessPreference;
    // the direct call covers a frame without preferences or without a listener.
    mFrame->RouteKeyboardToPlugin(enabled);
  }
}

void TThirdPartyAudioPluginEditor::OnRandomClicked() {
  // The plug-in may be gone before its frame, in which case the click has no effect.
  if (TAudioPlugin* plugin = mpPlugin.Get()) {
    plugin->RandomizeParameters();
  }
}

void TThirdPartyAudioPluginEditor::OnPluginWindowClicked() {
  if (TAudioPlugin* plugin = mpPlugin.Get()) {
    // Nothing is stored here; the notice alone carries the wake-up request to its observers.
    plugin->WakeUpRequestObservable().Notify(TObservable::kDidChange);
  }
}
