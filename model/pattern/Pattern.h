#pragma once

// TPattern: one pattern of the song: a length in lines and one pattern slot per sequencer
// track, in the song's track order. This form holds the slots with their indices and the
// length that reaches every slot.
//
// Everything runs on the document's GUI thread.

#include "base/core/Ptr.h"
#include "document/DocumentList.h"
#include "document/DocumentNode.h"
#include "document/ObservableValue.h"
#include "model/pattern/PatternTrack.h"

class TSequencerTrack;

class TPattern : public TDocumentNode {
public:
  static constexpr int kDefaultNumberOfLines = 64;

  TPattern();
  ~TPattern() override;

  // The position in the pool's list; -1 outside it.
  int GetIndex() const;
  int NumberOfLines() const { return mNumberOfLines.Value(); }
  // Every slot takes the count.
  void SetNumberOfLines(int count);
  int TrackCount() const { return mpTracks->Count(); }
  TPatternTrack* Track(int index) const { return mpTracks->At(index); }
  // A slot of the sequencer track's kind at the index.
  TPatternTrack* InsertTrackFor(const TSequencerTrack& track, int index);
  TDocumentList<TPatternTrack>& Tracks() { return *mpTracks; }
  // Gives every slot its index.
  void UpdateTrackIndices();

  TObservableBaseType<TString> mName;
  TObservableBaseType<int> mNumberOfLines{kDefaultNumberOfLines};

private:
  void OnTracksChanged(TObservable* sender, int code);

  TPtr<TDocumentList<TPatternTrack>> mpTracks;
};
