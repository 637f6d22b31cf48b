#pragma once

// TPlayerTrackPluginDevicePlayer: plays hosted plug-in instruments on one track. One entry per
// plug-in instrument of the song, sorted by instrument index, each a block of 276 note slots
// (12 for the track's note columns, 12 × 12 for the phrase columns they play, 120 for keys
// played directly). Notes go into the plug-in's own event queue at a sample offset that carries
// the delay column and the latency compensation, tagged with (player, column, phrase column),
// so a released column can take its still queued events back. A note-on makes the track the
// plug-in's trigger track; the player processes and routes only the plug-ins whose trigger
// track it is (the master track's player also those without one).
//
// Threads: note operations and processing on the Audio role without locks; the entries lock
// guards additions, removals and re-sorts against the state queries of other threads (the
// audio thread spins for it, never sleeping on it: the queries hold it only while they copy). Entries
// live in storage reserved where the player is made; note work allocates nothing (released
// slots collect the events pulled back from the queue on the stack).

#include "base/core/CriticalSection.h"
#include "base/core/Ptr.h"
#include "dsp/audio/AudioObject.h"
#include "player/instrument/PlayerInstrumentPluginGenerator.h"
#include "player/song/PlayerColumnPlayerTrack.h"
#include "player/common/RelaxedAtomic.h"
#include "player/song/PlayerEntryStorage.h"
#include "player/song/TrackNoteSlots.h"

#include <cstdint>
#include <cstddef>
#include <vector>

class TAudioPluginInstrumentDspDevice;
struct TPluginBusBuffer;
class TPlayerTrackMixerDspDevice;
class TPlayerTrackPluginDevicePlayer;

// What a track's plug-in device player reads of the playing song besides what every player of
// a track reads of it: the other tracks' players (the master's, whose entries a new player copies, and every
// track's, which follow an instrument's plug-in to its new track) and where an output routed to
// another track goes. The playing song implements it (TPlayerSong derives from it), so that the
// player holds no song or track header. Audio role, at most once per block and device.
class TPlayerPluginDeviceSongContext : public TPlayerTrackPlayersSongContext {
public:
  // The master track's player; null without a master track.
  virtual TPlayerTrackPluginDevicePlayer* MasterPluginDevicePlayer() const = 0;
  // The player of a track in the list; null on a send track.
  virtual TPlayerTrackPluginDevicePlayer* TrackPluginDevicePlayer(int track) const = 0;
  // The tracks that play notes: neither the master nor a send track.
  virtual int NotePlayingTrackCount() const = 0;
  // The mixer (its chain's first device) of a track that takes a routed output now: the track
  // is on and not muted at the playing sequence position. Null otherwise and outside the list.
  virtual TPlayerTrackMixerDspDevice* RoutedOutputMixer(int track) const = 0;

protected:
  TPlayerPluginDeviceSongContext() = default;
  TPlayerPluginDeviceSongContext(const TPlayerPluginDeviceSongContext&) = default;
  TPlayerPluginDeviceSongContext& operator=(const TPlayerPluginDeviceSongContext&) = default;
  ~TPlayerPluginDeviceSongContext() = default;
};
struct TMidiEvent;

// A note slot of the plug-in device player's entries.
struct TPluginDeviceNoteSlot {
  // The key asked for; -1 marks a free slot. Key, note and velocity are read by the state
  // queries of other threads (under the entries lock) while the audio thread plays: whole
  // values.
  TRelaxedAtomic<int32_t> mKey{-1};
  TRelaxedAtomic<int32_t> mNote{-1};
  TRelaxedAtomic<int32_t> mVelocity{-1};
  int32_t mChannel = -1;
  int32_t mSampleOffset = -1;
  int32_t mCompensate = 0;
  bool IsFree() const { return mKey == -1; }
};

struct TPluginDeviceTrackEntry {
  bool mProcessedThisBlock = false;
  TPluginDeviceNoteSlot mSlots[TrackNoteSlots::kSlots];
  int32_t mInstrument = -1;
  // Null for an alias entry (its device is looked up on use).
  TPtr<TAudioPluginInstrumentDspDevice> mpDevice;
};

class TPlayerTrackPluginDevicePlayer : public TAudioObject, public TSortedTrackEntries<TPluginDeviceTrackEntry> {
public:
  using TSlot = TPluginDeviceNoteSlot;

  // With room for the document's instruments.
  TPlayerTrackPluginDevicePlayer(TPlayerPluginDeviceSongContext* song, TPlayerColumnPlayerTrack* track,
                                 int instruments);

  // ---- entries (each change under the entries lock)
  void AddEntry(int instrument, TAudioPluginInstrumentDspDevice* device);
  void AddAliasEntry(int instrument);
  void RemoveEntry(int instrument);
  // Takes over the master track's entries (a new track starts where the master stood).
  void CopyEntriesFromMasterTrack();
  void UpdateFlags();

  void OnInstrumentRemoved(int index);
  void OnInstrumentMoved(int from, int to);
  void OnInstrumentsSwapped(int first, int second);
  // The track moved: the flags are evaluated again.
  void OnTrackIndexChanged() { UpdateFlags(); }

