#pragma once

// TPlayerTrackMidiDevicePlayer: plays the notes of instruments with a MIDI output on one track:
// one entry per such instrument, and a command scheduler for timed MIDI (automatic note-offs,
// delayed notes) that the playing song runs once per sub-block. While a command of the
// scheduler runs, mSchedulerOffset is its sample offset within the sub-block, so that what it
// sends carries that offset.
//
// This form keeps the entries as the indices of the instruments they play, in list order,
// with room for kReservedEntries, and follows the instrument list's moves, removals and swaps.
// Audio thread, except construction and destruction.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"

#include <vector>

class TCommandScheduler;
class TPlayerSong;
class TPlayerTrack;

class TPlayerTrackMidiDevicePlayer : public TReferenceCountable {
public:
  static constexpr int kReservedEntries = 256;

  TPlayerTrackMidiDevicePlayer(TPlayerSong* song, TPlayerTrack* track);
  ~TPlayerTrackMidiDevicePlayer() override;

  // Rebuilds the entries from the song's instruments: one for every instrument whose MIDI
  // generator has an output device.
  void RebuildEntries();
  int EntryCount() const { return static_cast<int>(mEntries.size()); }
  int EntryInstrument(int entry) const { return mEntries[static_cast<std::size_t>(entry)]; }

  void OnInstrumentMoved(int from, int to);
  void OnInstrumentRemoved(int index);
  void OnInstrumentsSwapped(int first, int second);
  // Ends what the player sounds and drops its timed MIDI.
  void Reset();

  TCommandScheduler& Scheduler() const { return *mpScheduler; }
  int mSchedulerOffset = 0;

private:
  TPlayerSong* mpSong;
  TPlayerTrack* mpTrack;
  std::vector<int> mEntries;
  TPtr<TCommandScheduler> mpScheduler;
};
