#pragma once

// TVstEditor: the VST 2.4 editor of an instance. It puts the instance's GUI into the window the
// host offers (the open opcode's pointer is the host's X11 window id) and runs the GUI's frames
// from the host's idle opcode, or from the shells' idle timer while the host stops idling
// (TPluginEditorWindow holds the shared steps, and says when the timer draws: never during one
// of the host's calls into the editor, which this editor counts). Its effect (TVstPluginShell)
// owns it and sends it the editor opcodes; the editor knows the effect only as the host's
// callback.
//
//   opcode 13  get rectangle: (0, 0, height, width) of the GUI in host pixels, valid until the
//              next call
//   opcode 14  open; 15 close; 19 idle; 59, 60 keys (not taken); 61 knob mode (refused)
//
// The host keyboard workaround flags are worked out once per process from the host program's
// file name and the host's vendor string, and logged when they are set.

#include "shell/editor/PluginEditorWindow.h"
#include "shell/vst2/AEffEditor.h"
#include "shell/vst2/AudioEffectX.h"

#include <atomic>

class TVstEditor : public TPluginEditorWindow, public AEffEditor {
public:
  TVstEditor(AudioEffectX* effect, TAudioPluginShell::TGui* gui);
  ~TVstEditor() override;

  bool getRect(ERect** rect) override;
  bool open(void* parent) override;
  void close() override;
  bool isOpen() override { return IsEditorOpen(); }
  void idle() override;

  // The shells' idle timer, in the instance's storage: while the editor is open and no host
  // call into it is in progress nor its last idle call ended within
  // kHostIdleQuietMilliseconds, one frame in the GUI role under the role's lock
  // (TPluginEditorWindow::RunFrameFromTimer). False when the editor is closed.
  bool RunIdleFromTimer();

  // The process's flags (worked out at the first call, then kept).
  int32_t HostKeyboardWorkaroundFlags();
  // Tests: the next call works the flags out again.
  static void ForgetHostKeyboardWorkaroundFlags();

private:
  AudioEffectX* mpEffect;
  ERect mRect{};
  std::atomic<bool> mOpenForTimer{false};
};
