/*
 * Routes document changes to audio-side copies: building a TAudioValueBase enters it in its
 * owner's map and attaches the owner's notifier, and OnAudioValueChanged later uses the observable
 * as the key to find the copy and call its Update.
 */
#include "dsp/audio/AudioObject.h"

#include "base/core/Memory.h"
#include "base/threads/ThreadManager.h"
#include "document/Observable.h"
#include "dsp/audio/AudioValueBase.h"

TAudioObject::TAudioObject() : TObserver(kThreadRoleAudio) {}

TAudioObject::~TAudioObject() = default;

bool TAudioObject::RegisterAudioValue(TObservable* observable, TAudioValueBase* value) {
  return mAudioValues.emplace(observable, value).second;
}

void TAudioObject::OnAudioValueChanged(TObservable* observable, int code) {
  // The attachment's own code 0 arrives while the copy is still under construction, when Update is
  // pure virtual, so it must stop here.
  if (code != TObservable::kDidChange) {
    return;
  }
  const auto entry = mAudioValues.find(observable);
  if (entry != mAudioValues.end()) {
    entry->second->Update(observable);
  }
}

TAudioValueBase::TAudioValueBase(TAudioObject* owner, TObservable* observable) {
  owner->RegisterAudioValue(observable, this);
  observable->AddNotifier(owner, &TAudioObject::OnAudioValueChanged, TObservable::kDeliverInObserverRole);
}

void* TAudioObject::operator new(std::size_t byteCount) { return AllocateMemory(byteCount); }

void TAudioObject::operator delete(void* memory, std::size_t byteCount) noexcept { FreeMemorySized(memory, byteCount); }
