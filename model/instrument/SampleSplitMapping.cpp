#include "model/instrument/SampleSplitMapping.h"

#include "document/NamingRules.h"

TSampleSplitMapping::TSampleSplitMapping() {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  AddObservableMember(mLayer, LUMBO_MEMBER_ELEMENT_NAME(mLayer), kSavedAndUndone);
  AddObservableMember(mBaseNote, LUMBO_MEMBER_ELEMENT_NAME(mBaseNote), kSavedAndUndone);
  AddObservableMember(mNoteStart, LUMBO_MEMBER_ELEMENT_NAME(mNoteStart), kSavedAndUndone);
  AddObservableMember(mNoteEnd, LUMBO_MEMBER_ELEMENT_NAME(mNoteEnd), kSavedAndUndone);
  AddObservableMember(mMapKeyToPitch, LUMBO_MEMBER_ELEMENT_NAME(mMapKeyToPitch), kSavedAndUndone);
  AddObservableMember(mVelocityStart, LUMBO_MEMBER_ELEMENT_NAME(mVelocityStart), kSavedAndUndone);
  AddObservableMember(mVelocityEnd, LUMBO_MEMBER_ELEMENT_NAME(mVelocityEnd), kSavedAndUndone);
  AddObservableMember(mMapVelocityToVolume, LUMBO_MEMBER_ELEMENT_NAME(mMapVelocityToVolume), kSavedAndUndone);
  AddObservableMember(mLegacyUseEnvelopes, TString(u"UseEnvelopes"), kXmlRead);
  AddObservableMember(mLegacySampleIndex, TString(u"SampleIndex"), kXmlRead);
  InitTypeName();
}

TSampleSplitMapping::~TSampleSplitMapping() = default;
