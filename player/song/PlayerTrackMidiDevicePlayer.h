#pragma once

// TPlayerTrackMidiDevicePlayer: plays the notes of instruments with a MIDI output on one track:
// one entry per such instrument, sorted by instrument index, each a block of 276 note slots
// (12 for the track's note columns, 12 × 12 for the phrase columns they play, 120 for keys
// played directly on the track). A slot remembers the channel and note it sent, so every
// note-on is matched by a note-off on the same channel and note. Messages leave through the
// device layer with a source tag (player, column, phrase column) and a timing that carries the
// delay column and the latency compensation; a command scheduler holds the automatic
// note-offs of the generators' note length, and the playing song runs it once per piece with
// mSchedulerOffset telling where in the piece the running command fell due.
//
// Threads: note operations on the Audio role without locks; the entries lock guards rebuilds,
// removals and re-sorts, which the audio thread makes (spinning for the lock, never sleeping on
// it: the queries hold it only while they copy), against the state queries of other threads. Entries live in storage reserved where the player is made (for the song's
// instruments and kSpareEntries more); a rebuild reuses it. Nothing else allocates; released
// slots collect the events pulled back from the host's output queue on the stack.

#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "base/threads/Command.h"
#include "dsp/audio/AudioObject.h"
#include "player/song/PlayerEntryStorage.h"
#include "player/song/TrackNoteSlots.h"
#include "player/common/RelaxedAtomic.h"

#include <cstdint>
#include <cstddef>
#include <vector>

class TCommandScheduler;
class TPlayerInstrumentMidiGenerator;
class TPlayerColumnPlayerTrack;
class TPlayerInstrumentSongContext;

// A note slot of the MIDI device player's entries.
struct TMidiDeviceNoteSlot {
  // Timing kinds: no added delay, an external device's compensation only, an added delay; the
  // free slot's kind.
  enum ETimingKind : int32_t { kTimingNow = 0, kTimingCompensated = 1, kTimingDelayed = 2, kTimingFree = 3 };

  int32_t mChannel = -1;
  // The key asked for; -1 marks a free slot. Key, note and velocity are read by the state
  // queries of other threads (under the entries lock) while the audio thread plays: whole
  // values.
  TRelaxedAtomic<int32_t> mKey{-1};
  TRelaxedAtomic<int32_t> mNote{-1};
  TRelaxedAtomic<int32_t> mVelocity{-1};
  int32_t mTimingKind = kTimingFree;
  float mTimingDelay = -1.0f;
  int32_t mCompensate = 0;
  int64_t mStamp = -1;
  bool IsFree() const { return mKey == -1; }
};

struct TMidiDeviceTrackEntry {
  int32_t mInstrument = -1;
  TMidiDeviceNoteSlot mSlots[TrackNoteSlots::kSlots];
};

class TPlayerTrackMidiDevicePlayer : public TAudioObject, public TSortedTrackEntries<TMidiDeviceTrackEntry> {
public:
  using TSlot = TMidiDeviceNoteSlot;
  using enum TSlot::ETimingKind;
  // The note length from which no automatic note-off follows (milliseconds).
  static constexpr int kNoAutomaticNoteOff = 8000;

  struct TTiming {
    int mKind = kTimingNow;
    float mMilliseconds = 0.0f;
  };

  // With room for the document's instruments.
  TPlayerTrackMidiDevicePlayer(TPlayerInstrumentSongContext* song, TPlayerColumnPlayerTrack* track, int instruments);

  // ---- entries
  // All notes off, then under the entries lock one fresh entry for every instrument of the
  // song whose MIDI generator has an output device, in index order (the internal instruments
  // get none).
  void RebuildEntries();
  int EntryInstrument(int entry) const { return mEntries[static_cast<std::size_t>(entry)].mInstrument; }

  void OnInstrumentMoved(int from, int to);
  void OnInstrumentRemoved(int index);
  void OnInstrumentsSwapped(int first, int second);

