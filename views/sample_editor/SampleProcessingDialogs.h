#pragma once

// The four small dialogs of the sample editor that collect the parameters of an operation
// before the sample processor runs it: "Mix Sample with Clipboard Content", "Adjust Volume",
// "Insert Silence" and "Create a new Sample" / "Adjust Sample Type". "Process" (Return, Space
// or the second hot key) runs the operation and closes; "Cancel" (Escape or "c") only closes.
// The first three keep their values in the sample editor preferences, so that they reopen
// with the values used last; the fourth starts from the selected sample's format or from
// fixed defaults.
//
//   if (!TAdjustVolumeDialog::Instance()) {
//     new TAdjustVolumeDialog(page);      // shown centred; the parent window holds it
//   }
//
// All four share one pair of instance slots: Instance() of a kind answers the newest or the
// previous processing dialog when it is of that kind. The editor opens a dialog only when none
// of its kind is open. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/GlobalStorage.h"
#include "base/globals/Singleton.h"
#include "document/ObservableValue.h"
#include "gui/windows/Dialog.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TButton;
class TChooser;
class TObservable;
class TPopUpMenu;
class TSample;
class TSampleEditorView;
class TSampleProcessor;
class TView;
template <class T>
class TDeviceSlider;
template <class T>
class TValueBox;

class TSampleProcessingDialog : public TGloballyAccessible<TSampleProcessingDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleProcessingDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleProcessingDialogPrevious;

  // Runs the operation (when there is one to run), then asks the window to close.
  virtual void Process() = 0;
  // Closes the window at once.
  void Cancel();

  TSampleEditorView* EditorView() const { return mEditorView.Get(); }
  TButton* ProcessButton() const { return mProcessButton; }
  TButton* CancelButton() const { return mCancelButton; }

protected:
  TSampleProcessingDialog(TWindow* parent, TSampleEditorView* editorView);

  // The newest or the previous processing dialog when it is a TKind, else null.
  template <class TKind>
  static TKind* InstanceOfKind();

  // Puts the content over the button bar, lays the window out for the title and shows it
  // centred on its parent. The content's size is the content area less the button bar.
  void ShowWithContent(const char16_t* title, TView* content, char16_t processKey);
  // The editor's sample processor, or null when the editor is gone.
  TSampleProcessor* Processor() const;
  // The song's selected sample, or null.
  TSample* SelectedSample() const;

private:
  TWeakPtr<TSampleEditorView> mEditorView;
  // Children of the button bar.
  TButton* mProcessButton = nullptr;
  TButton* mCancelButton = nullptr;
};

class TMixPasteDialog : public TSampleProcessingDialog {
public:
  explicit TMixPasteDialog(TSampleEditorView* editorView);

  static TMixPasteDialog* Instance() { return InstanceOfKind<TMixPasteDialog>(); }

  void Process() override;

  TDeviceSlider<float>* VolumeSlider() const { return mVolumeSlider.Get(); }
  TChooser* ModeChooser() const { return mModeChooser.Get(); }

private:
  TPtr<TDeviceSlider<float>> mVolumeSlider;
  TPtr<TChooser> mModeChooser;
};

class TAdjustVolumeDialog : public TSampleProcessingDialog {
public:
  explicit TAdjustVolumeDialog(TSampleEditorView* editorView);

  static TAdjustVolumeDialog* Instance() { return InstanceOfKind<TAdjustVolumeDialog>(); }

  // A gain of exactly 1 changes nothing and only closes.
  void Process() override;

  TDeviceSlider<float>* VolumeSlider() const { return mVolumeSlider.Get(); }

private:
  TPtr<TDeviceSlider<float>> mVolumeSlider;
};

class TInsertSilenceDialog : public TSampleProcessingDialog {
public:
  explicit TInsertSilenceDialog(TSampleEditorView* editorView);
  ~TInsertSilenceDialog() override;

