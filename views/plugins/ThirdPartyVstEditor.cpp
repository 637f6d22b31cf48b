/*
 * Drives a VST2 editor through dispatcher opcodes, all of them sent by Dispatch, which goes silent
 * for good after the first crash. Opening brackets its work with mOpening, so idle steps and
 * activation messages arriving meanwhile are held back from a half-open editor. Closing ends the
 * plug-in's editor before its window is destroyed.
 */
#include "views/plugins/ThirdPartyVstEditor.h"

#include "app/events/ApplicationEvents.h"
#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"
#include "hosting/host/PluginEditorPorts.h"
#include "model/devices/AudioPlugin.h"

#include <cmath>
#include <filesystem>

TThirdPartyVstEditor::TThirdPartyVstEditor(TDispatcher dispatcher, const TString& pluginName, const TString& title,
                                           const TString& pluginFilePath)
    : TThirdPartyAudioPluginEditor(TString(u"VST"), pluginName, title),
      mDispatcher(std::move(dispatcher)),
      mPluginFilePath(pluginFilePath) {}

TThirdPartyVstEditor* TThirdPartyVstEditor::CreateFor(TVstEditorPort& plug) {
  // The dispatcher lambda holds the port by reference, so the port has to outlive the editor,
  // whose destructor may still send effEditClose.
  auto* editor = new TThirdPartyVstEditor(
      [&plug](int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
        return plug.Dispatch(opcode, index, value, ptr, opt);
      },
      plug.EditedPlugin().PluginName(), plug.EditedPlugin().DisplayName(), plug.EditedPlugin().PluginPath());
  editor->SetPlugin(&plug.EditedPlugin());
  editor->SetReportsVersionBefore24(plug.VstVersionLevel() < 5);
  return editor;
}

void TThirdPartyVstEditor::HandleApplicationEvent(TApplicationEvent* event) {
  if (dynamic_cast<TGuiIdleEvent*>(event) != nullptr) {
    RunIdle();
  }
}

TThirdPartyVstEditor::~TThirdPartyVstEditor() {
  // Done in this destructor because the base one could no longer reach the CloseEditor override.
  if (HasFrame()) {
    Close();
  }
}

// A 0 can be the plug-in's own answer or a skipped call; only mFaulted tells a crash apart.
VstIntPtr TThirdPartyVstEditor::Dispatch(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  if (mFaulted || !mDispatcher) {
    return 0;
  }
  VstIntPtr answer = 0;
  if (!RunGuarded([&] { answer = mDispatcher(opcode, index, value, ptr, opt); })) {
    mFaulted = true;
    return 0;
  }
  return answer;
}

bool TThirdPartyVstEditor::EditorRect(int& width, int& height) {
  // Success is judged by the pointer the plug-in fills in, not by its answer. Edges 10 and 410
  // give a width of 400. On false, both outputs are left untouched.
  ERect* rect = nullptr;
  Dispatch(effEditGetRect, 0, 0, &rect, 0.0f);
  if (rect == nullptr) {
    return false;
  }
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  return true;
}

bool TThirdPartyVstEditor::OpenEditor(const TPointT<int>& position, void* parentWindow) {
  mOpening = true;
  const std::string path = mPluginFilePath.ToStdString(TString::kEncodingUtf8);
  WriteLogEntry(TString(u"VstPlugs"),
                FormatWithString(TString(u"Opening the editor of the plugin in '%s'"),
                                 TString(std::filesystem::path(path).parent_path().string().c_str(),
                                         TString::kEncodingUtf8)));
  int width = kFallbackSize;
  int height = kFallbackSize;
  if (!EditorRect(width, height)) {
    width = kFallbackSize;
    height = kFallbackSize;
  }
  if (!CreateFrame(parentWindow, width, height, false)) {
    WriteLogEntry(TString(u"VstPlugs"), TString(u"Plugin window already is open. FAILED to open the editor..."));
    mOpening = false;
    return false;
  }
  // After an earlier crash this call is skipped, the rectangle query below then fails, and the new
  // frame is destroyed again.
  Dispatch(effEditOpen, 0, 0, Frame()->PluginParentHandle(), 0.0f);
  Dispatch(effSetEditKnobMode, 0, 2, nullptr, 0.0f);
  if (!EditorRect(width, height)) {
    WriteLogEntry(TString(u"VstPlugs"), TString(u"Plugin passed invalid or empty rect. FAILED to open the editor..."));
    // effEditOpen has already been sent, so it is paired with effEditClose while the window still
    // exists.
    Dispatch(effEditClose, 0, 0, nullptr, 0.0f);
    DestroyFrame();
    mOpening = false;
    return false;
  }
  ShowFrame(position, OpeningPositionDpi(), width, height);
  Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
  Frame()->Invalidate();
  mOpening = false;
  return true;
}

void TThirdPartyVstEditor::CloseEditor() {
  UnhookFrame();
  Dispatch(effEditClose, 0, 0, nullptr, 0.0f);
  DestroyFrame();
}

void TThirdPartyVstEditor::RunIdle() {
  if (IsOpen() && !mOpening) {
    Dispatch(effEditIdle, 0, 0, nullptr, 0.0f);
  }
}

void TThirdPartyVstEditor::OnMouseWheel(int distance) {
  if (IsOpen()) {
    // The distance travels in the float argument, in notches: 120 gives 1.0, 60 gives 0.5.
    Dispatch(effVendorSpecific, 0x73744341, 0x57686565, nullptr, static_cast<float>(distance / 120.0));
  }
}

void TThirdPartyVstEditor::OnFrameActivated(bool active) {
  // Activation caused by showing the frame during opening is not passed on.
  if (IsOpen() && !mOpening && mVersionBefore24) {
    Dispatch(active ? effEditTop : effEditSleep, 0, 0, nullptr, 0.0f);
  }
}
