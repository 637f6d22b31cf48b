#pragma once

// TConvolverDeviceView: the view of "Convolver". The top row loads the impulse response: "Load"
// opens the file dialog on the impulse's folder, the reload button reads the loaded file again
// (enabled while an impulse is loaded and its file is still there), the step buttons load the
// previous or next audio file of the folder (natural order, wrapping at both ends), and the
// name view shows the loaded file's name with its channels, rate and length as tool tip. One
// readable audio file dropped anywhere on the view loads too. Every way ends in
// LoadImpulseFile, which hands the device only paths that name an existing regular file; the
// device makes the load one undo step "Change Impulse Data".
//
// Below stand the sliders "Predelay", "Color", "Dry Mix" and "Wet Mix"; on the right the
// "Mono" / "Stereo" field with the loading LED, and one row each (name, mini slider,
// automation indicator, value) for "Gain", "Start", "Length" and "Resample".
//
// The folder's audio files are listed once per change of the folder, not per step; files
// added or renamed later are seen after the next folder change. GUI thread only.
//
// TImpulseLoadingLedView: lights red while the device's background preparation of a new
// impulse is pending, dark green otherwise; it reads the device's atomic counter on each
// update pass while it and its ancestors are visible, so a hidden LED catches up when shown.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "gui/core/View.h"
#include "views/devices/DeviceLedView.h"
#include "views/devices/FilterDeviceView.h"

#include <cstdint>
#include <vector>

class TButton;
class TColumnRack;
class TConvolverDevice;
class TFilterDeviceParameter;
class TIncDecButtonPair;
class TObservable;
class TTextView;
template <class T>
class TSwitchButtonField;

class TImpulseLoadingLedView : public TDeviceLedView {
public:
  static constexpr TColor kIdle{30, 90, 0};
  static constexpr TColor kPending{180, 80, 40};

  explicit TImpulseLoadingLedView(TConvolverDevice* device);
  ~TImpulseLoadingLedView() override;

  void OnUpdate() override;

private:
  TPtr<TConvolverDevice> mDevice;
};

class TConvolverDeviceView : public TFilterDeviceView {
public:
  static constexpr int kLeftColumnWrapLength = 98;
  static constexpr int kRowHeight = 18;
  static constexpr int kLoadButtonWidth = 35;
  static constexpr int kReloadButtonWidth = 27;
  static constexpr int kStepButtonsWidth = 27;
  static constexpr int kNameViewWidth = 180;
  static constexpr int kModeFieldWidth = 86;
  static constexpr int kLedSize = 12;
  static constexpr int kContentExtraWidth = 6;
  static constexpr int kLeftColumnY = 26;
  static constexpr int kRightColumnY = 24;

  explicit TConvolverDeviceView(TConvolverDevice* device);
  ~TConvolverDeviceView() override;

  bool AcceptsDrop(int x, int y, TDragContent* content, int operation) override;
  void OnDrop(int x, int y, TDragContent* content, int operation) override;

  // The one road into the device for every way of choosing a file: an empty path does nothing,
  // a path that names no existing regular file is refused with an error status.
  void LoadImpulseFile(const TString& path);
  void ShowLoadDialog();
  void ReloadImpulseFile();
  void LoadPreviousFile();
  void LoadNextFile();
  bool CanStepFiles() const;
  void UpdateReloadButton();
  // The name, then (with an impulse loaded) its channels, sample rate and frames.
  TString ImpulseInfoText() const;

  // The parameter's name, mini slider, automation indicator (for automatable parameters only)
  // and value field in a row of its preferred size.
  static TPtr<TView> CreateParameterValueRow(TFilterDeviceParameter* parameter);

  TConvolverDevice* Convolver() const;
  const std::vector<TString>& FolderFileNames() const { return mFolderFileNames; }
  TButton* LoadButton() const { return mLoadButton.Get(); }
  TButton* ReloadButton() const { return mReloadButton.Get(); }
  TIncDecButtonPair* StepButtons() const { return mStepButtons.Get(); }
  TTextView* NameView() const { return mNameView.Get(); }
  TSwitchButtonField<bool>* ModeField() const { return mModeField.Get(); }
  TImpulseLoadingLedView* Led() const { return mLed.Get(); }
  TColumnRack* LeftColumn() const { return mLeftColumn.Get(); }
  TColumnRack* RightColumn() const { return mRightColumn.Get(); }

private:
  void BuildTopRow(TConvolverDevice& device);
  void BuildRightColumn(TConvolverDevice& device);
  void StepFile(int step);
  void FollowSampleDirectory();
  // The loaded impulse's folder and name as one path.
  TString LoadedImpulsePath() const;

  TPtr<TColumnRack> mLeftColumn;
  TPtr<TColumnRack> mRightColumn;
  TPtr<TButton> mLoadButton;
  TPtr<TButton> mReloadButton;
  TPtr<TIncDecButtonPair> mStepButtons;
  TPtr<TTextView> mNameView;
  TPtr<TSwitchButtonField<bool>> mModeField;
  TPtr<TImpulseLoadingLedView> mLed;
  std::vector<TString> mFolderFileNames;
};
