#pragma once

// The makers of hosted plug-ins' own editor objects. The views install theirs (the native editor
// windows) when they are part of the program; without them a plug-in gets the hosting layer's
// stand-in (TVstPlugEditor, TVst3PlugEditor), which embeds into a window given to it and makes
// none of its own. Process-wide; installed before plug-ins are instantiated, null removes.

class TAudioPlugin;
class TAudioPluginEditor;
class TRemoteEditorPort;
class TVstEditorPort;
class TVst3EditorPort;

// The new editor of the plug-in, owned by the plug-in, made with the plug-in's port
// (PluginEditorPorts.h, Vst3EditorPort.h).
using TVstEditorCreator = TAudioPluginEditor* (*)(TVstEditorPort& plug);
using TVst3EditorCreator = TAudioPluginEditor* (*)(TVst3EditorPort& plug);

void InstallVstEditorCreator(TVstEditorCreator creator);
TVstEditorCreator InstalledVstEditorCreator();
void InstallVst3EditorCreator(TVst3EditorCreator creator);
TVst3EditorCreator InstalledVst3EditorCreator();

// The editor of a plug-in that runs in the plug-in server (it forwards to the server).
using TRemoteEditorCreator = TAudioPluginEditor* (*)(TRemoteEditorPort& plugin);
void InstallRemoteEditorCreator(TRemoteEditorCreator creator);
TRemoteEditorCreator InstalledRemoteEditorCreator();

// The editor of a VST2 or VST3 plug-in that has no editor of its own (the views' slider editor).
using TGenericEditorCreator = TAudioPluginEditor* (*)(TAudioPlugin& plugin);
void InstallGenericEditorCreator(TGenericEditorCreator creator);
TGenericEditorCreator InstalledGenericEditorCreator();
