#pragma once

// TPatternLineEffectColumnNode: the node form of one effect column; the amount is registered
// before the number.

#include "document/DocumentNode.h"
#include "model/pattern/PatternLineEffectColumn.h"
#include "model/pattern/SerializableMnemonic.h"

class TPatternLineEffectColumnNode : public TDocumentNode {
public:
  TPatternLineEffectColumnNode();

  void Assign(const TPatternLineEffectColumn& column);
  TPatternLineEffectColumn Column() const { return {mNumber.Value(), mValue.Value()}; }

  TSerializableMnemonic<TPatternLineEffectValue> mValue;
  TSerializableMnemonic<TPatternLineEffectNumber> mNumber;
};
