#pragma once

// TSampleRecordDialog: "Sample Recorder", the modeless window through which the user records
// the audio device's input into a sample. It is a thin view over the song's record manager:
// Start/Stop ("r", Return) and Cancel/Done ("c", Escape) start, stop and cancel takes there,
// and the content shows the manager's state: the input meter, the input pair, the status text
// of the take (countdowns, elapsed time) and a frame that blinks while a take waits for its
// start and stays while it runs. Writing and loading the take are the record manager's.
//
//   new TSampleRecordDialog(&song->RecordManager(), DefaultParentWindow());   // parent holds it
//   TSampleRecordDialog::Instance();                                          // the open one
//
// While one is open, the editor's keyboard handler gives it Return (ToggleRecording) and
// Escape (HandleEscape); every other key keeps playing notes, so that one can record what the
// computer keyboard plays. The window's position is kept in the sample editor preferences; a
// stored position off every screen opens it centred. What the device allows comes from the
// device layer's settings behind the door the recorder is made with. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "model/hooks/Door.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TAudioDeviceSettings;
class TAudioMeterView;
class TButton;
class TColumnRack;
class TObservable;
class TPopUpMenu;
class TProgressBar;
class TRecordManager;
class TSampleRecordDialog;
class TTextView;
class TTrackPopUpMenu;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonField;
template <class T>
class TValueBox;

class TSampleRecordContentView : public TView {
public:
  static constexpr int kSyncedRecordingFlag = 1;
  static constexpr int kTracksAndSlotsFlag = 8;

  TSampleRecordContentView(TSampleRecordDialog* dialog, TRecordManager* manager,
                           const TDoor<TAudioDeviceSettings>& audioSettings);
  ~TSampleRecordContentView() override;

  // The status line of the take's state (first matching rule): the elapsed time while a take
  // runs, the countdowns of synchronised takes, else what the device allows.
  TString StatusText() const;
  // The input pairs of the device into the input chooser; the row shows only for more than
  // one, and the window follows the new content size.
  void UpdateInputChannelList();
  void UpdateCancelButtonText();
  void UpdateMeterColorScheme();
  // Blinks the frame while armed and keeps the synchronised countdown's progress.
  void OnUpdate() override;
  void DrawOverlay(TSurface& port) override;

  // Whether the overlay frame is drawn now.
  bool ShowsHighlightFrame() const;
  bool IsBlinkOn() const { return mBlink; }
  // The device allows to start or stop now.
  bool CanStartOrStop() const;

  TView* InputChannelRow() const { return mInputChannelRow.Get(); }
  TPopUpMenu* InputChannelMenu() const { return mInputChannelMenu.Get(); }
  // Null without the song's tracks.
  TTrackPopUpMenu* FxChainMenu() const { return mFxChainMenu.Get(); }
  TAudioMeterView* Meter() const { return mMeter.Get(); }
  TSwitchButton<bool>* StartStopSwitch() const { return mStartStop.Get(); }
  TButton* CancelButton() const { return mCancelButton.Get(); }
  TTextView* StatusView() const { return mStatusView.Get(); }
  TProgressBar* ProgressBar() const { return mProgressBar.Get(); }
  TValueBox<int>* ExtraLatencyBox() const { return mExtraLatencyBox.Get(); }
  int MeterColorScheme() const { return mMeterColorScheme; }

private:
  void BuildOptions(TColumnRack& rack, bool synced, bool tracks, bool ownDevice);
  void BuildTransport(TColumnRack& rack);
  void FitToRack();
  bool HasSongFlag(int flag) const;
  void OnPanelShownChanged(TObservable* sender, int code);
  void OnTakeStateChanged();
  void OnCompensateLatencyChanged(TObservable* sender, int code);
  void OnAudioDeviceChanged();
  void OnLinkedTrackChanged(TObservable* sender, int code);
  void UpdateKeyForwarding();
  void SetStarted(bool started);
  bool IsStarted() const;

  TWeakPtr<TSampleRecordDialog> mDialog;
  TPtr<TRecordManager> mManager;
  TPtr<TColumnRack> mRack;
  TPtr<TView> mInputChannelRow;
  TPtr<TPopUpMenu> mInputChannelMenu;
  TPtr<TTrackPopUpMenu> mFxChainMenu;
  TPtr<TAudioMeterView> mMeter;
  TPtr<TSwitchButton<bool>> mStartStop;
  TPtr<TButton> mCancelButton;
  TPtr<TTextView> mStatusView;
  TPtr<TProgressBar> mProgressBar;
  TPtr<TValueBox<int>> mExtraLatencyBox;
  TStopwatch mStopwatch;
  bool mBlink = false;
  int mMeterColorScheme = 1;
  bool mObservingDevices = false;
  TDoor<TAudioDeviceSettings> mAudioSettings;
};

// Whether the active audio device is one of this program's own (not the host-driven one); the
// recorder's key binding does anything only then.
bool IsOwnAudioDeviceActive(const TDoor<TAudioDeviceSettings>& audioSettings);

class TSampleRecordDialog : public TGloballyAccessible<TSampleRecordDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSampleRecordDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotSampleRecordDialogPrevious;

  // Builds the content and shows the window at its stored position, else centred on the parent.
  TSampleRecordDialog(TRecordManager* manager, TWindow* parent,
                      const TDoor<TAudioDeviceSettings>& audioSettings = {});

  // The control bar's "Record" button and the recorder's key binding: closes the open
  // recorder, else opens one for the manager under the default parent window (none without it).
  static void ToggleFor(TRecordManager* manager, const TDoor<TAudioDeviceSettings>& audioSettings);

  // Whether the window is open for the keyboard handler.
  virtual bool IsRecorderOpen() const { return IsOpen(); }
  // Stops an armed take, else starts one, when the device allows; otherwise nothing.
  virtual void ToggleRecording();
  // Escape from the keyboard handler: stops an armed or running take, else closes.
  virtual void HandleEscape();
  // The cancel action: cancels an armed or running take (its file is deleted), else closes.
  void CancelOrClose();
  // The window goes: the take is cancelled and the panel flag cleared.
  void OnClosed() override;

  TRecordManager* RecordManager() const { return mManager.Get(); }
  TSampleRecordContentView* ContentView() const { return mContentView.Get(); }

protected:
  // For doubles of the keyboard's tests: no manager, no content, nothing shown.
  explicit TSampleRecordDialog(TNativeWindowCreator creator);

private:
  TPtr<TRecordManager> mManager;
  TPtr<TSampleRecordContentView> mContentView;
};