  static TInsertSilenceDialog* Instance() { return InstanceOfKind<TInsertSilenceDialog>(); }

  // The frames of the current mode; seconds are converted at the selected sample's rate and
  // truncated, so a length shorter than one frame inserts nothing.
  void Process() override;
  // Shows the box of the current mode and hides the other.
  void OnModeChanged(TObservable* sender, int code);
  int FramesToInsert() const;

  TValueBox<float>* SecondsBox() const { return mSecondsBox.Get(); }
  TValueBox<int>* SamplesBox() const { return mSamplesBox.Get(); }
  TPopUpMenu* ModeMenu() const { return mModeMenu.Get(); }

private:
  TPtr<TValueBox<float>> mSecondsBox;
  TPtr<TValueBox<int>> mSamplesBox;
  TPtr<TPopUpMenu> mModeMenu;
  TWeakPtr<TObservableBaseType<int>> mModeValue;
};

class TCreateOrAdjustSampleTypeDialog : public TSampleProcessingDialog {
public:
  enum TMode : int { kCreate = 0, kAdjust = 1 };

  TCreateOrAdjustSampleTypeDialog(TMode mode, TSampleEditorView* editorView);

  static TCreateOrAdjustSampleTypeDialog* Instance() { return InstanceOfKind<TCreateOrAdjustSampleTypeDialog>(); }

  // The rate choices' index for a rate: the highest whose rate it reaches; below the lowest,
  // the index of 44100 Hz.
  static int SampleRateChoiceFor(int rate);
  static int SampleRateOfChoice(int choice);
  static int BitDepthChoiceFor(int bits);
  static int BitDepthOfChoice(int choice);

  // Adjust: converts when the chosen format differs from the sample's. Create: a new buffer in
  // the selected instrument's selected sample (its first one after removing the slices of a
  // sliced instrument; a new one when none is selected), looped forward.
  void Process() override;

  TMode Mode() const { return mMode; }
  int ChosenChannelCount() const;
  int ChosenSampleRate() const;
  int ChosenBitDepth() const;
  // The processor's mono mode for the channel choice.
  int ChosenMonoMode() const;
  // The entries the channel menu offers.
  const std::vector<TString>& ChannelChoices() const { return mChannelChoices; }

  TObservableBaseType<int> mNumberOfSamples{168};
  TObservableBaseType<int> mChannelChoice{0};
  TObservableBaseType<int> mSampleRateChoice{3};
  TObservableBaseType<int> mBitDepthChoice{1};

  TValueBox<int>* NumberOfSamplesBox() const { return mNumberOfSamplesBox.Get(); }
  TPopUpMenu* ChannelMenu() const { return mChannelMenu.Get(); }
  TPopUpMenu* SampleRateMenu() const { return mSampleRateMenu.Get(); }
  TPopUpMenu* BitDepthMenu() const { return mBitDepthMenu.Get(); }

private:
  // Adjust mode on a two-channel sample: the channel menu holds the three mono conversions.
  bool OffersMonoConversions() const;
  void Create();
  void Adjust();

  TMode mMode;
  bool mStereoSource = false;
  std::vector<TString> mChannelChoices;
  TPtr<TValueBox<int>> mNumberOfSamplesBox;
  TPtr<TPopUpMenu> mChannelMenu;
  TPtr<TPopUpMenu> mSampleRateMenu;
  TPtr<TPopUpMenu> mBitDepthMenu;
};

template <class TKind>
TKind* TSampleProcessingDialog::InstanceOfKind() {
  if (auto* current = dynamic_cast<TKind*>(Instance())) {
    return current;
  }
  void* previous = GetGlobalStorageSlot(kGlobalStoragePreviousSlot);
  if (!previous) {
    return nullptr;
  }
  auto* accessible = static_cast<TGloballyAccessible<TSampleProcessingDialog>*>(previous);
  return dynamic_cast<TKind*>(static_cast<TSampleProcessingDialog*>(accessible));
}
