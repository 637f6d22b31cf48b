#include "model/tracks/TrackSongContext.h"

#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"
#include "model/tracks/SequencerTrack.h"

TTrackSongContext* TrackSongContextOf(const TSequencerTrack& track) {
  return dynamic_cast<TTrackSongContext*>(track.GetParentNode());
}

TTrackSongContext* OwningTrackSongContext(const TDocumentNode& node) {
  return dynamic_cast<TTrackSongContext*>(node.GetDocumentRoot());
}
