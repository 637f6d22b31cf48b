#pragma once

// TVst3PluginShell::TPluginEditor: the VST3 plug-in view of an instance ("editor"). It shows the
// instance's GUI inside the host's X11 window (platform type "X11EmbedWindowID" only) with the
// shared editor steps of TPluginEditorWindow, and runs its frames from the host frame's
// Linux run loop where the host offers one (a descriptor handler for our X connection and a
// timer at the frame period), else from the shells' idle timer.
//
//   attached      a null parent is logged and answered kResultOk; a reopen removes first
//   removed       run-loop handlers unregistered, the editor closed; without attach: logged,
//                 kResultFalse
//   getSize       the GUI's size in host pixels; onSize stores the host's rectangle and resizes
//                 the GUI only when the GUI asked for the size (RequestEditorResize); the frame's
//                 resizeView is called once the host call released its gate (RequestResize)
//   keys          taken while the full editor is shown
//
// The view holds a reference to the shell for its lifetime; after the shell's terminate every
// host call answers kResultFalse. Host calls run with the instance's storage current and the
// GUI role taken for the call, and are counted as the editor's host calls (the shells' timer
// draws no frame during one).

#include "shell/editor/PluginEditorWindow.h"
#include "shell/vst3/Vst3PluginShell.h"

#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/common/pluginview.h>

#include <atomic>
#include <cstdint>
#include <memory>

class TVst3HostRunLoop;

class TVst3PluginShell::TPluginEditor : public Steinberg::CPluginView {
public:
  explicit TPluginEditor(TVst3PluginShell* shell);
  ~TPluginEditor() override;

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;

  // The shell's resize request: the frame is asked for the host-pixel size; true when it
  // agreed. Inside a host call (the gate owned) the frame is asked once the call released the
  // gate, and the request is taken as granted; a refusal then forces the size
  // (TVst3PluginShell::ForceEditorSize) by a command to the GUI role.
  bool RequestResize(TEditorSize oldSize, TEditorSize newSize);
  // The shell's terminate: an attached view is removed; later host calls find no instance.
  void OnShellTerminated();
  // The shells' idle timer: with the editor open and no host run loop, one frame in the GUI
  // role under the role's lock unless a host call into the view is in progress
  // (TPluginEditorWindow::RunFrameFromTimer); false otherwise (the timer then serves the GUI
  // role itself). The shell holds its view lock around it, so that the view stays meanwhile.
  bool RunIdleFromTimer();

  bool IsOpen() const { return mWindow->IsEditorOpen(); }
  bool HasRunLoop() const { return mRunLoop != nullptr; }
  bool ExpectsResize() const { return mExpectResize.load(); }
  TPluginEditorWindow& EditorWindow() const { return *mWindow; }
  int32_t HostKeyboardWorkaroundFlags();

private:
  Steinberg::tresult Detach();

  TVst3PluginShell* mpShell;
  int32_t mStorageIndex;
  TPtr<TPluginEditorWindow> mWindow;
  std::unique_ptr<TVst3HostRunLoop> mRunLoop;
  // Set in the GUI role, cleared by a refusal that comes after the host call.
  std::atomic<bool> mExpectResize{false};
  // The size of the resize request queued with the gate's notices and not sent yet (width in
  // the high half, height in the low one); 0 for none.
  std::atomic<uint64_t> mQueuedResize{0};
  bool mTerminated = false;
  std::atomic<bool> mOpenForTimer{false};
  std::atomic<bool> mRunLoopForTimer{false};
};
