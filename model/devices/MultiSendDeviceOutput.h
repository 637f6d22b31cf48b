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
// the name of its current target; it lives and dies with its device, which it reaches through
// TMultiSendOutputOwner.

#include "base/core/Ptr.h"
#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "document/Observer.h"

class TDocumentNode;
class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TMultiSendDevice;

// What an output asks of the device that holds it (TMultiSendDevice implements it): the device
// as a device of its chain, and, when a receiver or a watched name changed, the statuses and
// names of all its outputs again.
class TMultiSendOutputOwner {
public:
  virtual TFilterDevice& SendingDevice() = 0;
  // The object whose death ends the outputs' hold of the device: the device itself.
  virtual TWeakReferenceable* SendingDeviceObject() = 0;
  virtual void UpdateReceiverStatuses() = 0;
  virtual void UpdateReceiverNames() = 0;

protected:
  TMultiSendOutputOwner() = default;
  virtual ~TMultiSendOutputOwner() = default;
  TMultiSendOutputOwner(const TMultiSendOutputOwner&) = delete;
  TMultiSendOutputOwner& operator=(const TMultiSendOutputOwner&) = delete;
};

class TMultiSendDeviceOutput : public TObserver {
public:
  TMultiSendDeviceOutput(TMultiSendOutputOwner& device, int index);
  ~TMultiSendDeviceOutput() override;

  int Index() const { return mIndex; }
  // Null once the device is gone. Built beside the device (MultiSendDevice.cpp), for the layers
  // above; the output's own code reaches it only as its owner.
  TMultiSendDevice* Device() const;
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
  void UpdateOwnerReceivers();
  void OnWatchedNameChanged(TObservable* sender, int code);
  // The name value of the target (a track's or an effect chain's mName), or null.
  TObservableBaseType<TString>* TargetName(TDocumentNode*& owner) const;

  int mIndex;
  TWeakInterfacePtr<TMultiSendOutputOwner, &TMultiSendOutputOwner::SendingDeviceObject> mDevice;
  TPtr<TFilterDeviceParameter> mpAmount;
  TPtr<TFilterDeviceParameter> mpPanning;
  TPtr<TFilterDeviceParameter> mpReceiver;
  TObservableBaseType<TString> mReceiverName;
  TObservableBaseType<TString> mReceiverStatus;
  // The watched name; forgotten when it detaches, so a name that dies first is never touched.
  TObservableBaseType<TString>* mpWatchedName = nullptr;
};
