#pragma once

// TTrackSongContext: what the tracks ask of the song whose track list holds them, beyond what
// every part of the song asks (TSongContext): the typed track list and the selected track, the
// pattern cursor's column inside the selected track (a track that shows or hides sub-columns
// keeps the cursor on the part it was on, a collapsed one puts it on the first column) and the
// nearest visible track before another. The song (TKorvaneSong) implements it; a track finds it
// as its parent node and a track's effect chain as its document root, so that the tracks do not
// depend on the song's folder.
//
// Everything here runs on the GUI thread.

#include "document/DocumentList.h"
#include "document/ObservableValue.h"
#include "model/SongContext.h"

class TDocumentNode;
class TSequencerTrack;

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
};

// The song whose track list holds the track, or that holds the track's chain; null outside one.
TTrackSongContext* TrackSongContextOf(const TSequencerTrack& track);
TTrackSongContext* OwningTrackSongContext(const TDocumentNode& node);
