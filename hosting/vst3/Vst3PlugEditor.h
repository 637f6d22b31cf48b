#pragma once

// The least editor object of a hosted VST3 plug-in with a view of its own: opening attaches a
// new view to the parent window given (an X11 window id, TVst3Plug::OpenEditorView), closing
// removes it. It stands in for the views' native editor window (TThirdPartyVst3Editor) and
// makes no window of its own: without a parent window it stays closed. Plug-ins without a view
// get none here (the views' generic slider editor is not at this layer).

#include "model/devices/AudioPluginEditor.h"

class TVst3Plug;

class TVst3PlugEditor final : public TAudioPluginEditor {
public:
  explicit TVst3PlugEditor(TVst3Plug& plug) : mPlug(plug) {}
  bool IsOpen() const override;
  void Open(const TPointT<int>& position, void* parentWindow) override;
  void Close() override;

private:
  TVst3Plug& mPlug;
};
