#pragma once

// TThirdPartyVstEditor: a hosted VST2 plug-in's own editor in the plug-in editor window. Opening
// asks the plug-in for its rectangle (200 × 200 when it gives none), makes the frame, hands the
// plug-in the frame's embedding window with effEditOpen, asks for linear knobs, asks for the
// rectangle again (none: the editor does not open and leaves no frame), shows the frame and
// sends one effEditIdle. While open, every idle step sends effEditIdle.
//
// The working directory is left alone while the plug-in opens its editor (changing it would
// race every other thread of the host); the plug-in's folder is logged instead. After a crash
// in its editor code the plug-in's editor is not called again.
//
// GUI thread only.

#include "hosting/vst2/Vst2Interface.h"
#include "views/plugins/ThirdPartyAudioPluginEditor.h"

#include <functional>

class TVstEditorPort;

class TThirdPartyVstEditor : public TThirdPartyAudioPluginEditor {
public:
  // The plug-in's dispatcher call (opcode, index, value, pointer, float).
  using TDispatcher = std::function<VstIntPtr(int32_t, int32_t, VstIntPtr, void*, float)>;

  static constexpr int kFallbackSize = 200;

  TThirdPartyVstEditor(TDispatcher dispatcher, const TString& pluginName, const TString& title,
                       const TString& pluginFilePath);
  ~TThirdPartyVstEditor() override;

  // The editor of a hosted plug-in: its dispatcher, names and file; the idle steps come from
  // the application's GUI idle events while the editor is open.
  static TThirdPartyVstEditor* CreateFor(TVstEditorPort& plug);

  // The idle step of an open editor (not while it opens).
  void RunIdle();
  // Forwards the wheel distance (in notches of 120) to the plug-in.
  void OnMouseWheel(int distance);
  // Whether a crash in the plug-in's editor code has stopped its editor calls.
  bool HasFaulted() const { return mFaulted; }
  // Plug-ins of VST versions before 2.4 are told when their window comes to the front
  // (effEditTop) and goes to the back (effEditSleep); later ones are not.
  void SetReportsVersionBefore24(bool before) { mVersionBefore24 = before; }

protected:
  void HandleApplicationEvent(TApplicationEvent* event) override;
  bool OpenEditor(const TPointT<int>& position, void* parentWindow) override;
  void CloseEditor() override;
  void OnFrameActivated(bool active) override;
  void OnFrameWheel(int distance) override { OnMouseWheel(distance); }

private:
  // The dispatcher call under the crash guard; 0 after a crash, and for every call after one.
  VstIntPtr Dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);
  // The plug-in's editor rectangle; false when it gives none.
  bool EditorRect(int& width, int& height);

  TDispatcher mDispatcher;
  const TString mPluginFilePath;
  bool mOpening = false;
  bool mFaulted = false;
  bool mVersionBefore24 = false;
};
