#pragma once

// TThirdPartyAudioPluginEditor: the owner of the native window (TPluginFrameWindow) that holds a
// hosted VST2 or VST3 plug-in's own editor. It makes the frame, places it with the screen's DPI
// (a stored position is scaled by the current DPI over the one it was stored at), keeps the
// plug-in area at least S(20) square above the S(20) strip, routes the keyboard (while
// "Enable Keyboard" is off the frame keeps the focus and its keys go to the application's
// bindings; while it is on the plug-in's window gets the focus) and reports a crash in the
// plug-in's editor code once. The format editors (TThirdPartyVstEditor, TThirdPartyVst3Editor)
// derive from it and make the plug-in calls in OpenEditor and CloseEditor.
//
//   S(n) = n × DPI / 96, rounded to nearest (the window's DPI, 96 before the frame exists)
//
// GUI thread only.

#include "base/core/ReferenceCountable.h"
#include "base/core/WeakPtr.h"
#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginEditor.h"
#include "views/plugins/PluginFrameWindow.h"

#include <cstdint>
#include <memory>

class TApplicationEvent;
class TApplicationEventListener;

// n × dpi / 96 rounded to nearest, halves away from zero, with a 64-bit intermediate.
int ScaleForDpi(int length, int dpi);
// A stored position scaled from the DPI it was stored at to the current one; (-1, -1) (none
// stored) stays as it is. A stored DPI of 0 or less counts as 96.
TPointT<int> ScaleStoredPosition(const TPointT<int>& position, int dpi, int storedDpi);

class TThirdPartyAudioPluginEditor : public TAudioPluginEditor, protected TPluginFrameWindowListener {
public:
  static constexpr int kStripHeight = 20;
  static constexpr int kMinimumPluginLength = 20;

  // kindName: "VST", "VST3", ...; pluginName: the plug-in's own name; title: the window title.
  TThirdPartyAudioPluginEditor(const TString& kindName, const TString& pluginName, const TString& title);
  ~TThirdPartyAudioPluginEditor() override;

  // ---- TAudioPluginEditor
  bool IsOpen() const override { return mOpen; }
  // Ignored while open; a stored position is moved into its screen's work area first.
  void Open(const TPointT<int>& position, void* parentWindow) override;
  // Ignored while closed; stores the window position first.
  void Close() override;
  bool IsBusy() const override { return mBusy; }
  void SetSize(int width, int height) override { SetEditorSize(width, height); }

  // The plug-in area: the client size without the strip.
  TPointT<int> EditorSize() const;
  // Resizes the frame (not moving it) so that the plug-in area is at least S(20) square;
  // ignored while resizing.
  virtual void SetEditorSize(int width, int height);
  TPointT<int> WindowPosition() const;
  void SetWindowPosition(int x, int y);
  // The position stored at the last close ((-1, -1) before) and the DPI it was stored at.
  TPointT<int> StoredPosition() const { return mStoredPosition; }
  TPointT<int> ClosedPosition() const override { return mStoredPosition; }
  int StoredPositionDpi() const { return mStoredPositionDpi; }
  // The DPI the position being opened at was stored at: the one of this editor's last close
  // when it is that position, else the current one (a position kept elsewhere, in the device
  // across sessions, has the screen's pixels).
  int OpeningPositionDpi() const { return mOpensAtOwnPosition ? mStoredPositionDpi : mDpi; }

  int Dpi() const { return mDpi; }
  int Scaled(int length) const { return ScaleForDpi(length, mDpi); }
  bool HasFrame() const { return mFrame != nullptr; }
  bool IsShown() const { return mShown; }
  TPluginFrameWindow* Frame() const { return mFrame.get(); }
  // Whether the next crash in the plug-in's editor code is still reported.
  bool IsCrashReportPending() const { return mCrashReportPending; }

  // The fatal message of a crash in the editor code of the plug-in.
  static TString CrashMessage(const TString& kindName, const TString& pluginName);

protected:
  // Answer whether the editor opened; the base keeps it closed otherwise.
  virtual bool OpenEditor(const TPointT<int>& position, void* parentWindow) = 0;
  virtual void CloseEditor() = 0;

  // Makes the frame hidden, the plug-in area size given (raised to S(20) square, at 96 DPI);
  // the DPI is the frame's from now on. False when the window cannot be made (no factory).
  bool CreateFrame(void* parentWindow, int width, int height, bool resizable);
  // Places (the stored position scaled by DPI / storedDpi, else centred in the work area) and
  // shows the frame, routes the keyboard.
  void ShowFrame(const TPointT<int>& position, int storedDpi, int width, int height);
  void UnhookFrame();
  void DestroyFrame();
  // Shows and routes the keyboard access preference's value.
  void FollowKeyboardAccessPreference();

  // Logs and, the first time, shows the fatal message of a crash in the plug-in's editor.
  void ReportCrash();
  // Runs a call into the plug-in's editor code under the crash guard; false after a crash or a
  // C++ exception the plug-in let out (reported by ReportCrash).
  template <class TFunction>
  bool RunGuarded(TFunction&& function);

  static bool KeyboardAccessEnabled();
  bool IsResizing() const { return mResizing; }
  void SetResizing(bool resizing) { mResizing = resizing; }

  // ---- TPluginFrameWindowListener
  void OnFrameCloseRequested() override;
  void OnFrameResized(int clientWidth, int clientHeight) override;
  void OnKeyboardAccessToggled(bool enabled) override;
  void OnRandomClicked() override;
  void OnPluginWindowClicked() override;

  // The application events of the instance (GUI idle steps among them); none pass by while no
  // event queue exists.
  virtual void HandleApplicationEvent(TApplicationEvent* event) {}
  friend class TPluginEditorEventListener;

  // The hosted plug-in whose parameters "Random" changes and whose user interaction a click
  // into its window reports (a suspended plug-in device wakes up on it); none in tests.
  void SetPlugin(TAudioPlugin* plugin) { mpPlugin = plugin; }

  const TString mKindName;
  const TString mPluginName;
  const TString mTitle;

private:
  bool RunGuardedCall(void (*function)(void*), void* context);

  TWeakPtr<TAudioPlugin> mpPlugin;
  TPtr<TApplicationEventListener> mpEventListener;
  std::unique_ptr<TPluginFrameWindow> mFrame;
  void* mParentWindow = nullptr;
  int mDpi = 96;
  bool mOpen = false;
  bool mBusy = false;
  bool mShown = false;
  bool mResizing = false;
  bool mObservesKeyboardAccess = false;
  bool mCrashReportPending = true;
  TPointT<int> mStoredPosition{-1, -1};
  int mStoredPositionDpi = 96;
  bool mOpensAtOwnPosition = false;
};

template <class TFunction>
bool TThirdPartyAudioPluginEditor::RunGuarded(TFunction&& function) {
  using TCallable = std::remove_reference_t<TFunction>;
  return RunGuardedCall([](void* context) { (*static_cast<TCallable*>(context))(); },
                        const_cast<void*>(static_cast<const void*>(&function)));
}
