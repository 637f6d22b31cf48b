#include "model/devices/MidiMapping.h"

#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"

#include <cstdint>

// ---- the changed bang

TMidiMappingChangedObservable::TMidiMappingChangedObservable(TMidiMapping* mapping) : mMapping(mapping) {}

TMidiMappingChangedObservable::~TMidiMappingChangedObservable() = default;

// ---- the mapping

TMidiMapping::TMidiMapping() : mpChanged(new TMidiMappingChangedObservable()) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mMappingMode, MemberNameToElementName(TString(u"mMappingMode")), flags);
  AddObservableMember(mControllerMode, MemberNameToElementName(TString(u"mControllerMode")), flags);
  AddObservableMember(mNoteMode, MemberNameToElementName(TString(u"mNoteMode")), flags);
  AddObservableMember(mChannel, MemberNameToElementName(TString(u"mChannel")), flags);
  AddObservableMember(mCCNumberOrNote, MemberNameToElementName(TString(u"mCCNumberOrNote")), flags);
  AddObservableMember(mMin, MemberNameToElementName(TString(u"mMin")), flags);
  AddObservableMember(mMax, MemberNameToElementName(TString(u"mMax")), flags);
  AddObservableMember(mInverse, MemberNameToElementName(TString(u"mInverse")), kXmlRead);
  TObservable* members[] = {&mMappingMode, &mControllerMode, &mNoteMode, &mChannel,
                            &mCCNumberOrNote, &mMin, &mMax, &mInverse};
  for (TObservable* member : members) {
    member->AddNotifier(this, &TMidiMapping::OnMemberChange, TObservable::kDeliverInObserverRole);
  }
  InitTypeName();
}

TMidiMapping::~TMidiMapping() = default;

void TMidiMapping::Bind(TFilterDeviceParameter* parameter, const TMidiMappingHandlers& handlers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTargetParameter = parameter;
  mHandlers = handlers;
  mBindingKind = kBoundToDeviceParameter;
}

void TMidiMapping::BindToAction(const TMidiMappingHandlers& handlers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTargetParameter = nullptr;
  mHandlers = handlers;
  mBindingKind = kBoundToAction;
}

void TMidiMapping::Unbind() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBindingKind = kUnbound;
  mHandlers = TMidiMappingHandlers();
  mTargetParameter = nullptr;
}

TMidiMappingValues TMidiMapping::Values() const {
  TMidiMappingValues values;
  values.mMappingMode = mMappingMode.Value();
  values.mControllerMode = mControllerMode.Value();
  values.mNoteMode = mNoteMode.Value();
  values.mChannel = mChannel.Value();
  values.mCCNumberOrNote = mCCNumberOrNote.Value();
  values.mMin = mMin.Value();
  values.mMax = mMax.Value();
  values.mInverse = mInverse.Value();
  return values;
}

void TMidiMapping::OnMemberChange(TObservable*, int code) {
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !mpChanged->HasNotifiers()) {
    return;
  }
  const TPtr<TMidiMappingChangedObservable> event(new TMidiMappingChangedObservable(this));
  event->CopyNotifiersFrom(*mpChanged);
  event->Notify(code);
}
