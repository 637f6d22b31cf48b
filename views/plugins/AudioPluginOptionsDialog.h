#pragma once

// The options of one hosted plug-in type: its names in the device lists, whether the lists
// show it, and its compatibility switches. They live in the plug-in host's cache (one row per
// plug-in, written through the host's own calls, which bind every value) and hold for every
// instance of the plug-in in every song. After each change the dialog applies it to the plug-in
// devices of the song of the device view that opened it, so that open devices follow at once.
//
//   new TAudioPluginOptionsDialog(description, deviceView);   // shows itself centred
//
// The static processing switch bypasses each running device of the plug-in, waits until the
// Audio role ran its pending commands, changes the plug-in and the player device, and makes
// the device active again only when it was. The auto-scale switch tells once per process that
// it takes effect when the plug-in is loaded again. The section of editor compatibility
// options, which only a Windows host needs, is not shown. GUI thread only.

#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "hosting/cache/AudioPluginInfo.h"
#include "model/devices/DeviceDescription.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <functional>

class TFilterDeviceView;
class TKorvaneSong;
class TTextField;
template <class T>
class TSwitchButton;

// Runs after each change with the owner view, the entry before and after it.
using TAudioPluginOptionsApplyFunction =
    std::function<void(TFilterDeviceView* ownerView, const TAudioPluginInfo& oldEntry, const TAudioPluginInfo& newEntry)>;

// Applies a change of the entry to the devices of the owner view's song (nothing without one).
void ApplyPluginOptionsToSong(TFilterDeviceView* ownerView, const TAudioPluginInfo& oldEntry,
                              const TAudioPluginInfo& newEntry);
// The same for a song: every device of every track's chain, then of every sample FX chain of
// every instrument, that hosts the entry's plug-in.
void ApplyPluginOptionsToSong(TKorvaneSong* song, const TAudioPluginInfo& oldEntry, const TAudioPluginInfo& newEntry);

class TAudioPluginOptionsView : public TView {
public:
  static constexpr int kTextWidth = 320;
  static constexpr int kLabelWidth = 80;
  static constexpr int kFieldWidth = 236;
  static constexpr int kRowHeight = 18;
  static constexpr int kSectionStyle = 6;
  static constexpr int kNoteStyle = 27;

  TAudioPluginOptionsView(const TDeviceDescription& description, TFilterDeviceView* ownerView,
                          TAudioPluginOptionsApplyFunction apply);

  const TDeviceDescription& Description() const { return mDescription; }
  const TAudioPluginInfo& Entry() const { return mEntry; }
  // The host knew the plug-in when the view was made.
  bool HasEntry() const { return mHasEntry; }

  TTextField* DisplayNameField() const { return mDisplayNameField.Get(); }
  TTextField* ShortNameField() const { return mShortNameField.Get(); }
  TSwitchButton<bool>* VisibleSwitch() const { return mVisibleSwitch.Get(); }
  // Null: the section is not shown on this system.
  TSwitchButton<bool>* AutoScaleSwitch() const { return mAutoScaleSwitch.Get(); }
  TSwitchButton<bool>* StaticBuffersSwitch() const { return mStaticBuffersSwitch.Get(); }
  TSwitchButton<bool>* AutoSuspendSwitch() const { return mAutoSuspendSwitch.Get(); }
  TSwitchButton<bool>* MultiProcessorSwitch() const { return mMultiProcessorSwitch.Get(); }

  // The setters of the widgets: each stores, writes the entry back, and applies the change.
  void SetDisplayName(TString name);
  void SetShortName(TString name);
  void SetVisible(bool visible);
  void SetAutoScale(bool autoScale);
  void SetStaticBuffers(bool on);
  void SetAutoSuspend(bool on);
  void SetMultiProcessor(bool on);

  // Whether this process has told the user about the auto-scale option (once per process).
  static bool AutoScaleMessageShown();
  static void ResetAutoScaleMessageForTesting();

private:
  TString DisplayName() { return mEntry.mDisplayName; }
  TString ShortName() { return mEntry.mShortDisplayName; }
  bool Visible() { return mEntry.mIsVisible; }
  bool AutoScale() { return !mEntry.mIsDpiAware; }
  bool StaticBuffers() { return mEntry.mNeedsStaticProcessingBuffer; }
  bool AutoSuspend() { return mEntry.mEnableAutoSuspending; }
  bool MultiProcessor() { return mEntry.mSupportsMultiProcessors; }
  void Change(const std::function<void(TAudioPluginInfo& entry)>& change);
  TPtr<TSwitchButton<bool>> NewSwitch(bool (TAudioPluginOptionsView::*getter)(),
                                      void (TAudioPluginOptionsView::*setter)(bool));
  TPtr<TTextField> NewField(TString (TAudioPluginOptionsView::*getter)(),
                            void (TAudioPluginOptionsView::*setter)(TString));

  TDeviceDescription mDescription;
  TAudioPluginInfo mEntry;
  bool mHasEntry = false;
  TFilterDeviceView* mOwnerView;
  TAudioPluginOptionsApplyFunction mApply;
  TPtr<TView> mOuterRack;
  TPtr<TTextField> mDisplayNameField;
  TPtr<TTextField> mShortNameField;
  TPtr<TSwitchButton<bool>> mVisibleSwitch;
  TPtr<TSwitchButton<bool>> mAutoScaleSwitch;
  TPtr<TSwitchButton<bool>> mStaticBuffersSwitch;
  TPtr<TSwitchButton<bool>> mAutoSuspendSwitch;
  TPtr<TSwitchButton<bool>> mMultiProcessorSwitch;
};

class TAudioPluginOptionsDialog : public TGloballyAccessible<TAudioPluginOptionsDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotAudioPluginOptionsDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotAudioPluginOptionsDialogPrevious;

  // Shows itself centred under the default parent window.
  TAudioPluginOptionsDialog(const TDeviceDescription& description, TFilterDeviceView* ownerView);
  // The instance has at most one: an open one closes first.
  static TAudioPluginOptionsDialog* ShowFor(const TDeviceDescription& description, TFilterDeviceView* ownerView);

  void OnClosed() override;

  TFilterDeviceView* OwnerView() const { return mOwnerView; }
  TAudioPluginOptionsView* OptionsView() const { return mOptionsView.Get(); }
  // The owner view is going away: the dialog closes.
  void CloseForOwner(TFilterDeviceView* ownerView);

private:
  TFilterDeviceView* mOwnerView;
  TPtr<TAudioPluginOptionsView> mOptionsView;
};
