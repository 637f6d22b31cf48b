#pragma once

// The plug-in shells' idle timer. Linux gives a plug-in no timer on the host's GUI thread,
// and the host's idle calls come only while an editor is open; without a stand-in, work
// posted to an instance's GUI role (deletions handed over by the audio thread, document
// notifications from the file thread, the shells' latency reports) would wait for the next
// host call. One process-wide timer thread (a TTimerPool with one 10 ms timer, made with the
// first registration and joined after the last) serves every registered shell:
//
//   each tick, per shell, in its instance's storage: with an open editor the editor's idle
//   step; otherwise, when no thread serves the instance's GUI role, the GUI role's commands
//   run on the timer thread acting as that role, under the role's lock (a host call that
//   takes the role waits for them, and they never run beside one); every tenth tick the
//   shell's idle step (the application's OnIdle) the same way.
//
// A shell registers through TShellIdleClient, so that hosting/ knows no shell. The registry
// has a lock of its own; unregistering waits for a running callback of that shell, and no
// callback starts for it afterwards. Registration and unregistration may come from any thread
// but the timer's own callbacks.

#include <cstdint>

class TShellIdleClient {
public:
  virtual ~TShellIdleClient() = default;
  // The global storage of the shell's instance.
  virtual int32_t IdleStorageIndex() const = 0;
  // The open editor's idle step; false when no editor is open.
  virtual bool RunEditorIdle() { return false; }
  // Every tenth tick, in the GUI role.
  virtual void OnIdleTick() {}
};

// For a client whose editor idle step is GUI work (a hosted plug-in's editor, which expects its
// calls on the one thread the host's GUI calls come on, never beside them): the GUI role's
// commands, then the step, on the timer thread acting as the GUI role, when no thread serves
// that role (else a later tick runs them). The client's RunEditorIdle answers this.
bool RunEditorIdleInGuiRole(void (*step)(void* context), void* context);

// A client already registered keeps its entry.
void RegisterShellTimer(TShellIdleClient* client);
void UnregisterShellTimer(TShellIdleClient* client);

int RegisteredShellTimerCount();
// Whether the timer thread exists (between the first registration and the last removal).
bool IsShellTimerRunning();
// Tests: called on the timer thread after each tick; null removes it.
void SetShellTimerTickObserver(void (*observer)());
