#pragma once

// TVst3EditorPort: what a hosted VST3 plug-in's own editor asks of the plug-in (the VST3 rows of
// PluginEditorPorts.h): new views, and the frame that serves their run loop. GUI thread only.

#include "hosting/shell/ShellIdleTimers.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/gui/iplugview.h>

#include <cstdint>

class TAudioPlugin;

// The run loop of a VST3 view (Linux::IRunLoop) that the editor hands out as its frame's, and
// the idle client the shell's timer turns while the view is open.
class TVst3EditorFrame : public TShellIdleClient {
public:
  virtual void SetView(Steinberg::IPlugView* view) = 0;
  // The run loop's interface when iid asks for it (kNoInterface else).
  virtual Steinberg::tresult QueryRunLoop(const Steinberg::TUID iid, void** object) = 0;
  // Gives up the editor's reference.
  virtual void ReleaseFrame() = 0;
};

class TVst3EditorPort {
public:
  virtual TAudioPlugin& EditedPlugin() = 0;
  virtual Steinberg::IPlugView* CreatePlugView() = 0;
  // A new frame with the editor's reference, for the instance of the storage index.
  virtual TVst3EditorFrame* NewEditorFrame(int32_t storageIndex) = 0;

protected:
  ~TVst3EditorPort() = default;
};
