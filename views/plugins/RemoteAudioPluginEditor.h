#pragma once

// TRemoteAudioPluginEditor: the editor of a plug-in that runs in the plug-in server. The server
// opens the plug-in's own window in its process; this editor forwards the operations to it
// (open, close, keyboard access, window position) and follows the server's reports: the editor
// opened, with the id of its window, or closed, with the window's last position.
//
// The window id comes from another process. Before the id is used (registered with the
// keyboard handler, so that keys pressed while the window has the focus still reach the
// application while keyboard access is off) it is checked by the window system's back end: an
// id that names no window, or a window of this process's own connection, is ignored and the log
// says so. Without an installed check no id is used. GUI thread.

#include "app/windows/WinKeyboardHandler.h"
#include "base/core/WeakPtr.h"
#include "base/values/Point.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"
#include "model/devices/AudioPluginEditor.h"

#include <cstdint>
#include <optional>

class TObservable;
class TAudioPlugin;
class TRemoteEditorPort;

// Answers whether the id names an existing window of another client (the X11 back end checks
// it under its error trap). Null uninstalls. Process-wide.
using TForeignWindowCheck = bool (*)(uint32_t windowId);
void InstallForeignWindowCheck(TForeignWindowCheck check);
TForeignWindowCheck InstalledForeignWindowCheck();

class TRemoteAudioPluginEditor : public TAudioPluginEditor, public TObserver {
public:
  explicit TRemoteAudioPluginEditor(TRemoteEditorPort* plugin);
  ~TRemoteAudioPluginEditor() override;

  // As the server reported it.
  bool IsOpen() const override { return mOpen; }
  // Request 124 with the position ((-1, -1) for none) and the parent's X11 id, then 129 with the
  // keyboard access preference. The open state changes when the server reports it.
  void Open(const TPointT<int>& position, void* parentWindow) override;
  void Close() override;

  // 0 while no checked window is known.
  uint32_t NativeWindow() const { return mWindow; }
  // (0, 0) while not connected.
  TPointT<int> WindowPosition() const;
  void SetWindowPosition(int x, int y);
  // The position the server reported at the last close ((-1, -1) before).
  TPointT<int> StoredPosition() const { return mStoredPosition; }
  TPointT<int> ClosedPosition() const override { return mStoredPosition; }
  void SetStoredPositionValue(TObservableBaseType<TPointT<int>>* value) { mStoredPositionValue = value; }
  // Whether the window is registered with the keyboard handler.
  bool IsRegisteredForKeys() const { return mRegistered.has_value(); }

  // The server's reports (the plug-in forwards its events here).
  void OnEditorOpened(uint32_t window);
  void OnEditorClosed(const TPointT<int>& position);

private:
  static bool KeyboardAccess();
  void OnKeyboardAccessChanged();
  void UpdateKeyboardRegistration();

  // The port while its plug-in lives (the port is the plug-in's).
  TRemoteEditorPort* Port() const;

  TWeakPtr<TAudioPlugin> mPlugin;
  TRemoteEditorPort* mPort = nullptr;
  bool mOpen = false;
  uint32_t mWindow = 0;
  TPointT<int> mStoredPosition{-1, -1};
  TObservableBaseType<TPointT<int>>* mStoredPositionValue = nullptr;
  std::optional<TWinKeyboardHandler::TWindowEntry> mRegistered;
  bool mObservingPrefs = false;
};

// Makes TRemoteAudioPluginEditor the editor of server plug-ins made from now on.
void InstallThirdPartyRemoteEditorCreator();
void RemoveThirdPartyRemoteEditorCreator();
