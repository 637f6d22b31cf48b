#pragma once

// TAudioSideQuery<T>: a question that a device document asks its audio side (the load figure,
// whether side-chain input arrived) for the views. The audio device installs a plain function
// and its context when it is made on the Audio role and takes them away when it dies; the GUI
// asks at any time. The pair is swapped and called under one spin lock, so that an answer
// never comes from a device that is being destroyed; installing allocates nothing.
//
//   document->DspLoadQuery().Install(&TDspDevice::AnswerDspLoad, device);   // Audio role
//   const float percent = document->DspLoadQuery().Ask(-1.0f);              // GUI

#include "base/threads/SpinLock.h"

template <class T>
class TAudioSideQuery {
public:
  using TFunction = T (*)(const void* context);

  TAudioSideQuery() = default;
  TAudioSideQuery(const TAudioSideQuery&) = delete;
  TAudioSideQuery& operator=(const TAudioSideQuery&) = delete;

  void Install(TFunction function, const void* context) {
    TSpinLockGuard guard(&mLock);
    mFunction = function;
    mContext = context;
  }
  // Puts the empty query back, but only when the context is the installed one: a device that
  // replaced another keeps its own query when the older one dies.
  void Remove(const void* context) {
    TSpinLockGuard guard(&mLock);
    if (mContext == context) {
      mFunction = nullptr;
      mContext = nullptr;
    }
  }
  // The audio side's answer, or `none` while no audio side is installed.
  T Ask(T none) const {
    TSpinLockGuard guard(&mLock);
    return mFunction ? mFunction(mContext) : none;
  }
  bool IsInstalled() const {
    TSpinLockGuard guard(&mLock);
    return mFunction != nullptr;
  }

private:
  mutable TSpinLock mLock;
  TFunction mFunction = nullptr;
  const void* mContext = nullptr;
};
