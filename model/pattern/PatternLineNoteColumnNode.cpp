/*
 * Binds the seven fields of a note column to XML and converts between the node and the plain
 * column. Assign and Column are inverses, so a new field has to be added to both and to the
 * registration.
 */
#include "model/pattern/PatternLineNoteColumnNode.h"

#include "document/NamingRules.h"

namespace {
TString NoteColumnNodeElement(const char16_t* memberName) {
  return MemberNameToElementName(TString(memberName));
}
}  // namespace

TPatternLineNoteColumnNode::TPatternLineNoteColumnNode() {
  AddObservableMember(mNote, NoteColumnNodeElement(u"mNote"), kXmlReadWrite);
  AddObservableMember(mInstrument, NoteColumnNodeElement(u"mInstrument"), kXmlReadWrite);
  AddObservableMember(mVolume, NoteColumnNodeElement(u"mVolume"), kXmlReadWrite);
  AddObservableMember(mPanning, NoteColumnNodeElement(u"mPanning"), kXmlReadWrite);
  AddObservableMember(mDelay, NoteColumnNodeElement(u"mDelay"), kXmlReadWrite);
  AddObservableMember(mEffectNumber, NoteColumnNodeElement(u"mEffectNumber"), kXmlReadWrite);
  AddObservableMember(mEffectValue, NoteColumnNodeElement(u"mEffectValue"), kXmlReadWrite);
  InitTypeName();
}

void TPatternLineNoteColumnNode::Assign(const TPatternLineNoteColumn& column) {
  mNote.SetValue(column.mNote);
  mInstrument.SetValue(column.mInstrument);
  mVolume.SetValue(column.mVolume);
  mPanning.SetValue(column.mPanning);
  mDelay.SetValue(column.mDelay);
  mEffectNumber.SetValue(column.mEffectNumber);
  mEffectValue.SetValue(column.mEffectValue);
}

TPatternLineNoteColumn TPatternLineNoteColumnNode::Column() const {
  // The values fill the struct by position, so their order must be that of its declaration. Volume
  // and panning share a type, and exchanging them would compile without an error.
  return {mNote.Value(),  mInstrument.Value(),   mVolume.Value(),     mPanning.Value(),
          mDelay.Value(), mEffectNumber.Value(), mEffectValue.Value()};
}
