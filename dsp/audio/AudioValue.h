#pragma once

// TAudioValue<T>: the audio thread's private copy of an observable document value. The audio
// side reads a plain member; the document's notifications keep it current (AudioValueBase.h).
//
//   class TTrackProcessor : public TAudioObject {
//     TAudioValue<float> mVolume{this, &track->mVolume};   // copies the current volume now
//     ...
//     float gain = mVolume;                                  // on the audio thread
//   };

#include "base/core/RelaxedAccess.h"
#include "document/Serializable.h"
#include "dsp/audio/AudioValueBase.h"

template <class T>
class TAudioValue final : public TAudioValueBase {
public:
  TAudioValue(TAudioObject* owner, TConstValue<T>* observable)
      : TAudioValueBase(owner, observable), mValue(observable->Value()) {}

  // The document thread may set the value again meanwhile: scalars are read whole.
  void Update(TObservable* observable) override {
    mValue = LoadRelaxed(static_cast<const TConstValue<T>*>(observable)->Value());
  }

  const T& Value() const { return mValue; }
  operator const T&() const { return mValue; }

private:
  T mValue;
};
