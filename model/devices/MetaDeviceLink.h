#pragma once

// TMetaDeviceLink: one destination of a meta device: a parameter of a device named by three
// quantized parameters, Track (-1: the meta device's own chain; else a sibling chain, see
// MetaDeviceAddressing.h), Effect (the device in that chain) and Parameter (its index in the
// device), plus the part of the destination's range the device drives (Min, Max, shown in the
// destination's units through proxy converters) and the curve of its output. The audio side
// reads the link's parameters and writes the two display values; both go back to 0 whenever
// the destination changes.
//
// The link watches its destination parameter's name (weakly) so that its texts stay current,
// and tells of every remapping through its remap bang (2 before, 3 after). It holds its device
// weakly, through TMetaDeviceLinkOwner; the device owns it. GUI thread, except the display
// values (any thread).

#include "base/core/Ptr.h"
#include "base/core/WeakInterfacePtr.h"
#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/Observer.h"
#include "dsp/converters/ValueConverterProxy.h"
#include "model/AudioTypes.h"

#include <atomic>

class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TMetaDevice;

// What a link asks of the meta device that holds it (TMetaDevice implements it): the device as a
// device of its chain, whose addressing the link follows, and whether it reaches only the devices
// and chains after its own.
class TMetaDeviceLinkOwner {
public:
  virtual const TFilterDevice& LinkingDevice() const = 0;
  // The object whose death ends the links' hold of the device: the device itself.
  virtual TWeakReferenceable* LinkingDeviceObject() = 0;
  virtual bool TargetsOnlyFollowingDevices() const = 0;

protected:
  TMetaDeviceLinkOwner() = default;
  virtual ~TMetaDeviceLinkOwner() = default;
  TMetaDeviceLinkOwner(const TMetaDeviceLinkOwner&) = delete;
  TMetaDeviceLinkOwner& operator=(const TMetaDeviceLinkOwner&) = delete;
};

class TMetaDeviceLink : public TObserver {
public:
  // With oneLink the parameters are named "Dest. Track" and so on, else "Out<n> Track".
  TMetaDeviceLink(TMetaDeviceLinkOwner* device, int index, bool oneLink);

  int Index() const { return mIndex; }
  // Built beside the device (MetaDevice.cpp), for the layers above; the link's own code reaches it
  // only as its owner.
  TMetaDevice* Device() const;

  TFilterDeviceParameter& Track() const { return *mpTrack; }
  TFilterDeviceParameter& Effect() const { return *mpEffect; }
  TFilterDeviceParameter& Parameter() const { return *mpParameter; }
  TFilterDeviceParameter& Min() const { return *mpMin; }
  TFilterDeviceParameter& Max() const { return *mpMax; }
  TValueConverterProxy<float>& MinConverter() const { return *mpMinConverter; }
  TValueConverterProxy<float>& MaxConverter() const { return *mpMaxConverter; }
  TObservableEnum<TAudioTypes::TSignalScaling> mScaling{TAudioTypes::kSignalScalingLinear};

  // The audio values, rounded half away from zero.
  int TrackValue() const;
  int EffectValue() const;
  int ParameterValue() const;
  // Track negative or the device's own chain index.
  bool AddressesOwnChain() const;

  TFilterDeviceContainer* GetDestinationChain() const;
  TFilterDevice* GetDestinationDevice() const;
  TFilterDeviceParameter* GetDestinationParameter() const;
  // A parameter the device can reach, else all three indices -1.
  void SetDestination(const TFilterDeviceParameter* parameter);
  // The watched destination's name, else "None".
  TString DestinationName() const;
  TFilterDeviceParameter* WatchedParameter() const { return mWatched.Get(); }

  void UpdateWatchedParameter();
  void UpdateMinMaxConverters();
  // Forgets the watched destination (the device leaves the tree).
  void StopWatching();
  // Parameter, Effect, Track := -1, in this order.
  void Clear();
  // Sets the indices, told through the remap bang, display values reset.
  void Remap(int track, int effect, int parameter);
  void ResetDisplayValues();

  TObservableBang& RemapObservable() { return mRemap; }
  TObservableBang& ConvertersChangedObservable() { return mConvertersChanged; }

  // Written by the audio side, shown by the editor.
  std::atomic<float> mCurrentInputValue{0.0f};
  std::atomic<float> mCurrentOutputValue{0.0f};

private:
  // The device holding the link as a device of its chain; null once it is gone.
  const TFilterDevice* OwnDevice() const;
  void OnTargetValueChanged();
  void OnDestinationNameChanged();

  int mIndex;
  TObservableBang mRemap;
  TPtr<TFilterDeviceParameter> mpTrack;
  TPtr<TFilterDeviceParameter> mpEffect;
  TPtr<TFilterDeviceParameter> mpParameter;
  TPtr<TFilterDeviceParameter> mpMin;
  TPtr<TFilterDeviceParameter> mpMax;
  TPtr<TValueConverterProxy<float>> mpMinConverter;
  TPtr<TValueConverterProxy<float>> mpMaxConverter;
  TObservableBang mConvertersChanged;
  TWeakPtr<TFilterDeviceParameter> mWatched;
  TWeakInterfacePtr<TMetaDeviceLinkOwner, &TMetaDeviceLinkOwner::LinkingDeviceObject> mDevice;
};
