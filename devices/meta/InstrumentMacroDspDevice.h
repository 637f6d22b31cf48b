#pragma once

// TInstrumentMacroDspDevice: the audio side of "*Instr. Macros". Values set on the device's
// controller parameters go to the instrument's macros (at the chain's pending line delay) and
// its phrase program; once per tick the instrument's current values come back into the
// device's parameters, written only when they changed, so an idle device notifies nothing.
//
// The instrument is resolved afresh on every send and tick: the instrument of the outermost
// chain, else the playing song's instrument at the linked index. Nothing is sent while the
// device, or a device whose sub-chain holds it, is bypassed.
//
// The mirror writes the parameters' audio values on the Audio role; their notifications come
// back synchronously and send the same values to the instrument, which changes nothing. That
// delivery must stay synchronous, or the mirror would feed back on itself.
//
// Audio role; sends and ticks allocate nothing.

#include "dsp/audio/AudioValue.h"
#include "player/chains/DspDevice.h"

#include <array>

class TInstrumentMacroDevice;
class TPlayerInstrument;

class TInstrumentMacroDspDevice : public TDspDevice {
public:
  static constexpr int kMacroCount = 8;
  static constexpr int kFirstController = -3;
  static constexpr int kControllerCount = kMacroCount - kFirstController;

  explicit TInstrumentMacroDspDevice(TInstrumentMacroDevice* document);

  // The instrument driven now, or null.
  TPlayerInstrument* TargetInstrument() const;
  // Controller 0 .. 7 a macro, -1 pitch bend, -2 modulation wheel, -3 channel pressure.
  void SendControllerValue(int controller, float normalized);
  void SendPhraseProgram(int program);

  int LinkedIndex() const { return mLinkedIndex; }
  // The last value read from the instrument's controller; -1 while unlinked.
  float LastControllerValue(int controller) const {
    return mLastValues[static_cast<std::size_t>(controller - kFirstController)];
  }
  int LastPhraseProgram() const { return mLastPhraseProgram; }

  // ---- TDspDevice
  void ResendAllOutputs() override;
  void OnTick() override;

private:
  void OnDocumentChanged(TObservable* sender, int code);

  TInstrumentMacroDevice* mpMacroDocument;
  TAudioValue<int> mLinkedIndex;
  std::array<float, kControllerCount> mLastValues;
  int mLastPhraseProgram = -1;
};
