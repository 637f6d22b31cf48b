#pragma once

// THostRunLoop: the run loop of the host's GUI thread, where the host offers one. Linux gives
// a plug-in no timers or descriptor watches of its own on the host's GUI thread; a host that
// has a run loop lends it, and the editor's frames and its X connection's events run from it
// on that thread. The plug-in shell fills this interface from what its plug-in interface
// offers (the VST3 editor view from its frame's run loop), so that the application framework
// knows no SDK.
//
//   class TPump : public THostRunLoop::TFileDescriptorHandler { ... };
//   loop.AddFileDescriptorHandler(pump, descriptor);   // OnFileDescriptorReady when readable
//   loop.AddTimer(frames, 16);                          // OnTimer about every 16 ms
//   ...
//   loop.RemoveTimer(frames);                           // no call after it returns
//   loop.RemoveFileDescriptorHandler(pump);
//
// A handler stays registered until it is removed; removing one that is not registered does
// nothing. Handlers are called on the host's GUI thread only, one at a time. A handler may be
// removed from within its own call. A host that refuses a registration answers false.

#include <cstdint>

class THostRunLoop {
public:
  class TFileDescriptorHandler {
  public:
    virtual ~TFileDescriptorHandler() = default;
    // The descriptor has data to read.
    virtual void OnFileDescriptorReady(int fileDescriptor) = 0;
  };

  class TTimerHandler {
  public:
    virtual ~TTimerHandler() = default;
    virtual void OnTimer() = 0;
  };

  virtual ~THostRunLoop() = default;

  virtual bool AddFileDescriptorHandler(TFileDescriptorHandler& handler, int fileDescriptor) = 0;
  virtual void RemoveFileDescriptorHandler(TFileDescriptorHandler& handler) = 0;
  virtual bool AddTimer(TTimerHandler& handler, uint32_t periodMilliseconds) = 0;
  virtual void RemoveTimer(TTimerHandler& handler) = 0;
};