  // ---- notes (Audio role)
  void NoteOn(int instrument, int column, int phraseColumn, int channel, int key, int velocity, int delay,
              bool compensate);
  void NoteOnDirect(int instrument, int channel, int key, int velocity, bool compensate);
  void NoteOff(int column, int phraseColumn, int delay, bool compensate);
  void StopColumn(int column, int phraseColumn, int delay, bool compensate);
  // Releases a direct key of every entry.
  void ReleaseKey(int key, int delay, bool compensate);
  // A released live key of the instrument: when its key slot holds a note, the note-off goes
  // out at the time computed now (no delay), the key's held bit clears and the slot is freed.
  void ReleaseKeyOf(int instrument, int key, bool compensate);
  // A channel message of the instrument (status 0xB0, 0xC0, 0xD0 or 0xE0 without channel; the
  // instrument's MIDI channel is added) at the timing of the slot, delay and compensation;
  // nothing without an entry for the instrument.
  void SendChannelMessage(int instrument, int column, int phraseColumn, int status, int data1, int data2, int delay,
                          bool compensate);
  void Aftertouch(int instrument, int column, int phraseColumn, int channel, int key, int pressure, int delay,
                  bool compensate);
  void AllNotesOff(int delay, bool compensate);
  // All notes off; on the master track also controllers 120 and 123 on every channel.
  void Panic();
  // Ends what the player sounds and drops its timed MIDI.
  void Reset();

  // ---- timing and sending
  TTiming ComputeTiming(const TEntry& entry, int column, int phraseColumn, int delay, bool compensate);
  void Send(const TEntry& entry, const uint8_t* message, int column, int phraseColumn, const TTiming& timing);
  TPlayerInstrumentMidiGenerator* MidiGeneratorOf(const TEntry& entry) const;

  TCommandScheduler& Scheduler() const { return *mpScheduler; }
  TPlayerColumnPlayerTrack& Track() const { return *mpTrack; }
  int mSchedulerOffset = 0;

  // The automatic note-off of a slot's note, valid while the slot holds that key and stamp.
  class TAutoNoteOffCommand : public TCommand {
  public:
    TAutoNoteOffCommand(TPlayerTrackMidiDevicePlayer* player, int key, int column, int phraseColumn, int delay,
                        int64_t stamp, bool compensate);
    void Execute() override;

  private:
    TPlayerTrackMidiDevicePlayer* mpPlayer;
    int mKey;
    int mColumn;
    int mPhraseColumn;
    int mDelay;
    int64_t mStamp;
    bool mCompensate;
  };

private:
  void StartNote(TEntry& entry, int slot, int column, int phraseColumn, int channel, int key, int velocity, int delay,
                 bool compensate, bool automaticNoteOff);
  // Sends the slot's note-off with the timing, clears the key's held state, frees the slot.
  void EndSlot(TEntry& entry, TSlot& slot, int column, int phraseColumn, const TTiming& timing);
  void ReleaseSlot(TEntry& entry, int slot, int column, int phraseColumn, int delay, bool compensate);
  void ReleaseColumnOf(TEntry& entry, int column, int phraseColumn, int delay, bool compensate);
  void SetKeyHeld(const TEntry& entry, int key, bool held) const;
  static void FreeSlot(TSlot& slot) { slot = TSlot(); }

  int32_t mCachedSubBlockPosition = -1;
  float mCachedLatencyMs = 0.0f;
  uint64_t mCachedBlock = 0;
  TPtr<TCommandScheduler> mpScheduler;
  TPlayerInstrumentSongContext* mpSong;
  TPlayerColumnPlayerTrack* mpTrack;
};

// The names it also goes by, so that a search under either finds it.
using TPlayerTrackMidiDevicePlayerAutoNoteOffCommand = TPlayerTrackMidiDevicePlayer::TAutoNoteOffCommand;
