// TApplication: the main window, its key bindings and the window operations of the global
// actions.

#include "app/application/Application.h"

#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "app/keyboard/KeyboardBindings.h"
#include "app/windows/Window.h"
#include "app/windows/WindowImpl.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/XmlDocument.h"

#include <vector>

namespace {

void AppKeysShowWarning(const TString& message) {
  ShowWarningMessage(message, TString(kProductName, TString::kEncodingUtf8));
}

// Gives 0 for a null window and for one whose native window does not exist.
TNativeWindowHandle AppKeysHandleOf(const TWindow* window) {
  return window && window->HasNativeWindow() ? static_cast<TNativeWindowHandle>(window->NativeWindow()->Handle())
                                             : 0;
}

}  // namespace

void TApplication::SetMainWindow(TWindow* window) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Null does not release the window; ReleaseMainWindow does that. Setting the same window again
  // must not reload the file over its current bindings.
  if (!window || window == mMainWindow.Get()) {
    return;
  }
  // Keeps the former window referenced until the new one has its handle and bindings.
  const TPtr<TWindow> previous = mMainWindow;
  mMainWindow = window;
  SetMainWindowHandle(AppKeysHandleOf(window));
  // Must follow the assignment of mMainWindow, whose bindings are the ones loaded.
  LoadKeyBindings(KeyBindingsFilePath());
}

void TApplication::ReleaseMainWindow() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMainWindow) {
    return;
  }
  // Saving comes before mMainWindow is cleared, because SaveKeyBindings takes the bindings from
  // it. Bindings without categories are not written, so they cannot replace a filled file.
  if (mMainWindow->KeyBindings() && mMainWindow->KeyBindings()->HasCategories() && !mKeyBindingsFileUnreadable) {
    SaveKeyBindings(KeyBindingsFilePath());
  }
  const TPtr<TWindow> released = mMainWindow;
  mMainWindow = nullptr;
  // Message boxes no longer belong to a window that goes away.
  const TNativeWindowHandle handle = AppKeysHandleOf(released.Get());
  // The handle is cleared just when it is still that of the released window; one set for another
  // window stays.
  if (handle != 0 && MainWindowHandle() == handle) {
    SetMainWindowHandle(0);
  }
}

void TApplication::LoadKeyBindings(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mMainWindow) {
    return;
  }
  // Each load starts afresh, so that a file that has become readable is saved again on release.
  mKeyBindingsFileUnreadable = false;
  // A missing file is no error: the window keeps the bindings it has.
  if (FileExists(path) && mMainWindow->KeyBindings()) {
    try {
      mMainWindow->KeyBindings()->LoadFromXmlFile(path);
    } catch (const TReadableException& exception) {
      // The defaults replace the bindings for this session only: writing them on release
      // would overwrite every assignment of a file that one bad edit made unreadable.
      mKeyBindingsFileUnreadable = true;
      const TString backup = path + TString(u".bak");
      TString message = exception.Message();
      if (CopyFileOrFolder(path, backup)) {
        message += TString(u"\n\nA copy of the unreadable file was kept as \"") + ExtractFileName(backup) +
                   TString(u"\".");
      }
      AppKeysShowWarning(message);
      // The load may have stopped partway; the reset drops whatever it had already changed.
      mMainWindow->ResetKeyBindings();
    }
  }
  RebuildKeybindings();
}

void TApplication::SaveKeyBindings(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKeyboardBindings* bindings = mMainWindow ? mMainWindow->KeyBindings() : nullptr;
  if (!bindings) {
    return;
  }
  // The XML save replaces the file whole, so a failed write never leaves a cut-off file.
  try {
    bindings->SaveToXmlFile(path, 0);
  } catch (const TReadableException& exception) {
    AppKeysShowWarning(exception.Message());
  }
}

// ---- window operations

void TApplication::FocusWindowBy(int step) {
  if (!mMainWindow) {
    return;
  }
  // The main window comes first, followed by its children of the same kind in their order; other
  // children are left out of the round.
  std::vector<TWindow*> windows{mMainWindow.Get()};
  for (const TPtr<TWindow>& child : mMainWindow->Children()) {
    if (child->Kind() == TWindow::kMainWindow) {
      windows.push_back(child.Get());
    }
  }
  const int count = static_cast<int>(windows.size());
  if (count < 2) {
    return;
  }
  // When none of them has the focus, the main window counts as focused, so a step of 1 goes to the
  // first child in the list.
  int focused = 0;
  for (int i = 0; i < count; ++i) {
    if (windows[static_cast<size_t>(i)]->HasKeyboardFocus()) {
      focused = i;
      break;
    }
  }
  // Adding the count keeps the index from going negative: with 3 windows, focus at 0 and step -1,
  // (0 - 1 + 3) % 3 gives 2, the last window.
  TWindow* next = windows[static_cast<size_t>((focused + step + count) % count)];
  if (next->HasNativeWindow()) {
    next->NativeWindow()->Activate();
  }
}

void TApplication::FocusNextWindow() { FocusWindowBy(1); }

void TApplication::FocusPreviousWindow() { FocusWindowBy(-1); }

bool TApplication::CanToggleFullScreen() const {
  const TWindowImpl* native = mMainWindow ? mMainWindow->NativeWindow() : nullptr;
  // A window that cannot be resized still qualifies while it is in full screen, so that it can get
  // back out.
  return native && mMainWindow->Kind() == TWindow::kMainWindow && (native->IsResizable() || native->IsFullScreen());
}

void TApplication::ToggleFullScreen() {
  TGraphPortPrefs* prefs = TGraphPortPrefs::Instance();
  if (!CanToggleFullScreen() || !prefs) {
    return;
  }
  // This is the new state, not the present one: false means that the window is about to go to full
  // screen.
  const bool windowed = !prefs->mWindowedMode.Value();
  prefs->mWindowedMode.SetValue(windowed);
  if (!windowed) {
    // Stores the centre of the window as the point for choosing the monitor: position (100, 50)
    // and size (800, 600) give (500, 350). It is read before the port applies the preference,
    // while the window is still in its old place.
    const TPointT<int> position = mMainWindow->GetScreenPosition();
    const TPointT<int> size = mMainWindow->NativeWindow()->ClientPixelSize();
    prefs->mFullScreenMonitorMatchPos.SetValue(TPointT<int>{position.mX + size.mX / 2, position.mY + size.mY / 2});
  }
  if (TGraphPort* port = TGraphPort::Instance()) {
    port->ApplyWindowedModePreference();
  }
}
