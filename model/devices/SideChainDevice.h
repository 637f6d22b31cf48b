#pragma once

// TSideChainDevice ("#Sidechain"): sends the audio that passes it to the side-chain input of a
// device further on: a device of a later track's chain, or, inside an instrument, of a later
// sample FX chain. Two quantized parameters choose the target, "Dest. Track" (the track, or the
// sample FX chain, by index) and "Dest. Effect" (the device in that chain); -1 is none. The
// device checks the choice and shows the first problem as its status text, and shows its
// target's short name in its own ("#SC>Compressor"). It keeps both indices pointing at the same
// track and device while tracks, chains and devices move, and a copy, a device moved into an
// inner chain or a device preset file starts without a destination.
//
// The target is a weak pointer, resolved again whenever the song's tracks or sample chains
// change; the song and the target's name are observed only while the device is attached, so
// no notifier outlives either side. GUI thread.

#include "base/core/WeakPtr.h"
#include "document/ObservableValue.h"
#include "model/devices/EffectDevice.h"

class TDocumentRoot;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TSongContext;

class TSideChainDevice : public TEffectDevice {
public:
  TSideChainDevice();

  // ---- the destination, as the document holds it: negative reads -1, else rounded (halves up)
  int GetDestTrack() const;
  int GetDestEffect() const;
  void SetDestTrack(int index);
  void SetDestEffect(int index);

  // The index of the owning track in the song, or of the owning sample FX chain in its
  // instrument; -1 elsewhere.
  int GetOwnChainIndex() const;
  // Null when the destination is none, behind or at the own chain, out of the list, or when
  // the own chain is nested inside another device.
  TFilterDeviceContainer* GetTargetChain() const;
  // The target chain's device at "Dest. Effect"; whether it takes a side-chain input does not
  // matter here.
  TFilterDevice* GetTargetDevice() const;
  // The device the send addresses now.
  TFilterDevice* Target() const { return mTarget.Get(); }
  void RefreshTarget();
  void UpdateLinkName();
  void UpdateStatusText();
  // Empty while the destination is valid.
  TObservableBaseType<TString>& StatusText() { return mStatusText; }

  // ---- document hooks
  void OnWillDetach() override;
  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnDetachedFromRoot(TDocumentRoot* root) override;
  void OnAfterLoading(bool succeeded) override;
  void OnClonedFrom(TFilterDevice* source) override;
  void OnMovedToOtherChain() override;
  void OnTrackInserted(const TRange<int>& range, int delta) override;
  void OnTrackRemoved(int index) override;
  void OnTracksSwapped(int first, int second) override;
  void OnDevicesShifted(const TRange<int>& range, int delta) override;
  void OnDeviceRemoved(int index) override;
  void OnDevicesSwapped(int first, int second) override;
  void OnChainDevicesShifted(int chainIndex, const TRange<int>& range, int delta) override;
  void OnChainDeviceRemoved(int chainIndex, int index) override;
  void OnChainDevicesSwapped(int chainIndex, int first, int second) override;
  void PrepareForPresetData(int mode) override;

  TFilterDeviceParameter& SendAmount() const { return *mpSendAmount; }
  TFilterDeviceParameter& SendPan() const { return *mpSendPan; }
  TFilterDeviceParameter& DestChainIndex() const { return *mpDestChainIndex; }
  TFilterDeviceParameter& DestEffectIndex() const { return *mpDestEffectIndex; }

  TObservableBaseType<bool> mMuteSource{false};

private:
  enum class TOwnChainKind { kNone, kTrack, kSampleChain };

  void OnDestinationChanged();
  void OnTargetNameChanged();
  void ClearDestination();
  void ObserveSong(TSongContext& song, bool observe);
  void SetTarget(TFilterDevice* target);
  TOwnChainKind OwnChainKind() const;
  bool IsOwnChainNested() const;
  // Moves "Dest. Effect" when the destination is the given chain.
  void ShiftDestEffect(int chainIndex, const TRange<int>& range, int delta);
  void RemoveDestEffect(int chainIndex, int index);
  void SwapDestEffect(int chainIndex, int first, int second);

  TPtr<TFilterDeviceParameter> mpSendAmount;
  TPtr<TFilterDeviceParameter> mpSendPan;
  TPtr<TFilterDeviceParameter> mpDestChainIndex;
  TPtr<TFilterDeviceParameter> mpDestEffectIndex;
  TObservableBaseType<TString> mStatusText;
  TWeakPtr<TFilterDevice> mTarget;
  TOwnChainKind mObservedSongKind = TOwnChainKind::kNone;
};
