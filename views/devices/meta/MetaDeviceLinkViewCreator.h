#pragma once

// TMetaDeviceLinkViewCreator: builds, on request, the widgets of one destination link of a meta
// device and keeps them in step with the documents: the three destination choosers (the chain,
// the device in it, the parameter of that device), the "Dest. Min" and "Dest. Max" widgets, the
// scaling chooser and the link's two level meters.
//
//   TPtr<TRowRack> row = creator->CreateDestinationRow();      // caption and three choosers
//   content->InsertChild(row.Get(), content->ChildCount());
//   ...                                                          // once every row is built:
//   creator->RebuildTrackMenu(); creator->RebuildEffectMenu(); creator->RebuildParameterMenu();
//
// Which chains the track chooser offers depends on the chain that holds the meta device: the
// song's tracks for a track chain, the instrument's sample FX chains for a sample FX chain, the
// layers of a container with several layers; in any other chain only the current one. A device
// that drives only what is processed after it shows the earlier chains and devices with
// " (N/A)" and refuses them.
//
// A choice writes the link's parameters (their document values, so the user's gesture is one
// undo step): a track resets Dest. Parameter, then Dest. Effect, before Dest. Track changes; a
// device resets Dest. Parameter first. Stored indices that point at nothing are shown as
// "None" (or the track placeholder) and never index a list. The creator watches the documents
// from the first row builder on; its observer part detaches every watch when it dies. The
// owning view holds it; it points back weakly. GUI thread only.

#include "app/events/GuiObject.h"
#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "views/devices/meta/MetaDevicePanelParts.h"

#include <vector>

class TAudioMeterView;
class TColumnRack;
class TFilterDevice;
class TFilterDeviceContainer;
class TFilterDeviceParameter;
class TFilterDeviceSlider;
class TFilterDeviceValueBox;
class TFilterDeviceView;
class TMetaDevice;
class TMetaDeviceLink;
class TObservable;
class TPopUpMenu;
class TRackView;
class TRowRack;
class TView;

class TMetaDeviceLinkViewCreator : public TGuiObject {
public:
  static constexpr int kChooserHeight = kMetaChooserHeight;
  static constexpr int kTrackChooserWidth = 27;
  static constexpr int kChooserWidth = 89;
  static constexpr int kCompactChooserWidth = 86;
  static constexpr int kIndicatorSize = 14;
  static constexpr int kCaptionWidth = 60;
  static constexpr int kCompactCaptionWidth = 40;
  static constexpr int kValueBoxWidth = 92;
  static constexpr int kScalingChooserWidth = 45;
  static constexpr int kMeterWidth = 8;
  static constexpr int kMeterHeight = 108;

  // Where the holding chain lets the device choose among.
  enum class TChainFamily { kNone, kFixed, kTracks, kSampleChains, kLayers };

  // How often each menu was filled (the rebuilds of the notifications included).
  struct TRebuildCounts {
    int mTrack = 0;
    int mEffect = 0;
    int mParameter = 0;
  };

  // The view is the meta device's own view: the creator edits the link of its device and
  // places its widgets in it.
  TMetaDeviceLinkViewCreator(TFilterDeviceView* view, TMetaDeviceLink* link, int index);

  // ---- row builders; each returns a new view for the caller to insert
  TPtr<TRowRack> CreateDestinationRow();
  // A spacer of 18 x 9, the destination row, another spacer, appended to the rack.
  void AppendDestinationRow(TRackView& rack);
  TPtr<TColumnRack> CreateDestinationPanel();
  TPtr<TRowRack> CreateCompactDestinationRow();
  TPtr<TAudioMeterView> CreateInputMeter();
  TPtr<TAudioMeterView> CreateOutputMeter();

  // ---- menus; nothing before a row builder made the choosers
  void RebuildTrackMenu();
  void RebuildEffectMenu();
  void RebuildParameterMenu();

