/*
 * Registers the index, the note columns and the effect columns for XML in that order, without
 * undo; both lists are created first because registration takes their pointers.
 */
#include "model/pattern/PatternLineNode.h"

#include "document/NamingRules.h"

TPatternLineNode::TPatternLineNode()
    : mpNoteColumns(new TDocumentList<TPatternLineNoteColumnNode>()),
      mpEffectColumns(new TDocumentList<TPatternLineEffectColumnNode>()) {
  AddObservableMember(mIndex, MemberNameToElementName(TString(u"mIndex")), kXmlReadWrite);
  AddNodeMember(mpNoteColumns.Get(), MemberNameToElementName(TString(u"mpNoteColumns")), kXmlReadWrite);
  AddNodeMember(mpEffectColumns.Get(), MemberNameToElementName(TString(u"mpEffectColumns")), kXmlReadWrite);
  InitTypeName();
}
