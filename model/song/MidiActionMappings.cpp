/*
 * Connects a binding's mapping list to its script action. Adding a mapping creates an invoker,
 * which puts static handlers with itself as context into the mapping; a MIDI message then runs
 * from the handler through the invoker to the mapper found above the binding. The invokers watch
 * the binding's action value to keep their copy of the name current. Mapping and action value both
 * point back to the invoker, so Release has to cut these links before either side goes.
 */
#include "model/song/MidiActionMappings.h"

#include "base/threads/ThreadManager.h"
#include "document/DocumentListEvents.h"
#include "document/NamingRules.h"

#include <algorithm>

// ---- the invoker

TMidiActionMappings::TActionInvoker::TActionInvoker(TObservableBaseType<TString>& action,
                                                    TMidiMapping* mapping)
    : TObserver(kThreadRoleGui), mpActionValue(&action), mAction(action.Value()), mpMapping(mapping) {
  TMidiMappingHandlers handlers;
  handlers.mContext = this;
  handlers.mNoteOn = &TActionInvoker::NoteOnHandler;
  handlers.mNoteOff = &TActionInvoker::NoteOffHandler;
  handlers.mController = &TActionInvoker::ControllerHandler;
  mpMapping->BindToAction(handlers);
  action.AddNotifier(this, &TActionInvoker::OnActionChanged, TObservable::kDeliverInObserverRole);
}

TMidiActionMappings::TActionInvoker::~TActionInvoker() { Release(); }

// Can run twice, as when the list handler calls it and the destructor follows: the null check
// skips a second RemoveNotifier, and the context check leaves alone handlers that another owner
// has installed since.
void TMidiActionMappings::TActionInvoker::Release() {
  if (mpActionValue) {
    mpActionValue->RemoveNotifier(this, &TActionInvoker::OnActionChanged);
    mpActionValue = nullptr;
  }
  if (mpMapping && mpMapping->Handlers().mContext == this) {
    mpMapping->Unbind();
  }
}

void TMidiActionMappings::TActionInvoker::OnActionChanged(TObservable* sender, int code) {
  if (code == TObservable::kDidChange && mpActionValue) {
    mAction = mpActionValue->Value();
  }
}

// Looks the mapper up when a message arrives, so a binding that has moved is followed to its
// present parent; a mapping without a parent gives null and the message is dropped.
TMidiActionInvocations* TMidiActionMappings::TActionInvoker::OwningMapper() const {
  const TDocumentNode* binding = mpMapping->GetParentNode();
  return binding ? dynamic_cast<TMidiActionInvocations*>(binding->GetParentNode()) : nullptr;
}

void TMidiActionMappings::TActionInvoker::OnNoteOn(int velocity) {
  if (TMidiActionInvocations* mapper = OwningMapper()) {
    mapper->InvokeNoteOnAction(mAction, *mpMapping, velocity);
  }
}

void TMidiActionMappings::TActionInvoker::OnNoteOff() {
  if (TMidiActionInvocations* mapper = OwningMapper()) {
    mapper->InvokeNoteOffAction(mAction, *mpMapping);
  }
}

void TMidiActionMappings::TActionInvoker::OnController(int value) {
  if (TMidiActionInvocations* mapper = OwningMapper()) {
    mapper->InvokeControllerAction(mAction, *mpMapping, value);
  }
}

void TMidiActionMappings::TActionInvoker::NoteOnHandler(void* invoker, int velocity) {
  static_cast<TActionInvoker*>(invoker)->OnNoteOn(velocity);
}

void TMidiActionMappings::TActionInvoker::NoteOffHandler(void* invoker) {
  static_cast<TActionInvoker*>(invoker)->OnNoteOff();
}

void TMidiActionMappings::TActionInvoker::ControllerHandler(void* invoker, int value) {
  static_cast<TActionInvoker*>(invoker)->OnController(value);
}

// ---- the binding

TMidiActionMappings::TMidiActionMappings() : mpMidiMappings(new TDocumentList<TMidiMapping>()) {
  constexpr int kSavedAndUndone = kXmlReadWrite | kUndoable;
  // The element names in the saved song derive from these strings, so changing one changes the
  // file format.
  AddObservableMember(mAction, MemberNameToElementName(TString(u"mAction")), kSavedAndUndone);
  AddNodeMember(mpMidiMappings.Get(), MemberNameToElementName(TString(u"mpMidiMappings")), kSavedAndUndone);
  InitTypeName();
  mpMidiMappings->AddedObservable().AddNotifier(this, &TMidiActionMappings::OnMappingAdded,
                                                TObservable::kDeliverInObserverRole);
  mpMidiMappings->RemovedObservable().AddNotifier(this, &TMidiActionMappings::OnMappingRemoved,
                                                  TObservable::kDeliverInObserverRole);
}

TMidiActionMappings::~TMidiActionMappings() {
  // An invoker held elsewhere could outlive this object, so its link to mAction is cut while
  // mAction still exists.
  for (const TPtr<TActionInvoker>& invoker : mInvokers) {
    invoker->Release();
  }
}

void TMidiActionMappings::OnMappingAdded(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasAddedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  if (auto* mapping = dynamic_cast<TMidiMapping*>(event->Node())) {
    mInvokers.emplace_back(new TActionInvoker(mAction, mapping));
  }
}

void TMidiActionMappings::OnMappingRemoved(TObservable* sender, int code) {
  const auto* event = dynamic_cast<TDocumentWasRemovedObservable*>(sender);
  if (code != TObservable::kDidChange || !event) {
    return;
  }
  const auto found =
      std::find_if(mInvokers.begin(), mInvokers.end(),
                   [&](const TPtr<TActionInvoker>& invoker) { return invoker->Mapping() == event->Node(); });
  // Released before the erase, so the handlers are reset even if another reference keeps the
  // invoker alive.
  if (found != mInvokers.end()) {
    (*found)->Release();
    mInvokers.erase(found);
  }
}
