#pragma once

// TMultiSendDeviceOutput: one output of a multi-send device: an amount, a panning and a
// receiver parameter and the MuteSource switch, which the device registers as its members
// as far as its kind saves them, and two run-time texts for the device's views: the
// receiver's name and why the output does not send (empty when it does).
//
// The receiver is a number: on a sequencer track the send number (the k-th send track,
// counting from 0), in an instrument's effect chain the index of an effect chain of the same
// sample generator; -1 when the target was removed (stored outside the parameter's range).
//
// An output is a run-time object on the GUI role that observes its receiver parameter and
// the name of its current target; it lives and dies with its device.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/Observer.h"
#include "document/ObservableValue.h"

class TDocumentNode;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TMultiSendDevice;

class TMultiSendDeviceOutput : public TObserver {
public:
  TMultiSendDeviceOutput(TMultiSendDevice& device, int index);
  ~TMultiSendDeviceOutput() override;

  int Index() const { return mIndex; }
  // Null once the device is gone.
  TMultiSendDevice* Device() const { return mDevice.Get(); }
  TFilterDeviceParameter& Amount() const { return *mpAmount; }
  TFilterDeviceParameter& Panning() const { return *mpPanning; }
  TFilterDeviceParameter& Receiver() const { return *mpReceiver; }
  // -1 below 0, else the receiver value to the nearest integer, halves upward.
  int ReceiverIndex() const;
  // The target chain: a send track's chain or an effect chain of the same generator; null
  // without a song, outside those two chain kinds or when the number names none.
  TFilterDeviceContainer* ReceiverTarget() const;

  // The target's name without "Track" and "FX Chain", trimmed; empty without a target. The
  // output keeps a notifier on the target's name.
  void UpdateReceiverName();
  void UpdateReceiverStatus();
  const TObservableBaseType<TString>& ReceiverName() const { return mReceiverName; }
  const TObservableBaseType<TString>& ReceiverStatus() const { return mReceiverStatus; }
  // Drops the notifier on the target's name.
  void StopWatchingName();

  // When on, what the output sends does not continue down the device's own chain.
  TObservableBaseType<bool> mMuteSource{true};
  // A runtime switch, not saved: while off the output sends nothing and mutes nothing, as if
  // it had no receiver (a render of the chain alone switches the outputs off meanwhile).
  TObservableBaseType<bool> mEnabled{true};

private:
  void OnReceiverChanged(TObservable* sender, int code);
  void OnWatchedNameChanged(TObservable* sender, int code);
  // The name value of the target (a track's or an effect chain's mName), or null.
  TObservableBaseType<TString>* TargetName(TDocumentNode*& owner) const;

  int mIndex;
  TWeakPtr<TMultiSendDevice> mDevice;
  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpReceiver;
  TObservableBaseType<TString> mReceiverName;
  TObservableBaseType<TString> mReceiverStatus;
  // The watched name; forgotten when it detaches, so a name that dies first is never touched.
  TObservableBaseType<TString>* mpWatchedName = nullptr;
};
