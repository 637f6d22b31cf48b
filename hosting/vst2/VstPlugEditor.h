#pragma once

// The editor object of a hosted VST2 plug-in with an editor of its own (effFlagsHasEditor):
// opening hands the parent window given (an X11 window id) to the plug-in with effEditOpen,
// closing sends effEditClose. While it is open the shell idle timer gives the plug-in its
// effEditIdle calls. It stands in for the views' native VST2 editor window and makes no
// window of its own: without a parent window it stays closed. GUI role only: the idle step
// too runs acting as the GUI role (RunEditorIdleInGuiRole).

#include "hosting/shell/ShellIdleTimers.h"
#include "model/devices/AudioPluginEditor.h"

#include <atomic>
#include <cstdint>

class TVstPlug;

class TVstPlugEditor final : public TAudioPluginEditor, private TShellIdleClient {
public:
  explicit TVstPlugEditor(TVstPlug& plug);
  ~TVstPlugEditor() override;

  bool IsOpen() const override { return mOpen.load(std::memory_order_acquire); }
  void Open(const TPointT<int>& position, void* parentWindow) override;
  void Close() override;
  void SetSize(int width, int height) override;

  // The rectangle the plug-in answers to effEditGetRect (empty when it gives none).
  TRectT<int> PluginRect() const;
  // The size last asked for with audioMasterSizeWindow (0, 0 before).
  int RequestedWidth() const { return mRequestedWidth.load(std::memory_order_relaxed); }
  int RequestedHeight() const { return mRequestedHeight.load(std::memory_order_relaxed); }
  // One effEditIdle while open: the shell idle timer's editor step.
  void RunIdleStep();

private:
  static void RunIdleStepOf(void* editor) { static_cast<TVstPlugEditor*>(editor)->RunIdleStep(); }
  int32_t IdleStorageIndex() const override { return mStorageIndex; }
  bool RunEditorIdle() override;

  TVstPlug& mPlug;
  int32_t mStorageIndex = 0;
  std::atomic<bool> mOpen{false};
  std::atomic<int> mRequestedWidth{0};
  std::atomic<int> mRequestedHeight{0};
};
