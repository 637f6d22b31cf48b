/*
 * Enters a new copy in its owner's registry before attaching the notifier, so that a notification
 * finds the entry.
 */
#include "dsp/audio/AudioValueBase.h"

#include "document/Observable.h"
#include "dsp/audio/AudioObject.h"

TAudioValueBase::TAudioValueBase(TAudioObject* owner, TObservable* observable) {
  owner->RegisterAudioValue(observable, this);
  observable->AddNotifier(owner, &TAudioObject::OnAudioValueChanged, TObservable::kDeliverInObserverRole);
}
