/*
 * Registers a mapping's members with the document, keeps the binding that a parameter or an action
 * gives it, and turns each change of a member into a bang that names the mapping. The members
 * notify OnMemberChange, which hands the notifiers of the persistent bang to a one-shot copy and
 * fires that. The binding calls run in the GUI role and set target, handlers and kind together.
 */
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
  AddObservableMember(mMappingMode, LUMBO_MEMBER_ELEMENT_NAME(mMappingMode), flags);
  AddObservableMember(mControllerMode, LUMBO_MEMBER_ELEMENT_NAME(mControllerMode), flags);
  AddObservableMember(mNoteMode, LUMBO_MEMBER_ELEMENT_NAME(mNoteMode), flags);
  AddObservableMember(mChannel, LUMBO_MEMBER_ELEMENT_NAME(mChannel), flags);
  AddObservableMember(mCCNumberOrNote, LUMBO_MEMBER_ELEMENT_NAME(mCCNumberOrNote), flags);
  AddObservableMember(mMin, LUMBO_MEMBER_ELEMENT_NAME(mMin), flags);
  AddObservableMember(mMax, LUMBO_MEMBER_ELEMENT_NAME(mMax), flags);
  AddObservableMember(mInverse, LUMBO_MEMBER_ELEMENT_NAME(mInverse), kXmlRead);
  TObservable* members[] = {&mMappingMode, &mControllerMode, &mNoteMode, &mChannel,
                            &mCCNumberOrNote, &mMin, &mMax, &mInverse};
  for (TObservable* member : members) {
    member->AddNotifier(this, &TMidiMapping::OnMemberChange, TObservable::kDeliverInObserverRole);
  }
  InitTypeName();
}

void TMidiMapping::Bind(TFilterDeviceParameter* parameter, const TMidiMappingHandlers& handlers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mTargetParameter = parameter;
  mHandlers = handlers;
  mBindingKind = kBoundToDeviceParameter;
}

void TMidiMapping::BindToAction(const TMidiMappingHandlers& handlers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // An action has no parameter, so the target of an earlier Bind must not stay behind.
  mTargetParameter = nullptr;
  mHandlers = handlers;
  mBindingKind = kBoundToAction;
}

void TMidiMapping::Unbind() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBindingKind = kUnbound;
  // Default handlers are functions that do nothing, not null pointers, so whoever copies them
  // after this can still call them unchecked.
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
  // Other codes, such as a notifier's detaching, are not passed on, and with no notifiers no event
  // is allocated.
  if ((code != TObservable::kWillChange && code != TObservable::kDidChange) || !mpChanged->HasNotifiers()) {
    return;
  }
  const TPtr<TMidiMappingChangedObservable> event(new TMidiMappingChangedObservable(this));
  // The persistent bang only keeps the notifiers; the copy carries the pointer that tells an
  // observer of several mappings which one changed.
  event->CopyNotifiersFrom(*mpChanged);
  event->Notify(code);
}