  // ---- queries
  TAudioPluginInstrumentDspDevice* DeviceOf(const TEntry& entry) const;
  TPlayerInstrumentPluginGenerator* GeneratorOf(const TEntry& entry) const;
  bool PlaysOnThisTrack(const TEntry& entry) const;
  // This form's plug-ins send no MIDI to other instruments.
  bool RoutesMidiToInstrument(const TEntry& entry) const { return false; }
  bool IsProcessedBySong(const TEntry& entry) const { return PlaysOnThisTrack(entry) && RoutesMidiToInstrument(entry); }
  bool AllowsMultiProcessing() const;

  // Whether some entry plays on this track, and whether its plug-ins may run beside other
  // tracks' work.
  bool IsActive() const { return mHasEntriesForThisTrack; }
  bool SupportsMultiProcessing() const { return AllowsMultiProcessing(); }
  // Appends the track (its index) and every other track its active plug-ins route outputs to.
  template <class TList>
  void CollectOutputTracks(int track, TList& tracks) const {
    tracks.push_back(track);
    ForEachRoutedTrack([&](int target) { tracks.push_back(target); });
  }
  // Whether the plug-ins playing here route an output into another track.
  bool OutputTracks() const {
    bool routed = false;
    ForEachRoutedTrack([&](int) { routed = true; });
    return routed;
  }
  // Calls `visit` with every other track an enabled, not auto-assigned routing of a plug-in
  // that plays on this track names (limited as processing limits it).
  template <class TVisit>
  void ForEachRoutedTrack(TVisit&& visit) const {
    for (const TEntry& entry : mEntries) {
      if (!PlaysOnThisTrack(entry)) {
        continue;
      }
      const TPlayerInstrumentPluginGenerator& generator = *GeneratorOf(entry);
      for (int pair = 0; pair < generator.RoutingCount(); ++pair) {
        const TPlayerInstrumentPluginGenerator::TOutputRouting routing = generator.OutputRouting(pair);
        const int target = routing.mEnabled && !routing.mAutoAssign ? RoutingTarget(routing.mAssignedTrack) : -1;
        if (target >= 0 && target != OwnTrackIndex()) {
          visit(target);
        }
      }
    }
  }

  // ---- notes (Audio role). Delay values 0 … 255 in 1/256 of a line.
  void NoteOn(int instrument, int column, int phraseColumn, int channel, int key, int velocity, int delay,
              bool compensate);
  void NoteOnDirect(int instrument, int channel, int key, int velocity, bool compensate);
  void NoteOff(int column, int phraseColumn, int delay, bool compensate);
  void StopColumn(int column, int phraseColumn, int delay, bool compensate);
  void Aftertouch(int instrument, int column, int phraseColumn, int channel, int key, int pressure, int delay,
                  bool compensate);
  void AllNotesOff(int delay, bool compensate);
  // A released live key of the instrument: when its key slot holds a note, the note-off is
  // queued at the offset computed now (no delay), the key's held bit clears and the slot is
  // freed.
  void ReleaseKeyOf(int instrument, int key, bool compensate);
  // A channel message of the instrument (status 0xB0, 0xC0, 0xD0 or 0xE0 without channel; the
  // plug-in generator's channel is added), queued at the offset of the slot, delay and
  // compensation after making this track the plug-in's trigger track when it has none; the
  // device wakes when asleep. Nothing without an entry and its device.
  void SendChannelMessage(int instrument, int column, int phraseColumn, int status, int data1, int data2, int delay,
                          bool compensate);
  void Panic();
  // Frees every slot without sending anything (the plug-ins are reset by their own devices).
  void Reset();
  // Samples from the start of the device's current block at which an event is due (the fill
  // position not included).
  int ComputeSampleOffset(const TEntry& entry, int column, int phraseColumn, int delay, bool compensate) const;
  // Makes this track the trigger track of the plug-in the instrument plays (when `force` or
  // it has none).
  void SetTriggerTrack(int instrument, bool force);

  // ---- processing
  // Runs the plug-ins that play on this track over `frames` and adds their outputs into the
  // buffers; true when something was added.
  bool Process(float* left, float* right, int frames);
  // Runs the plug-ins of the song-processed entries (none in this form).
  void ProcessSongEntries(int frames, int blockOffset) {}

  bool mHasSongProcessedEntries = false;
  bool mHasEntriesForThisTrack = false;

private:
  void StartNote(TEntry& entry, int slot, int column, int phraseColumn, int channel, int key, int velocity, int delay,
                 bool compensate);
  void ReleaseSlot(TEntry& entry, int slot, int column, int phraseColumn, int delay, bool compensate);
  void PullPending(TEntry& entry, int column, int phraseColumn, int delay, bool compensate);
  // Queues a three-byte message with the tag at `offset` into the entry's plug-in.
  void Queue(TAudioPluginInstrumentDspDevice& device, uint8_t status, uint8_t data1, uint8_t data2, int column,
             int phraseColumn, int offset, bool compensate) const;
  int OwnTrackIndex() const;
  // The track index an assigned track names: -1 the master, limited to the playing tracks.
  int RoutingTarget(int assignedTrack) const;
  // Adds one output pair into this track's buffers (true) or into the target track's input.
  bool RouteOutput(const TAudioPluginInstrumentDspDevice& device, const TPluginBusBuffer& output,
                   const TPlayerInstrumentPluginGenerator::TOutputRouting& routing, float* left, float* right,
                   int frames) const;
  static void WakeIfAsleep(TAudioPluginInstrumentDspDevice& device);

  TPlayerPluginDeviceSongContext* mpSong;
  TPlayerColumnPlayerTrack* mpTrack;
};
