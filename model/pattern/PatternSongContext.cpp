/*
 * Finds a node's song by casting its document root; another kind of root gives null.
 */
#include "model/pattern/PatternSongContext.h"

#include "document/DocumentNode.h"
#include "document/DocumentRoot.h"

TPatternSongContext* PatternSongContextOf(const TDocumentNode& node) {
  return dynamic_cast<TPatternSongContext*>(node.GetDocumentRoot());
}
