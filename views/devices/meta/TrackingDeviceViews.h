#pragma once

// The views of the two note trackers:
// - TKeyTrackingDeviceView ("*Key Tracker"): the note source (any, or an instrument or sample
//   by hexadecimal index) with its name, the destination, Dest. Min and Dest. Max, and in the
//   side panel the input scaling, the range mode ("Clamp", "Soft", "Octave") and the key range
//   as note names C-0 to B-9, disabled while the mode is "Octave";
// - TVelocityDeviceView ("*Velocity Tracker"): the same source and destination, and the
//   velocity range 00 to 7F.
// A minimum above the maximum is kept as it is. Every edit goes through the device's values and
// the link's parameters, so it is an undo step of the device's document. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "views/devices/meta/MetaDeviceView.h"

class TColumnRack;
class TFilterDeviceSlider;
class TKeyTrackingDevice;
class TMetaDevice;
class TMetaDeviceLink;
class TObservable;
class TPopUpMenu;
class TRowRack;
class TTextView;
class TVelocityDevice;
template <class T>
class TObservableBaseType;
template <class T>
class TValueBox;

// What both trackers show: the source box with the source's name, the destination with Dest.
// Min and Dest. Max (their texts renewed when the link's converters change) in the main
// column, and in the side panel the range boxes of the kind beside the link meters.
class TNoteTrackerDeviceView : public TMetaDeviceView {
public:
  static constexpr int kSourceNameWidth = 180;

  TString SourceName() const;
  TValueBox<int>* SourceBox() const { return mSourceBox.Get(); }
  TTextView* SourceNameView() const { return mSourceNameView.Get(); }
  TValueBox<int>* RangeMinBox() const { return mRangeMinBox.Get(); }
  TValueBox<int>* RangeMaxBox() const { return mRangeMaxBox.Get(); }
  TFilterDeviceSlider* DestMinSlider() const { return mDestMinSlider.Get(); }
  TFilterDeviceSlider* DestMaxSlider() const { return mDestMaxSlider.Get(); }

protected:
  // Builds the main column of the device's source value.
  TNoteTrackerDeviceView(TMetaDevice* device, TObservableBaseType<int>& source);

  // Puts the range column beside the link meters into the side panel, the panels into the
  // view, and follows the converters of the link.
  void PlacePanels(TRowRack& side, TColumnRack& range, TMetaDeviceLink& link);

  TPtr<TValueBox<int>> mRangeMinBox;
  TPtr<TValueBox<int>> mRangeMaxBox;

private:
  void OnDestinationChanged();

  TObservableBaseType<int>& mSource;
  TPtr<TColumnRack> mMainColumn;
  TPtr<TFilterDeviceSlider> mDestMinSlider;
  TPtr<TFilterDeviceSlider> mDestMaxSlider;
  TPtr<TValueBox<int>> mSourceBox;
  TPtr<TTextView> mSourceNameView;
};

class TKeyTrackingDeviceView : public TNoteTrackerDeviceView {
public:
  explicit TKeyTrackingDeviceView(TKeyTrackingDevice* device);

  TPopUpMenu* ModeChooser() const { return mModeChooser.Get(); }

private:
  void UpdateRangeBoxes();

  TPtr<TPopUpMenu> mModeChooser;
};

class TVelocityDeviceView : public TNoteTrackerDeviceView {
public:
  explicit TVelocityDeviceView(TVelocityDevice* device);
};