  // ---- parts
  TMetaDeviceLink* Link() const { return mLink.Get(); }
  int LinkIndex() const { return mLinkIndex; }
  TPopUpMenu* TrackChooser() const { return mTrackChooser.Get(); }
  TPopUpMenu* EffectChooser() const { return mEffectChooser.Get(); }
  TPopUpMenu* ParameterChooser() const { return mParameterChooser.Get(); }
  TFilterDeviceValueBox* MinValueBox() const { return mMinValueBox.Get(); }
  TFilterDeviceValueBox* MaxValueBox() const { return mMaxValueBox.Get(); }
  TFilterDeviceSlider* MinSlider() const { return mMinSlider.Get(); }
  TFilterDeviceSlider* MaxSlider() const { return mMaxSlider.Get(); }
  TPopUpMenu* ScalingChooser() const { return mScalingChooser.Get(); }
  TFilterDevice* WatchedDevice() const { return mWatchedDevice.Get(); }
  TFilterDeviceParameter* WatchedParameter() const { return mWatchedParameter.Get(); }
  const TRebuildCounts& RebuildCounts() const { return mRebuildCounts; }
  TChainFamily ChainFamily() const;
  // The chain is choosable: the row has a track chooser.
  bool IsChainChoosable() const;

  // ---- what the choosers show and write (entry indices)
  int TrackEntry() const;
  void ChooseTrackEntry(int entry);
  int EffectEntry() const;
  void ChooseEffectEntry(int entry);
  int ParameterEntry() const;
  void ChooseParameterEntry(int entry);

  // Listed in the parameter chooser: either automation flag is set.
  static bool IsListedParameter(const TFilterDeviceParameter& parameter);

private:
  TMetaDevice* Device() const;
  // The holding chain, when the view's device is in one.
  TFilterDeviceContainer* OwnChain() const;
  bool DrivesOnlyLaterChains() const;
  void BuildChoosers(int chooserWidth);
  TPtr<TPopUpMenu> NewChooser(TFilterDeviceParameter& parameter, int width, int (TMetaDeviceLinkViewCreator::*getter)() const,
                              void (TMetaDeviceLinkViewCreator::*setter)(int));
  void WidenChoosersWithoutTrack(int chooserWidth);
  void InsertChoosers(TRowRack& row, int chooserWidth, bool spacers);
  TPtr<TPopUpMenu> NewScalingChooser();
  TPtr<TAudioMeterView> NewMeter(bool output);

  void AttachNotifiers();
  void WatchDestinationDevice();
  void WatchDestinationParameter();
  void Watch(TObservable& observable, void (TMetaDeviceLinkViewCreator::*function)(TObservable*, int));
  bool IsInChain() const;

  void OnChainListChanged(TObservable* sender, int code);
  void OnOwnChainDevicesChanged(TObservable* sender, int code);
  void FollowDestinationTrack();
  void FollowDestinationEffect();
  void OnDestinationDeviceNamesChanged(TObservable* sender, int code);

  TWeakPtr<TFilterDeviceView> mView;
  TPtr<TPopUpMenu> mTrackChooser;
  TPtr<TPopUpMenu> mEffectChooser;
  TPtr<TPopUpMenu> mParameterChooser;
  TPtr<TFilterDeviceValueBox> mMinValueBox;
  TPtr<TFilterDeviceValueBox> mMaxValueBox;
  TPtr<TFilterDeviceSlider> mMinSlider;
  TPtr<TFilterDeviceSlider> mMaxSlider;
  TPtr<TPopUpMenu> mScalingChooser;
  TPtr<TFilterDevice> mWatchedDevice;
  TPtr<TFilterDeviceParameter> mWatchedParameter;
  TPtr<TMetaDeviceLink> mLink;
  int mLinkIndex;

  // The indicator columns beside the three choosers, in chooser order.
  std::vector<TPtr<TView>> mIndicatorColumns;
  bool mNotifiersAttached = false;
  TRebuildCounts mRebuildCounts;
};
