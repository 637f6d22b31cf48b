/*
 * Climbs from the node's parent until an ancestor casts to the instrument context; the node itself
 * is not tested.
 */
#include "model/phrase/PhraseInstrumentContext.h"

#include "document/DocumentNode.h"

TPhraseInstrumentContext* FindOwningInstrumentContext(const TDocumentNode* node) {
  for (TDocumentNode* parent = node ? node->Parent() : nullptr; parent; parent = parent->Parent()) {
    if (auto* instrument = dynamic_cast<TPhraseInstrumentContext*>(parent)) {
      return instrument;
    }
  }
  return nullptr;
}
