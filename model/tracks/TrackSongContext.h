#pragma once

// TTrackSongContext: what the tracks ask of the song whose track list holds them, beyond what
// every part of the song asks (TSongContext): the typed track list and the selected track, the
// pattern cursor's column inside the selected track (a track that shows or hides sub-columns
// keeps the cursor on the part it was on, a collapsed one puts it on the first column) and the
// nearest visible track before another; and what follows from a track's column layout and effect
// devices in the rest of the song: the track's lines in the patterns (the MIDI command column,
// the note column parts in use, the cursor's part across a shown or hidden sub-column) and the
// references to its devices by index (the instruments' plug-in effect aliases, the patterns'
// effect commands). The song (TKorvaneSong) implements it; a track finds it as its parent node
// and a track's effect chain as its document root, so that the tracks do not depend on the
// song's, the patterns' or the instruments' folders.
//
// Everything here runs on the GUI thread.

#include "document/DocumentList.h"
#include "document/ObservableValue.h"
#include "model/SongContext.h"

class TDocumentNode;
class TSequencerTrack;

// Which parts of a track's note columns hold something in its slots of the song's patterns.
struct TTrackNoteColumnPartsInUse {
  bool mVolume = false;
  bool mPanning = false;
  bool mDelay = false;
  bool mSampleEffect = false;
};

class TTrackSongContext : public TSongContext {
public:
  // Sequencer tracks, then the master, then the send tracks.
  virtual TDocumentList<TSequencerTrack>& Tracks() const = 0;
  virtual TSequencerTrack* SelectedTrack() const = 0;
  // The nearest visible track before the index, wrapping around (see TKorvaneSong).
  virtual int PreviousVisibleTrackIndex(int index) const = 0;

  // ---- the cursor column inside the selected track
  virtual TObservableBaseType<int>& SelectedColumnIndex() = 0;
  virtual bool IsNoteColumnSelected() const = 0;
  virtual int SelectedNoteColumnIndex() const = 0;
  virtual int SelectedNoteSubColumnIndex() const = 0;
  virtual void SelectNoteColumn(int column, int subColumn) = 0;
  virtual bool IsEffectColumnSelected() const = 0;
  virtual int SelectedEffectColumnIndex() const = 0;
  virtual int SelectedEffectSubColumnIndex() const = 0;
  virtual void SelectEffectColumn(int column, int subColumn) = 0;

  // ---- the track's slots in the song's patterns
  // Moves the MIDI command column of the track's own slots (aliases share their lines) in every
  // pattern.
  virtual void MoveTrackMidiCommandColumn(int trackIndex, int from, int to) = 0;
  // What the first `noteColumns` note columns of the track's slots hold in every pattern, over
  // every line position (also those past a pattern's length).
  virtual TTrackNoteColumnPartsInUse NoteColumnPartsInUse(int trackIndex, int noteColumns) const = 0;
  // Sets one of the track's sub-column flags (volume, panning, delay, sample effect) and keeps
  // the pattern cursor, when it stands in the track's slot of the current pattern, on the part
  // it was on, or on the nearest shown part before it.
  virtual void SetTrackSubColumnVisible(TSequencerTrack& track, TObservableBaseType<bool>& flag,
                                        bool visible) = 0;

  // ---- the references to a track's effect devices by index, after the chain told the other
  // tracks' devices: the instruments' plug-in effect aliases, then the patterns' effect commands
  virtual void OnTrackDeviceInserted(int trackIndex, int index, int last) = 0;
  virtual void OnTrackDeviceWillBeRemoved(int trackIndex, int index) = 0;
  // `count`: the chain's device count after the removal.
  virtual void OnTrackDeviceRemoved(int trackIndex, int index, int count) = 0;
  virtual void OnTrackDevicesSwapped(int trackIndex, int first, int second) = 0;
};

// The song that holds the node (a track's chain); null outside one.
TTrackSongContext* OwningTrackSongContext(const TDocumentNode& node);
