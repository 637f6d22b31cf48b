/*
 * Forwards editor operations through a port to a plug-in that runs in another process, and mirrors
 * what that process reports back. Requests only send; the open state follows in the two report
 * handlers, which the port's event handler calls. Those handlers and the preference's notifier all
 * use one function that brings the keyboard handler's registration in line with the current window
 * id and preference.
 */
#include "views/plugins/RemoteAudioPluginEditor.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "app/windows/MainWindowHolder.h"
#include "app/windows/Window.h"
#include "base/core/LogEntry.h"
#include "base/threads/ThreadManager.h"
#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/host/PluginEditorPorts.h"
#include "model/devices/AudioPlugin.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <string>

namespace {

// Null until a check is installed, and OnEditorOpened then accepts no window id. Atomic, so
// installing and reading need no lock.
std::atomic<TForeignWindowCheck> gRemoteEditorWindowCheck{nullptr};

TAudioPluginEditor* NewThirdPartyRemoteEditor(TRemoteEditorPort& plugin) {
  return new TRemoteAudioPluginEditor(&plugin);
}

}  // namespace

void InstallForeignWindowCheck(TForeignWindowCheck check) { gRemoteEditorWindowCheck.store(check); }

TForeignWindowCheck InstalledForeignWindowCheck() { return gRemoteEditorWindowCheck.load(); }

void InstallThirdPartyRemoteEditorCreator() { InstallRemoteEditorCreator(&NewThirdPartyRemoteEditor); }

void RemoveThirdPartyRemoteEditorCreator() { InstallRemoteEditorCreator(nullptr); }

// A null port is accepted: no event handler is set, and the operations that go through Port() then
// do nothing.
TRemoteAudioPluginEditor::TRemoteAudioPluginEditor(TRemoteEditorPort* plugin)
    : TObserver(kThreadRoleGui), mPlugin(plugin ? &plugin->EditedPlugin() : nullptr), mPort(plugin) {
  if (plugin) {
    plugin->SetEditorEventHandler([this](bool opened, uint32_t window, const TPointT<int>& position) {
      opened ? OnEditorOpened(window) : OnEditorClosed(position);
    });
  }
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    prefs->mEnableExternEditorKeyboardAccess
        .AddDidChangeNotifier<&TRemoteAudioPluginEditor::OnKeyboardAccessChanged>(this);
    mObservingPrefs = true;
  }
}

TRemoteAudioPluginEditor::~TRemoteAudioPluginEditor() {
  if (TRemoteEditorPort* plugin = Port()) {
    // The handler captured this editor, so it is cleared before the editor goes; a later report
    // would otherwise call into a destroyed object.
    plugin->SetEditorEventHandler(nullptr);
  }
  if (mObservingPrefs) {
    if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
      prefs->mEnableExternEditorKeyboardAccess
          .RemoveDidChangeNotifier<&TRemoteAudioPluginEditor::OnKeyboardAccessChanged>(this);
    }
  }
  // With the id at 0 no registration is wanted, so the update below takes the window out of the
  // keyboard handler.
  mWindow = 0;
  UpdateKeyboardRegistration();
}

// The weak pointer to the plug-in tells whether the bare port pointer may still be used, so
// methods fetch the port here instead of reading mPort.
TRemoteEditorPort* TRemoteAudioPluginEditor::Port() const { return mPlugin.Get() ? mPort : nullptr; }

bool TRemoteAudioPluginEditor::KeyboardAccess() {
  const TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  return prefs && prefs->mEnableExternEditorKeyboardAccess.Value();
}

