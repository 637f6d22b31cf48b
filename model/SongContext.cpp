/*
 * Casts a node's document root to the song interface, so any other root yields null.
 */
#include "model/SongContext.h"

#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"

TSongContext* OwningSongContext(const TDocumentNode& node) {
  return dynamic_cast<TSongContext*>(node.GetDocumentRoot());
}
