#pragma once

// The commands of the live input: one per kind of live event (executed on the audio thread,
// each runs the handler's matching processing), the wrapper that carries an event from the
// MIDI thread to the audio thread, the note trigger notification executed on the GUI thread,
// and the automatic stop of a raw sample trigger.
//
// The program change command runs on the audio thread and, as the GUI copy, on the GUI thread;
// the handler's processing does each thread's part.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/threads/Command.h"

#include <cstdint>

class TNoteOnOffInputHandler;

// The base of every live input command.
class TProcessMidiCommand : public TCommand {
public:
  explicit TProcessMidiCommand(TNoteOnOffInputHandler* handler) : mpHandler(handler) {}
  TNoteOnOffInputHandler* Handler() const { return mpHandler; }

protected:
  TNoteOnOffInputHandler* mpHandler;
};

class TProcessNoteOnCommand : public TProcessMidiCommand {
public:
  TProcessNoteOnCommand(TNoteOnOffInputHandler* handler, int track, int instrument, int sample, int note, int velocity,
                        uint32_t flags, int source)
      : TProcessMidiCommand(handler), mTrack(track), mInstrument(instrument), mSample(sample), mNote(note),
        mVelocity(velocity), mFlags(flags), mSource(source) {}
  void Execute() override;

  int32_t mTrack;
  int32_t mInstrument;
  int32_t mSample;
  int32_t mNote;
  int32_t mVelocity;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessNoteOffCommand : public TProcessMidiCommand {
public:
  TProcessNoteOffCommand(TNoteOnOffInputHandler* handler, int track, int instrument, int note, uint32_t flags,
                         int source)
      : TProcessMidiCommand(handler), mTrack(track), mInstrument(instrument), mNote(note), mFlags(flags),
        mSource(source) {}
  void Execute() override;

  int32_t mTrack;
  int32_t mInstrument;
  int32_t mNote;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessColumnNoteOffCommand : public TProcessMidiCommand {
public:
  TProcessColumnNoteOffCommand(TNoteOnOffInputHandler* handler, int column, uint32_t flags, int source)
      : TProcessMidiCommand(handler), mColumn(column), mFlags(flags), mSource(source) {}
  void Execute() override;

  int32_t mColumn;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessColumnNoteOffRowCommand : public TProcessMidiCommand {
public:
  TProcessColumnNoteOffRowCommand(TNoteOnOffInputHandler* handler, uint32_t flags, int source)
      : TProcessMidiCommand(handler), mFlags(flags), mSource(source) {}
  void Execute() override;

  uint32_t mFlags;
  int32_t mSource;
};

class TProcessAftertouchCommand : public TProcessMidiCommand {
public:
  TProcessAftertouchCommand(TNoteOnOffInputHandler* handler, int instrument, int track, int note, int value,
                            uint32_t flags, int source)
      : TProcessMidiCommand(handler), mInstrument(instrument), mTrack(track), mNote(note), mValue(value),
        mFlags(flags), mSource(source) {}
  void Execute() override;

  int32_t mInstrument;
  int32_t mTrack;
  int32_t mNote;
  int32_t mValue;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessControllerCommand : public TProcessMidiCommand {
public:
  TProcessControllerCommand(TNoteOnOffInputHandler* handler, int instrument, int track, int controller, int value,
                            uint32_t flags, int source)
      : TProcessMidiCommand(handler), mInstrument(instrument), mTrack(track), mController(controller), mValue(value),
        mFlags(flags), mSource(source) {}
  void Execute() override;

  int32_t mInstrument;
  int32_t mTrack;
  int32_t mController;
  int32_t mValue;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessChannelPressureCommand : public TProcessMidiCommand {
public:
  TProcessChannelPressureCommand(TNoteOnOffInputHandler* handler, int instrument, int track, int value,
                                 uint32_t flags, int source)
      : TProcessMidiCommand(handler), mInstrument(instrument), mTrack(track), mValue(value), mFlags(flags),
        mSource(source) {}
  void Execute() override;

  int32_t mInstrument;
  int32_t mTrack;
  int32_t mValue;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessPrgChangeCommand : public TProcessMidiCommand {
public:
  TProcessPrgChangeCommand(TNoteOnOffInputHandler* handler, int instrument, int track, int program, uint32_t flags,
                           int source)
      : TProcessMidiCommand(handler), mInstrument(instrument), mTrack(track), mProgram(program), mFlags(flags),
        mSource(source) {}
  void Execute() override;

  int32_t mInstrument;
  int32_t mTrack;
  int32_t mProgram;
  uint32_t mFlags;
  int32_t mSource;
};

class TProcessPitchBendCommand : public TProcessMidiCommand {
public:
  TProcessPitchBendCommand(TNoteOnOffInputHandler* handler, int instrument, int track, int leastSignificant,
                           int mostSignificant, uint32_t flags, int source)
      : TProcessMidiCommand(handler), mInstrument(instrument), mTrack(track), mLeastSignificant(leastSignificant),
        mMostSignificant(mostSignificant), mFlags(flags), mSource(source) {}
  void Execute() override;

  int32_t mInstrument;
  int32_t mTrack;
  int32_t mLeastSignificant;
  int32_t mMostSignificant;
  uint32_t mFlags;
  int32_t mSource;
};

// Carries a command from the MIDI thread to the audio thread. Executed there, a live input
// command with jitter compensation on runs one block after its arrival (at the block size
// minus the samples since it arrived, at least 0, and never before a live event that arrived
// earlier); anything else runs at once.
class TMidiToAudioCommand : public TCommand {
public:
  // Takes the command; the arrival time starts now.
  TMidiToAudioCommand(TCommand* command, bool isLiveInput);
  void Execute() override;
  // The offset in the block for a command that arrived `milliseconds` ago.
  static int CompensatedOffset(double sampleRate, int blockSize, float milliseconds);

  TStopwatch mArrivalTime;
  TPtr<TCommand> mpCommand;
  bool mIsLiveInput;
};

// Tells the editors that a note started (on) or ended sounding; executed on the GUI thread. It
// does nothing when the handler is no longer the instance's.
class TProcessNoteTriggerNotifiersCommand : public TCommand {
public:
  TProcessNoteTriggerNotifiersCommand(TNoteOnOffInputHandler* handler, int instrument, int note, int velocity,
                                      bool on)
      : mpHandler(handler), mInstrument(instrument), mNote(note), mVelocity(velocity), mOn(on) {}
  void Execute() override;

  TNoteOnOffInputHandler* mpHandler;
  int32_t mInstrument;
  int32_t mNote;
  int32_t mVelocity;
  bool mOn;
};

// The automatic stop of a raw sample trigger, due when the played range has run out. A
// note-off of its key or the live input's reset cancels it; a cancelled stop still runs at its
// time and does nothing. The handler lists it from the trigger until it runs (or the reset).
class TStopRawSampleTriggerCommand : public TCommand {
public:
  TStopRawSampleTriggerCommand(TNoteOnOffInputHandler* handler, int source, int instrumentArgument,
                               int trackArgument, int column, int note, int track, int voiceColumn)
      : mpHandler(handler), mSource(source), mInstrumentArgument(instrumentArgument), mTrackArgument(trackArgument),
        mColumn(column), mNote(note), mTrack(track), mVoiceColumn(voiceColumn) {}
  void Execute() override;

  TNoteOnOffInputHandler* mpHandler;
  int32_t mSource;
  int32_t mInstrumentArgument;
  int32_t mTrackArgument;
  int32_t mColumn;
  // The key as played, before octave and scale: the list of live notes it looks in.
  int32_t mNote;
  // Where the voice plays.
  int32_t mTrack;
  int32_t mVoiceColumn;
  bool mCancelled = false;
};
