#pragma once

// TAudioValueBase: the polymorphic part of an audio-side copy of a document value
// (TAudioValue<T>, AudioValue.h). Its construction registers the value with its audio object
// and attaches the object's dispatcher to the observable, delivered in the object's role
// (Audio): from then on every change of the observable reaches Update on the audio thread,
// so the copy needs no lock. The destructor does not unregister: values are members of their
// audio object and go with it, and the object's observer part detaches from the observables.
// The constructor is built beside the registry it fills (AudioObject.cpp): the object holds its
// values through this class only, and this header does not know the object.

class TAudioObject;
class TObservable;

class TAudioValueBase {
public:
  // Registers the value for the observable unless one is registered already (the first keeps
  // the entry), then attaches the notifier. Allocates; not on the audio thread.
  TAudioValueBase(TAudioObject* owner, TObservable* observable);
  virtual ~TAudioValueBase() = default;
  TAudioValueBase(const TAudioValueBase&) = delete;
  TAudioValueBase& operator=(const TAudioValueBase&) = delete;

  // Copies the observable's stored value into the copy. Audio role; allocates nothing for the
  // scalar values.
  virtual void Update(TObservable* observable) = 0;
};
