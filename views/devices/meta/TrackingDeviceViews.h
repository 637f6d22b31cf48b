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

class TFilterDeviceSlider;
class TKeyTrackingDevice;
class TObservable;
class TPopUpMenu;
class TTextView;
class TVelocityDevice;
template <class T>
class TValueBox;

class TKeyTrackingDeviceView : public TMetaDeviceView {
public:
  static constexpr int kSourceNameWidth = 180;

  explicit TKeyTrackingDeviceView(TKeyTrackingDevice* device);
  ~TKeyTrackingDeviceView() override;

  TString SourceName() const;

  TValueBox<int>* SourceBox() const { return mSourceBox.Get(); }
  TTextView* SourceNameView() const { return mSourceNameView.Get(); }
  TPopUpMenu* ModeChooser() const { return mModeChooser.Get(); }
  TValueBox<int>* RangeMinBox() const { return mRangeMinBox.Get(); }
  TValueBox<int>* RangeMaxBox() const { return mRangeMaxBox.Get(); }
  TFilterDeviceSlider* DestMinSlider() const { return mDestMinSlider.Get(); }
  TFilterDeviceSlider* DestMaxSlider() const { return mDestMaxSlider.Get(); }

private:
  void OnKeyTrackingModeChanged(TObservable* sender, int code);
  void OnDestinationChanged(TObservable* sender, int code);
  void UpdateRangeBoxes();

  TPtr<TFilterDeviceSlider> mDestMinSlider;
  TPtr<TFilterDeviceSlider> mDestMaxSlider;
  TPtr<TValueBox<int>> mRangeMinBox;
  TPtr<TValueBox<int>> mRangeMaxBox;
  TPtr<TValueBox<int>> mSourceBox;
  TPtr<TTextView> mSourceNameView;
  TPtr<TPopUpMenu> mModeChooser;
};

class TVelocityDeviceView : public TMetaDeviceView {
public:
  explicit TVelocityDeviceView(TVelocityDevice* device);
  ~TVelocityDeviceView() override;

  TString SourceName() const;

  TValueBox<int>* SourceBox() const { return mSourceBox.Get(); }
  TTextView* SourceNameView() const { return mSourceNameView.Get(); }
  TValueBox<int>* RangeMinBox() const { return mRangeMinBox.Get(); }
  TValueBox<int>* RangeMaxBox() const { return mRangeMaxBox.Get(); }
  TFilterDeviceSlider* DestMinSlider() const { return mDestMinSlider.Get(); }
  TFilterDeviceSlider* DestMaxSlider() const { return mDestMaxSlider.Get(); }

private:
  void OnDestinationChanged(TObservable* sender, int code);

  TPtr<TFilterDeviceSlider> mDestMinSlider;
  TPtr<TFilterDeviceSlider> mDestMaxSlider;
  TPtr<TValueBox<int>> mSourceBox;
  TPtr<TTextView> mSourceNameView;
  TPtr<TValueBox<int>> mRangeMinBox;
  TPtr<TValueBox<int>> mRangeMaxBox;
};
