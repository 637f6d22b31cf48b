#pragma once

// TPlayerChainSongContext: what the device chains and their mixers read of the playing song,
// which lives in a layer above them: the engine that plays it, the song-wide values the mixers
// apply, the song's watching of a track chain's devices and automation, and the tracks that the
// mixers and an instrument's sample chains play into. The playing song implements it (TPlayerSong
// derives from it, through the phrases' and the instruments' contexts that extend it), so a chain
// holds a context pointer instead of the song's or a track's header; the voices' view of the song
// (TPlayerNoteColumnContext) comes with it.
//
//   TPlayerChainSongContext* song = chain.SongContext();
//   song->SongEngine().RequestMixerReplan();
//   song->AttachDeviceNotifiers(device);   // a device new in a top-level track chain
//
// Threads: as the chains that call it, on the Audio role (or in its place while a chain is
// built off it); TrackHeadroom, TakeRoutedContributions and MixIntoInstrumentTarget also on the
// mixing thread that runs the chain. Nothing here allocates, blocks or does I/O, and none of it
// is called per sample: the mixers ask once per block.

#include "player/voices/PlayerNoteColumnContext.h"

class TDspDevice;
class TPlayerSampleChainOwner;
class TPlayerSong;
class TPlayerSongEngine;
class TPlayerTrack;
class TReferenceCountable;

class TPlayerChainSongContext : public TPlayerNoteColumnContext {
public:
  // ---- the song itself
  // The engine that plays the song.
  virtual TPlayerSongEngine& SongEngine() const = 0;
  // The song as a counted object, which a command that reaches the song later holds until it
  // ran.
  virtual const TReferenceCountable& SongObject() const = 0;
  // The playing song itself, for the layers above it that reach it through a chain (the routing
  // and meta devices); the layers below the song never look inside it.
  virtual TPlayerSong* PlayingSong() = 0;

  // ---- song-wide values
  // The gain the track mixers' pre stage applies (the song's global track headroom).
  virtual float TrackHeadroom() const = 0;
  // Instruments' sample chains play into tracks (bit 3 of the song flags); else into the
  // engine's output buses (the plug-in's songs).
  virtual bool RoutesInstrumentOutputToTracks() const = 0;

  // ---- a top-level track chain's devices (Audio role; a device made off it on its thread)
  // The song watches the device's send targets, modulation targets and latency, or stops.
  virtual void AttachDeviceNotifiers(TDspDevice* device) = 0;
  virtual void DetachDeviceNotifiers(TDspDevice* device) = 0;
  // The track's automation envelopes in every pattern follow the devices of its chain: those
  // addressing a device at `first` or later move by `delta`; a swap exchanges the two indices.
  virtual void MoveTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int delta) = 0;
  virtual void SwapTrackAutomationDeviceIndices(TPlayerTrack* track, int first, int second) = 0;

  // ---- what the tracks play into each other (the thread that runs the receiving chain)
  // Every track's share for the receiver (a mixer's input set, TPlayerRoutedContributions)
  // added into the buffers, in track order, and freed.
  virtual void TakeRoutedContributions(const void* receiver, float* left, float* right, int frames) = 0;
  // An instrument's sample chain routed to `routing` adds the frames into the mixer input of that
  // sequencer or group track (the last one for a routing past them), as a share of the track
  // its owner's instrument outputs on (an owner without one, or none: the receiver's own input);
  // nothing when there is no such track or it is off.
  virtual void MixIntoInstrumentTarget(int routing, const TPlayerSampleChainOwner* owner, const float* left,
                                       const float* right, int frames) = 0;

protected:
  TPlayerChainSongContext() = default;
  TPlayerChainSongContext(const TPlayerChainSongContext&) = default;
  TPlayerChainSongContext& operator=(const TPlayerChainSongContext&) = default;
  // Never deleted through the context: its implementer owns itself.
  ~TPlayerChainSongContext() = default;
};
