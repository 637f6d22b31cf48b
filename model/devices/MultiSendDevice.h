#pragma once

// TMultiSendDevice: the document side shared by the devices that send their chain's signal to
// another chain (the send with one output, the multiband send with three): a fixed list of
// outputs (TMultiSendDeviceOutput) and two switches for the audio side. The derived device
// decides which output members exist, and in which order, by registering them.
//
// While the device is in a song it watches what its receivers name: in a track chain the
// song's track list and track names, in an effect chain its generator's chain list and chain
// names. Each change refreshes the outputs' statuses and names, the summary in the device's
// name ("#S>S02,Drums") and tells the receivers-changed event (code 3). The song's track
// operations and the generator's chain operations move the receivers along.
//
// Everything runs on the GUI thread.

#include "base/core/WeakPtr.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/MultiSendDeviceOutput.h"

#include <vector>

class TMultiSendDevice : public TEffectDevice, public TMultiSendOutputOwner {
public:
  // Where the device sits, which decides what its receivers name.
  enum TSendPlace : int { kSendPlaceOther, kSendPlaceTrackChain, kSendPlaceEffectChain };

  TMultiSendDevice(const TString& identifier, int outputCount);
  ~TMultiSendDevice() override;

  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnDetachedFromRoot(TDocumentRoot* root) override;
  void OnAfterLoading(bool succeeded) override;
  // Indices of the song's tracks (in a track chain, turned into send numbers) or of the
  // generator's effect chains.
  void OnTrackInserted(const TRange<int>& range, int delta) override;
  void OnTrackRemoved(int index) override;
  void OnTracksSwapped(int first, int second) override;

  void UpdateReceiverStatuses() override;
  // The outputs' names, then the summary (UpdateLinkTargetName).
  void UpdateReceiverNames() override;
  // "#S>" and the receivers that are set, by name or, without a target, by their number + 1
  // ("%.2d"), joined by ","; "#S>None" without any.
  virtual void UpdateLinkTargetName();

  int OutputCount() const { return static_cast<int>(mOutputs.size()); }
  TMultiSendDeviceOutput& Output(int index) const { return *mOutputs[static_cast<std::size_t>(index)]; }
  TSendPlace Place() const;
  TFilterDevice& SendingDevice() override { return *this; }
  TWeakReferenceable* SendingDeviceObject() override { return this; }
  TObservableBang& ReceiversChangedObservable() { return mReceiversChanged; }

  TObservableBaseType<bool> mSmoothParameterChanges{true};
  TObservableBaseType<bool> mApplyPostVolume{true};

protected:
  // Registration of the output members as device parameters or saved members. With one
  // output the plain names ("SendAmount"), with several "Out<i + 1>" before them.
  void RegisterSendAmount(int index);
  void RegisterSendPan();
  void RegisterDestSendTrack(int index);
  void RegisterMuteSource(int index);
  void RegisterSmoothParameterChanges();
  void RegisterApplyPostVolume();

private:
  TString OutputMemberName(const char16_t* name, int index) const;
  void OnReceiversListChanged(TObservable* sender, int code);
  void StopWatching();
  // A receiver index of the song or generator as the outputs count it, or -2 for none.
  int ToReceiverIndex(int index) const;

  std::vector<TPtr<TMultiSendDeviceOutput>> mOutputs;
  TObservableBang mReceiversChanged;
  // What attaching watched, kept so that detaching removes it without finding it again; each
  // is forgotten when it detaches, so a watched list that dies first is never touched.
  TObservable* mpWatchedList = nullptr;
  TObservable* mpWatchedNames = nullptr;
};
