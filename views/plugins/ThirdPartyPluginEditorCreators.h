#pragma once

// Makes the native editor windows (TThirdPartyVstEditor, TThirdPartyVst3Editor) the editors of
// hosted plug-ins made from now on. The window system's back end calls it together with
// installing its plug-in frame windows (PluginFrameWindow.h): without those, the hosting
// layer's stand-ins are kept. Process-wide.

void InstallThirdPartyPluginEditorCreators();
void RemoveThirdPartyPluginEditorCreators();
