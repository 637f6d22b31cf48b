/*
 * Hands the hosting layer one capture-free factory per editor kind, and takes all three back by
 * installing null in the same slots. Each factory returns a newly allocated editor as a raw
 * pointer and keeps no reference to it, so the receiver alone decides its lifetime.
 */
#include "views/plugins/ThirdPartyPluginEditorCreators.h"

#include "hosting/host/AudioPluginEditorCreators.h"
#include "hosting/host/PluginEditorPorts.h"
#include "hosting/host/Vst3EditorPort.h"
#include "views/plugins/GenericAudioPluginEditor.h"
#include "views/plugins/ThirdPartyVst3Editor.h"
#include "views/plugins/ThirdPartyVstEditor.h"

void InstallThirdPartyPluginEditorCreators() {
  InstallVstEditorCreator(
      [](TVstEditorPort& plug) -> TAudioPluginEditor* { return TThirdPartyVstEditor::CreateFor(plug); });
  InstallVst3EditorCreator(
      [](TVst3EditorPort& plug) -> TAudioPluginEditor* { return TThirdPartyVst3Editor::CreateFor(plug); });
  InstallGenericEditorCreator(
      [](TAudioPlugin& plugin) -> TAudioPluginEditor* { return new TGenericAudioPluginEditor(&plugin); });
}

void RemoveThirdPartyPluginEditorCreators() {
  InstallVstEditorCreator(nullptr);
  InstallVst3EditorCreator(nullptr);
  InstallGenericEditorCreator(nullptr);
}