void TRemoteAudioPluginEditor::Open(const TPointT<int>& position, void* parentWindow) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRemoteEditorPort* plugin = Port();
  if (!plugin) {
    return;
  }
  // Parents are X11 window ids, which are 32 bits wide: the cut to the request's field keeps them.
  const auto parent = reinterpret_cast<uintptr_t>(parentWindow);
  assert(parent <= UINT32_MAX);
  // (-1, -1) asks for the stored position, which is itself (-1, -1) until the first close report.
  // A first open may thus send no position, while a later one returns to where the window last
  // was.
  const TPointT<int> placed = position.mX == -1 && position.mY == -1 ? mStoredPosition : position;
  plugin->SendOpenEditor(placed.mX, placed.mY, static_cast<uint32_t>(parent));
  // Sent with each open because OnKeyboardAccessChanged forwards nothing while the editor is
  // closed.
  plugin->SendEditorKeyboardAccess(KeyboardAccess());
}

void TRemoteAudioPluginEditor::Close() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TRemoteEditorPort* plugin = Port()) {
    plugin->SendCloseEditor();
  }
}

TPointT<int> TRemoteAudioPluginEditor::WindowPosition() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TRemoteEditorPort* plugin = Port();
  return plugin ? plugin->AskEditorPosition() : TPointT<int>{0, 0};
}

void TRemoteAudioPluginEditor::SetWindowPosition(int x, int y) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TRemoteEditorPort* plugin = Port()) {
    plugin->SendMoveEditor(x, y);
  }
}

void TRemoteAudioPluginEditor::OnEditorOpened(uint32_t window) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TForeignWindowCheck check = InstalledForeignWindowCheck();
  if (window != 0 && check && check(window)) {
    mWindow = window;
  } else {
    // A refused id does not stop the editor from counting as open; it just gets no keyboard
    // registration.
    mWindow = 0;
    WriteLogEntry(TString("RemoteAudioPlugin"),
                  TString(u"Ignored the editor window id ") + TString(std::to_string(window).c_str()) +
                      TString(u" the plug-in server sent: it names no window of another program."));
  }
  // A repeated report can replace the window id without announcing the open state a second time.
  if (!mOpen) {
    OpenStateObservable().Notify(TObservable::kWillChange);
    mOpen = true;
    OpenStateObservable().Notify(TObservable::kDidChange);
  }
  UpdateKeyboardRegistration();
}

void TRemoteAudioPluginEditor::OnEditorClosed(const TPointT<int>& position) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The id, position and registration are settled before the open state is announced, so its
  // observers already find the new position.
  mWindow = 0;
  mStoredPosition = position;
  if (mStoredPositionValue) {
    mStoredPositionValue->SetValue(position);
  }
  UpdateKeyboardRegistration();
  if (mOpen) {
    OpenStateObservable().Notify(TObservable::kWillChange);
    mOpen = false;
    OpenStateObservable().Notify(TObservable::kDidChange);
  }
}

void TRemoteAudioPluginEditor::OnKeyboardAccessChanged() {
  if (TRemoteEditorPort* plugin = Port(); plugin && mOpen) {
    plugin->SendEditorKeyboardAccess(KeyboardAccess());
  }
  UpdateKeyboardRegistration();
}

void TRemoteAudioPluginEditor::UpdateKeyboardRegistration() {
  TWinKeyboardHandler* handler = TWinKeyboardHandler::Instance();
  // Registration is wanted for a known window while keyboard access is off. If window 5 is
  // registered and 7 is reported, the entry for 5 is removed and one for 7 added; turning access
  // on removes it without a replacement.
  const bool wanted = mWindow != 0 && !KeyboardAccess();
  if (mRegistered && (!wanted || mRegistered->mFocusHandle != mWindow)) {
    if (handler) {
      handler->RemoveWindow(*mRegistered);
    }
    mRegistered.reset();
  }
  if (wanted && !mRegistered && handler) {
    TWinKeyboardHandler::TWindowEntry entry;
    const TMainWindowHolder* holder = TMainWindowHolder::Current();
    entry.mWindow = holder ? holder->HeldMainWindow() : nullptr;
    entry.mFocusHandle = mWindow;
    handler->AddWindow(entry);
    // The entry is kept as it was added, so RemoveWindow gets the same values even if the main
    // window has changed since.
    mRegistered = entry;
  }
}
