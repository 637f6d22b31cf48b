#pragma once

// The file handler's commands.
//
// TFileHandlerShowSeriousErrorCommand (GUI role): a read ended by an exception; while the
// application runs, the serious-error text goes to the status bar.
//
// TFileHandlerSampleLoadedCommand (GUI role): a read into an ordinary sample on a thread of
// its own succeeded.
//
// TFileHandlerTriggerPrehearSampleCommand (Audio role): plays note 48 (C-4) of one sample of
// the prehear instrument, at the next beat or bar when asked and the engine plays, on the
// selected sequencer track's live-input column, or on the master's column 11 when the player
// preferences prehear on the master or the master or a send track is selected; the place is
// kept in the counters record for the prehear thread.
//
// TFileHandlerTriggerInstrumentPreviewCommand (Audio role): the same place and timing for note
// 48 of a whole instrument at the preferences' prehear volume; it cancels a pending stop and,
// when the note would keep sounding, queues a stop 1500 ms later.
//
// TFileHandlerStopInstrumentPreviewCommand (Audio role, at a sample offset): stops that note
// unless it was cancelled; it clears the pending stop of the counters record when it runs or
// dies, only while it is still the pending one.
//
// The Audio-role commands reach the engine through the door they are made with (the file
// handler's, TFileHandler::Doors): without an engine, or while it is being set up, they do
// nothing.

#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "model/hooks/Door.h"
#include "views/files/SampleLoadJob.h"

#include <atomic>
#include <cstdint>

class TEnginePreviewNotes;

class TFileHandlerShowSeriousErrorCommand : public TCommand {
public:
  void Execute() override;
};

// An asynchronous read into an ordinary sample ended well: the file handler's
// SampleLoadSucceeded observable tells its listeners (built beside that observable, in
// FileHandler.cpp).
class TFileHandlerSampleLoadedCommand : public TCommand {
public:
  void Execute() override;
};

// The note column of the master track on which prehear and preview notes play.
inline constexpr int kFileHandlerMasterPrehearColumn = 11;
inline constexpr int kFileHandlerPrehearNote = 48;
// Instrument previews that would keep sounding stop after this long.
inline constexpr int kFileHandlerPreviewStopMilliseconds = 1500;

// Where a prehear or preview note plays: {track, note column}.
struct TFileHandlerNotePlace {
  int mTrack = 0;
  int mColumn = 0;
};
TFileHandlerNotePlace ChooseFileHandlerNotePlace(const TDoor<TEnginePreviewNotes>& notes);

// A command that triggers a prehear or preview note of an instrument: at once, or while the
// engine plays at the next beat or bar its quantisation names.
class TFileHandlerTriggerNoteCommand : public TCommand {
public:
  void Execute() final;

protected:
  TFileHandlerTriggerNoteCommand(TPtr<TSampleLoadCounters> counters, TDoor<TEnginePreviewNotes> notes,
                                 int instrumentIndex, int quantisation);
  // The note starts now, at the place chosen for it.
  virtual void Trigger(TEnginePreviewNotes& engine, const TFileHandlerNotePlace& place) = 0;

  TPtr<TSampleLoadCounters> mCounters;
  TDoor<TEnginePreviewNotes> mNotes;
  int32_t mInstrumentIndex;

private:
  int32_t mQuantisation;
};

class TFileHandlerTriggerPrehearSampleCommand : public TFileHandlerTriggerNoteCommand {
public:
  TFileHandlerTriggerPrehearSampleCommand(TPtr<TSampleLoadCounters> counters,
                                          TDoor<TEnginePreviewNotes> notes, int instrumentIndex,
                                          int sampleIndex, int quantisation);

private:
  void Trigger(TEnginePreviewNotes& engine, const TFileHandlerNotePlace& place) override;

  int32_t mSampleIndex;
};

class TFileHandlerTriggerInstrumentPreviewCommand : public TFileHandlerTriggerNoteCommand {
public:
  TFileHandlerTriggerInstrumentPreviewCommand(TPtr<TSampleLoadCounters> counters,
                                              TDoor<TEnginePreviewNotes> notes, int instrumentIndex,
                                              bool stopAutomatically, int quantisation);

private:
  void Trigger(TEnginePreviewNotes& engine, const TFileHandlerNotePlace& place) override;

  bool mStopAutomatically;
};

class TFileHandlerStopInstrumentPreviewCommand : public TCommand {
public:
  TFileHandlerStopInstrumentPreviewCommand(TPtr<TSampleLoadCounters> counters,
                                           TDoor<TEnginePreviewNotes> notes, int trackIndex, int noteColumn);
  ~TFileHandlerStopInstrumentPreviewCommand() override;
  void Execute() override;
  // A newer preview took over the note.
  void Cancel() { mCancelled.store(1, std::memory_order_release); }
  bool IsCancelled() const { return mCancelled.load(std::memory_order_acquire) != 0; }

private:
  void ClearPending();

  TPtr<TSampleLoadCounters> mCounters;
  TDoor<TEnginePreviewNotes> mNotes;
  std::atomic<int32_t> mCancelled{0};
  int32_t mTrackIndex;
  int32_t mNoteColumn;
};
