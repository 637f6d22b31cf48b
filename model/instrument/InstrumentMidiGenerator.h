#pragma once

// TInstrumentMidiGenerator: the external MIDI output an instrument plays: the output device,
// channel, program and bank, transposition, a latency offset and the automatic note length.
// The instrument's display name falls back to these settings when the instrument has no name.
//
// GUI thread.

#include "base/core/WeakPtr.h"
#include "base/threads/Command.h"
#include "document/DocumentNode.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "model/InstrumentTypes.h"

class TInstrumentMidiGenerator : public TDocumentNode {
public:
  // The automatic note length that sends no note-off at all.
  static constexpr int kInfiniteNoteLength = 8000;

  TInstrumentMidiGenerator();
  ~TInstrumentMidiGenerator() override;

  bool HasOutputDevice() const { return !mDeviceName.Value().IsEmpty(); }
  // Sets the output device; a non-empty name also sets the instrument type: "int. MIDI",
  // unless the MIDI layer uses the system's ports and the name is not a plug-in's
  // ("Plugin: "), where only "int. MIDI" becomes "ext. MIDI".
  void SetDeviceName(const TString& name);
  // Whether the device is a system port (the MIDI layer uses the system's ports and the name
  // is not a plug-in's "Plugin: " port): only then the routing mode and a negative latency
  // apply. Always false in a plug-in, whose MIDI layer has host ports only.
  bool IsHardwareDevice() const;
  // Sends the bank selection (in mBankOrder) and the program to the output device through
  // the device layer, when the device exists and one of them is set. Deferred, the request
  // travels through the GUI role and back to the calling role before it is carried out.
  void SendProgramChanges(bool deferred);

  // The stored device is opened afresh after a load.
  void OnBeforeLoading() override;

  // The transmit channel, counted from 0.
  TObservableBaseType<int> mChannel{0};
  // The output device; empty for none. Its codes 2 and 3 are the generator's change events.
  TObservableBaseType<TString> mDeviceName;
  TObservableEnum<TInstrumentTypes::TMidiInstrumentType> mInstrumentType{
      TInstrumentTypes::kMidiInstrumentExternal};
  // Milliseconds every event is sent earlier or later by (may be negative).
  TObservableBaseType<int> mDelay{0};
  // -1 for none.
  TObservableBaseType<int> mProgram{-1};
  // A 14-bit bank number; -1 for none.
  TObservableBaseType<int> mBank{-1};
  TObservableEnum<TInstrumentTypes::TMidiBankOrder> mBankOrder{TInstrumentTypes::kMidiBankOrderMsbLsb};
  // Semitones.
  TObservableBaseType<int> mTranspose{0};
  // Milliseconds after which a note-off follows by itself; kInfiniteNoteLength for never.
  TObservableBaseType<int> mLength{kInfiniteNoteLength};

private:
  void OnDeviceNameChanged(TObservable* sender, int code);
};

// Sends the program changes of a generator that may have died meanwhile (then nothing).
class TInstrumentPropertiesSendProgramChangesCommand : public TCommand {
public:
  explicit TInstrumentPropertiesSendProgramChangesCommand(TInstrumentMidiGenerator* generator)
      : mGenerator(generator) {}
  void Execute() override;

private:
  TWeakPtr<TInstrumentMidiGenerator> mGenerator;
};
