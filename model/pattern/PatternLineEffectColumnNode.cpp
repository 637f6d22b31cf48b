/*
 * Binds the two mnemonic fields of an effect column to XML, without undo, and copies a plain
 * column into them field by field.
 */
#include "model/pattern/PatternLineEffectColumnNode.h"

#include "document/NamingRules.h"

TPatternLineEffectColumnNode::TPatternLineEffectColumnNode() {
  AddObservableMember(mValue, MemberNameToElementName(TString(u"mValue")), kXmlReadWrite);
  AddObservableMember(mNumber, MemberNameToElementName(TString(u"mNumber")), kXmlReadWrite);
  InitTypeName();
}

void TPatternLineEffectColumnNode::Assign(const TPatternLineEffectColumn& column) {
  mNumber.SetValue(column.mNumber);
  mValue.SetValue(column.mValue);
}
