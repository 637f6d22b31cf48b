#pragma once

// TSongContext: what the song's parts below it ask of the song that holds them: the selected
// instrument and track, the song-wide settings, forgetting the MIDI mappings of a device that goes
// away, the song's pattern pool, its instruments, the names and effect devices of its tracks, and
// the temporary files that back samples edited in memory. The song (TKorvaneSong) implements it; a part finds it through its document root, so
// the phrases, samples, device chains and devices read and steer the song's selection without
// depending on the song's folder.
//
// The devices that address the chains beside their own (side-chains, sends, meta devices) find
// the song's track list, its tracks' effect chains and the observables that tell them when those
// change here, and the hosted plug-ins open their gestures' undo steps on the current song.
//
// TSongInstrumentSelectionScope and TSongTrackSelectionScope select an instrument or a track for
// the duration of a preset load or save (the file handlers act on the song's selection) and
// select the previous one again after.
//
// Everything here runs on the GUI thread.
//
//   if (TSongContext* song = OwningSongContext(*this)) {
//     const TSongInstrumentSelectionScope selection(*song, InstrumentIndex());
//     ...
//   }

#include "base/text/String.h"

class TDocumentListBase;
class TDocumentNode;
class TDocumentRoot;
class TFilterDevice;
class TFilterDeviceContainer;
class TObservable;
class TGlobalSongData;
class TKorvaneInstrument;
class TPatternPool;

class TSongContext {
public:
  // The same index changes nothing; see TKorvaneSong for what a change notifies.
  virtual int SelectedInstrumentIndex() const = 0;
  virtual void SetSelectedInstrumentIndex(int index) = 0;
  virtual int SelectedTrackIndex() const = 0;
  virtual void SetSelectedTrackIndex(int index) = 0;
  virtual TGlobalSongData& GlobalSongData() const = 0;
  // Drops the MIDI mappings whose targets are the device's parameters.
  virtual void ForgetMidiMappingsOf(TFilterDevice& device) const = 0;
  // The song's patterns, for the parts above the pattern folder that edit their references;
  // null while the song is being torn down.
  virtual TPatternPool* FindPatternPool() const = 0;

  // The song's instruments, for the parts that reach a sibling instrument (a plug-in alias, a
  // device that plays or automates another instrument).
  virtual int InstrumentCount() const = 0;
  virtual TKorvaneInstrument* InstrumentAt(int index) const = 0;

  // The sequencer tracks (without the send and master tracks) and every track's name.
  virtual int GetSequencerTrackCount() const = 0;
  virtual TString TrackName(int trackIndex) const = 0;
  // The device at the index in the track's effect chain (any track, send and master tracks
  // included); null where either index is out of range.
  virtual TFilterDevice* TrackDeviceAt(int trackIndex, int deviceIndex) const = 0;
  // The whole track list (sequencer tracks, then the master, then the send tracks) and the
  // effect chain of the track at an index (null out of range).
  virtual TDocumentListBase& TrackList() const = 0;
  virtual TFilterDeviceContainer* TrackChainAt(int trackIndex) const = 0;
  // The master and the send tracks at the end of the track list.
  virtual int GetMasterAndSendTrackCount() const = 0;
  // Codes 2 and 3 around a change of any track's devices and of any track's name; around the
  // coming and going of any instrument's sample effects chains and of their devices.
  virtual TObservable& TrackDevicesChangedObservable() = 0;
  virtual TObservable& TrackNameChangedObservable() = 0;
  virtual TObservable& SampleDeviceChainsChangedObservable() = 0;
  virtual TObservable& SampleDevicesChangedObservable() = 0;
  // Marks the devices that the node (a device linking to others) links to.
  virtual void UpdateLinkedDeviceHighlights(const TDocumentNode* node) = 0;
  // The song as a document, for the undo steps of its parts.
  virtual TDocumentRoot& SongDocument() = 0;

  // Whether a sample effects chain routes to the song's tracks rather than to the audio device's
  // outputs.
  virtual bool RoutesSampleChainsToTracks() const = 0;

  // A new file beside the song that backs a sample edited in memory (the suffix picks its
  // format), and giving one back once no sample refers to it.
  virtual TString NewTempSampleRefPath(const TString& suffix) = 0;
  virtual void ReleaseTempSampleRef(const TString& path) = 0;

protected:
  TSongContext() = default;
  virtual ~TSongContext() = default;
  TSongContext(const TSongContext&) = delete;
  TSongContext& operator=(const TSongContext&) = delete;
};

// The song the node hangs from; null for a node outside a song (a clipboard copy, a preset
// document).
TSongContext* OwningSongContext(const TDocumentNode& node);
// The instance's current song (the one its editor shows); null when none is open. Built beside
// the song (TKorvaneSong), which keeps it.
TSongContext* CurrentSongContext();

// Sets an owner's selected index (the song's instrument or track, a sample generator's effects
// chain) for the scope's lifetime and the previous one again after it.
template <class TOwner, int (TOwner::*Selected)() const, void (TOwner::*Select)(int)>
class TSelectionScope {
public:
  TSelectionScope(TOwner& owner, int index) : mOwner(owner), mPrevious((owner.*Selected)()) {
    (mOwner.*Select)(index);
  }
  ~TSelectionScope() { (mOwner.*Select)(mPrevious); }
  TSelectionScope(const TSelectionScope&) = delete;
  TSelectionScope& operator=(const TSelectionScope&) = delete;

private:
  TOwner& mOwner;
  const int mPrevious;
};

using TSongInstrumentSelectionScope =
    TSelectionScope<TSongContext, &TSongContext::SelectedInstrumentIndex, &TSongContext::SetSelectedInstrumentIndex>;
using TSongTrackSelectionScope =
    TSelectionScope<TSongContext, &TSongContext::SelectedTrackIndex, &TSongContext::SetSelectedTrackIndex>;
