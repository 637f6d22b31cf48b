#pragma once

// TMetaDevice: the base of the devices that produce no audio but drive parameters of other
// devices (LFO, formula, XY pad, key and velocity tracking, signal follower, meta mixer...). It
// owns a fixed number of destination links (TMetaDeviceLink) and keeps them pointing at the
// same devices while tracks, chains and devices are inserted, removed and swapped; it watches
// the chains its links can reach while it is in the song, and leaves the destinations out of
// preset files and clipboard data (ranges and curves stay). A copy, or a device moved into
// another chain, forgets the links that would now point elsewhere.
//
// The derived devices register the first link's members with the RegisterLink* operations
// ("DestTrack" ... with one link, "Out1Track" ... with several). GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "model/devices/EffectDevice.h"
#include "model/devices/MetaDeviceLink.h"

#include <vector>

class TDocumentRoot;
class TSongContext;
class TObservable;

class TMetaDevice : public TEffectDevice, public TMetaDeviceLinkOwner {
public:
  TMetaDevice(const TString& deviceName, const TString& displayName, const TString& shortName, int linkCount);

  int LinkCount() const { return static_cast<int>(mLinks.size()); }
  TMetaDeviceLink& Link(int index) const { return *mLinks[static_cast<std::size_t>(index)]; }

  const TFilterDevice& LinkingDevice() const override { return *this; }
  TWeakReferenceable* LinkingDeviceObject() override { return this; }

  // Every link watches its destination again; then the shown name and OnLinksRefreshed.
  void RefreshLinkTargets();
  // Every link's Min and Max converters follow the destination; then OnLinksRefreshed.
  void RefreshLinkConverters();

  // ---- what the kinds change
  // True: a link reaches only the device itself and those after it in its own chain, and only
  // chains after its own.
  bool TargetsOnlyFollowingDevices() const override { return false; }
  virtual void OnLinksRefreshed() {}
  // "*META" as the link-target text.
  virtual void UpdateDisplayName();

  // ---- document and device hooks
  void OnWillDetach() override;
  void OnAttachedToRoot(TDocumentRoot* root) override;
  void OnDetachedFromRoot(TDocumentRoot* root) override;
  void OnAfterLoading(bool succeeded) override;
  void ResetPropertiesToDefaults() override;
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

protected:
  void RegisterLinkTrack();
  void RegisterLinkEffect();
  void RegisterLinkParameter();
  void RegisterLinkMin();
  void RegisterLinkMax();
  void RegisterLinkScaling();
  // All of an output's members, as the devices with several outputs save them: for output n
  // (link n - 1) "Out<n>DestTrack", "Out<n>DestEffect", "Out<n>DestParameter", "Out<n>Min",
  // "Out<n>Max" and "Out<n>Scaling".
  void RegisterOutputLink(int link);

private:
  struct TChainWatch {
    TWeakPtr<TDocumentNode> mOwner;
    TObservable* mObservable;
  };

  // The first link's member name: "mDest<word>" with one link, "mOut1<word>" with several.
  TString LinkMemberName(const char16_t* word) const;
  void OnLinkTargetChanged();
  void OnChainsChanged();
  void WatchChains(TSongContext& song);
  void UnwatchChains();
  // Links whose Effect lies on the chain a device event concerns.
  template <class TSelect, class TChange>
  void RemapLinks(TSelect&& select, TChange&& change);

  std::vector<TPtr<TMetaDeviceLink>> mLinks;
  std::vector<TChainWatch> mChainWatches;
};
