#pragma once

// TPatternSongContext: what the patterns ask of the song that holds them, beyond what the tracks
// ask (TTrackSongContext): the song's pattern sequence and pool, the notification of another
// selected track, and the samples an instrument's keyzones select for a note, which the rewrites
// of slice commands read. The song (TKorvaneSong) implements it; the pool and the sequence are
// given it when the song builds them, a pattern track, its automation and its envelopes find it
// as their document root, so that the patterns do not depend on the song's folder.
//
// Everything here runs on the GUI thread.

#include "base/core/WeakPtr.h"
#include "document/DocumentRoot.h"
#include "model/tracks/TrackSongContext.h"

#include <vector>

class TObservableBang;
class TPatternPool;
class TPatternSequence;

class TPatternSongContext : public TTrackSongContext {
public:
  virtual TPatternSequence& PatternSequence() const = 0;
  virtual TPatternPool& PatternPool() const = 0;
  virtual TObservableBang& SelectedTrackChangedObservable() = 0;
  // The samples that the keyzones of the instrument at the index play for a note-on of the note
  // at the velocity; none without an instrument there.
  virtual std::vector<int> NoteOnSampleIndices(int instrumentIndex, int note, int velocity) const = 0;
};

// The song the node hangs from; null for a node outside a song.
TPatternSongContext* PatternSongContextOf(const TDocumentNode& node);

// The song that built a pool or a sequence, held weakly: null once the song's document is gone.
class TPatternSongRef {
public:
  explicit TPatternSongRef(TPatternSongContext* song)
      : mDocument(song ? &song->SongDocument() : nullptr), mpSong(song) {}

  TPatternSongContext* Get() const { return mDocument.Get() ? mpSong : nullptr; }

private:
  TWeakPtr<TDocumentRoot> mDocument;
  TPatternSongContext* mpSong;
};
