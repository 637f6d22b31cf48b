/*
 * Finds a node's song by a checked downcast of its document root.
 */
#include "model/tracks/TrackSongContext.h"

#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"

TTrackSongContext* OwningTrackSongContext(const TDocumentNode& node) {
  return dynamic_cast<TTrackSongContext*>(node.GetDocumentRoot());
}
