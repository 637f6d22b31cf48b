#pragma once

// TPlayerEngineHook: what the song model asks of the player engine, which lives in a layer
// above it. The engine derives from it and registers itself in its instance's slot while it
// runs; until then, and while it is being set up, Instance() answers null and the model acts
// as without an engine: it asks nothing and posts nothing.
//
//   if (TPlayerEngineHook* engine = TPlayerEngineHook::Instance()) {
//     mLoopCoeff = engine->BlockLoopCoefficient();
//   }
//
// What the editors ask of the engine is not here: they are handed doors to the narrow
// interfaces of model/hooks/EditorEngine.h, which the engine implements beside this one.
//
// Registration and every call happen on the GUI thread of the instance, except where a call
// names another thread.

#include "base/text/String.h"

// "Output 1 + 2" for pair 0, "Output 3 + 4" for pair 1 ...: the engine's stereo output pairs.
TString EngineOutputPairName(int pair);

class TPlayerEngineHook {
public:
  virtual ~TPlayerEngineHook() = default;

  // The engine of the calling thread's instance; null when none is registered or the
  // registered one is still being set up.
  static TPlayerEngineHook* Instance();
  // Fills the current instance's slot; the engine stays the owner and unregisters before it
  // dies. Unregistering an engine that is not the registered one changes nothing.
  static void Register(TPlayerEngineHook* engine);
  static void Unregister(TPlayerEngineHook* engine);

  virtual bool IsSettingUp() const = 0;
  // The looped block spans the pattern's lines divided by this, at least one line.
  virtual int BlockLoopCoefficient() const = 0;
  virtual bool IsPlaying() const = 0;
  // The stereo output pairs the engine renders to.
  virtual int OutputPairCount() const = 0;
  virtual bool IsStartPending() const = 0;
  // The line being played.
  virtual int CurrentLine() const = 0;
  // Posts the move of playback to the line to the Audio role: as a line redirection when
  // `redirectLine` is set, else as a transport redirection. Returns at once.
  virtual void RelocateToLine(int line, bool redirectLine) = 0;
  // ---- timing: the engine's sample rate, and what it plays while the host or the engine
  // itself decides the timing
  virtual double SampleRate() const = 0;
  // The tempo follows the host.
  virtual bool IsTempoControlledExternally() const = 0;
  // Speed and signature follow the host's transport.
  virtual bool IsSyncedToHostTransport() const = 0;
  virtual float CurrentTempo() const = 0;
  virtual int CurrentLinesPerBeat() const = 0;
  virtual int CurrentTicksPerLine() const = 0;
  // The host's time signature.
  virtual void HostSignature(int& numerator, int& denominator) const = 0;
  // Moves playback to the sequence position (posted to the Audio role).
  virtual void SetCurrentPosInSequencer(int position) = 0;
  // The range of sequence positions the engine loops; false when it loops none.
  virtual bool GetSequenceLoopRange(int& first, int& last) const = 0;
  // Posts a request to bring the engine's automation state up to date to the Audio role.
  virtual void RequestAutomationStateUpdate() = 0;
  // ---- what loading songs and taking backups ask (an engine without them plays on)
  // Stops or starts playback (posted to the Audio role).
  virtual void StopPlayback() {}
  virtual void StartPlayback() {}
  // The engine is in a state in which no backup may be taken (rendering, exporting).
  virtual bool BlocksBackups() const { return false; }
  // The song is being rendered to a file: MIDI sent now goes only to outputs that send while
  // rendering (any thread).
  virtual bool IsRenderingOffline() const { return false; }
  // The engine reads the MIDI devices again after the MIDI layer was reopened.
  virtual void RereadMidiDevices() {}
};
