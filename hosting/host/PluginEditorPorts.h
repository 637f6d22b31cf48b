#pragma once

// What a hosted plug-in's own editor (the views' native editor windows, views/plugins) asks of
// the plug-in it shows, one port per kind, so that the editors know no hosting class (the
// VST3 port, which names the SDK's view, is in Vst3EditorPort.h). The
// creators of AudioPluginEditorCreators.h hand the port to the editor they make; the plug-in
// stays the editor's owner, and the port lives as long as the plug-in.
//
//   kind     the editor asks                        the plug-in answers
//   VST 2.4  Dispatch(opcode, index, value, ...)    its effect's dispatcher (effEditOpen, ...)
//            VstVersionLevel()                      the level of the version it reports
//   VST3     CreatePlugView()                       a new view with one reference, or null
//            NewEditorFrame(storage)                the view's run loop, served by the shell's
//                                                   idle timer of the instance's storage
//   server   SendOpenEditor(x, y, parent)           forwarded to the plug-in server, which
//            SendCloseEditor(), SendMoveEditor()    opens the window in its own process;
//            SendEditorKeyboardAccess(on)           its reports come back through the
//            AskEditorPosition()                    handler set with SetEditorEventHandler
//
//   TAudioPluginEditor* NewVstEditor(TVstEditorPort& port) {
//     return new TMyEditor([&port](int32_t op, ...) { return port.Dispatch(op, ...); });
//   }
//
// GUI thread only, except Dispatch, which the plug-in's own rules allow on its threads.

#include "base/values/Point.h"

#include <cstdint>
#include <functional>

class TAudioPlugin;

class TVstEditorPort {
public:
  virtual TAudioPlugin& EditedPlugin() = 0;
  // The dispatcher's pointer-sized values (VstIntPtr of hosting/vst2, which builds on the host
  // and is not included here).
  virtual intptr_t Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) const = 0;
  virtual int VstVersionLevel() const = 0;

protected:
  ~TVstEditorPort() = default;
};

class TRemoteEditorPort {
public:
  // The server's editor reports: opened with its window's id, or closed at a position.
  using TEditorEventHandler = std::function<void(bool opened, uint32_t window, const TPointT<int>& position)>;

  virtual TAudioPlugin& EditedPlugin() = 0;
  virtual void SetEditorEventHandler(TEditorEventHandler handler) = 0;
  virtual void SendOpenEditor(int x, int y, uint32_t parentWindow) = 0;
  virtual void SendCloseEditor() = 0;
  virtual void SendEditorKeyboardAccess(bool value) = 0;
  virtual void SendMoveEditor(int x, int y) = 0;
  // (0, 0) while not connected.
  virtual TPointT<int> AskEditorPosition() const = 0;

protected:
  ~TRemoteEditorPort() = default;
};
