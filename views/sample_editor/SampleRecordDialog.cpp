/*
 * Builds the recorder window's controls and keeps them in step with the record manager, whose
 * observables are the single source of the take's state. Buttons and keys end in StartRecording,
 * StopRecording or CancelRecording on the manager; its changes come back through notifiers that
 * the content adds in its constructor and removes in its destructor. Periodic OnUpdate calls
 * refresh the countdown, the blinking frame and the status line, for which no notifier is
 * registered. The dialog owns the content strongly and the content points back weakly. Opening
 * sets the manager's recorder-open flag, and closing the window clears it.
 */
#include "views/sample_editor/SampleRecordDialog.h"

#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "base/values/Range.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/windows/ViewWindow.h"
#include "gui/skin/Skin.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/ProgressBar.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/racks/Racks.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "gui/widgets/values/SwitchButtonViewPair.h"
#include "gui/widgets/values/ValueBox.h"
#include "gui/widgets/values/ValueDragger.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/hooks/AudioDeviceSettings.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/RecordManager.h"
#include "views/common/TrackPopUpMenu.h"
#include "views/devices/AudioMeterView.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kRecorderRowHeight = 18;
constexpr int kRecorderWideWidth = 320;
// Covers the prehear switch and the meter together: the meter gets 236 - 18 = 218, and the 80 wide
// channel buttons follow it.
constexpr int kRecorderMeterRowWidth = 236;
constexpr int kRecorderSwitchSize = 18;
constexpr int kRecorderChannelButtonsWidth = 80;
constexpr int kRecorderSyncButtonWidth = 60;
constexpr int kRecorderTransportButtonWidth = 48;
// With a transport button on either side this gives 48 + 224 + 48 = 320, the wide row width,
// before the transport row's own spacing and margins.
constexpr int kRecorderStatusWidth = 224;
constexpr int kRecorderStatusHeight = 36;
constexpr int kRecorderProgressWidth = 100;
constexpr int kRecorderProgressHeight = 14;
constexpr int kRecorderSwitchStyle = 5;
constexpr int kRecorderMeterMode = 2;
// Length of one blink phase, so a full on and off cycle of the frame takes about two seconds.
constexpr float kRecorderBlinkMilliseconds = 1000.0f;
constexpr TColor kRecorderFrameColour(180, 30, 0);

// The format must contain "%s", which is replaced once by the number: "Stopping in %s lines...\n"
// with 12 gives "Stopping in 12 lines...\n". Product placeholders are expanded first, so the
// inserted number is not scanned for them.
TString RecorderLinesText(const char16_t* format, int lines) {
  TString text = ExpandProductPlaceholders(format);
  text.ReplaceFirst(TString(u"%s"), IntToString(lines));
  return text;
}

TPtr<TView> RecorderSpacer() {
  TPtr<TView> spacer = new TView();
  spacer->SetSize(4, 4);
  return spacer;
}

// The switch is bound to the flag by address and changes it directly, so pass a long-lived
// observable such as a preference field, not a local one.
TPtr<TView> RecorderSwitchPair(TObservableBaseType<bool>& flag, const char16_t* label, const char16_t* tooltip) {
  TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(&flag, kRecorderSwitchStyle);
  button->SetSize(kRecorderSwitchSize, kRecorderSwitchSize);
  button->SetTooltip(ExpandProductPlaceholders(tooltip));
  return new TSwitchButtonViewPair<bool>(button.Get(), ExpandProductPlaceholders(label), -1);
}

// The device layer's view of the input: open and running, an input device, its pairs.
bool RecorderDeviceRuns(const TDoor<TAudioDeviceSettings>& audioSettings) {
  // Open() may give null, which counts as not running. A true result therefore also means that
  // settings were there, and StatusText and UpdateInputChannelList rely on this when they use
  // their own pointer without a null test.
  const TAudioDeviceSettings* devices = audioSettings.Open();
  return devices && devices->IsAudioDeviceOpen() && devices->IsAudioDeviceRunning();
}

// The host-driven device's names for its input pairs.
std::vector<TString> RecorderInputNames(int pairs) {
  // The index in the result is the pair's index. Three pairs give "In 01 (L/R)", "In 02 (L/R)" and
  // "In 03 (L/R)"; a single pair gets a name without a number, and zero pairs give an empty list.
  std::vector<TString> names;
  if (pairs == 1) {
    names.push_back(ExpandProductPlaceholders(u"Input (L/R)"));
    return names;
  }
  for (int pair = 0; pair < pairs; ++pair) {
    TString name = ExpandProductPlaceholders(u"In ") + IntToString(pair + 1, TString(u"%.2d")) + TString(u" (L/R)");
    names.push_back(name);
  }
  return names;
}

}  // namespace

// ---- the content

TSampleRecordContentView::TSampleRecordContentView(TSampleRecordDialog* dialog, TRecordManager* manager,
                                                   const TDoor<TAudioDeviceSettings>& audioSettings)
    : mDialog(dialog), mManager(manager), mAudioSettings(audioSettings) {
  // The preferences may be missing. Controls bound to them are then left out, so later code has to
  // test for them, as it does for mExtraLatencyBox.
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const TAudioDeviceSettings* devices = mAudioSettings.Open();
  // These three answers are read once and fix which controls exist for the life of this view.
  // StatusText and OnUpdate ask for the song flag again each time.
  const bool synced = HasSongFlag(kSyncedRecordingFlag);
  const bool tracks = HasSongFlag(kTracksAndSlotsFlag);
  const bool ownDevice = devices && devices->AudioDriverType() != -1;

  mRack = new TColumnRack();
  mRack->SetBackgroundStyle(3);
  mRack->SetMargins(4, 4, 4, 4);
  mRack->SetSpacing(0, 0);

  // The meter row.
  TPtr<TRowRack> meterRow = new TRowRack();
  meterRow->SetSpacing(0, 0);
  if (prefs) {
    TPtr<TSwitchButton<bool>> prehear = new TSwitchButton<bool>(&prefs->mRecordPrehear, kRecorderSwitchStyle);
    prehear->SetSize(kRecorderSwitchSize, kRecorderSwitchSize);
    prehear->SetTooltip(ExpandProductPlaceholders(u"When on, route the input signal into the master."));
    AppendChildView(*meterRow, prehear.Get());
  }
  // The callbacks below hold the manager weakly, so a meter or button that lives on does not keep
  // it alive. Each one has to cope with a null result.
  const TWeakPtr<TRecordManager> weakManager(manager);
  // The manager keeps the inner values, levels and holds of both channels in that order.
  mMeter = new TAudioMeterView(
      TAudioMeterLevelSource::InnerLevelsAndHolds([weakManager](TView*, float& innerL, float& innerR, float& levelL,
                                                                float& levelR, float& holdL, float& holdR,
                                                                bool& clip) {
        const TRecordManager* source = weakManager.Get();
        if (!source) {
          return;
        }
        // The array has kInputLevelCount entries. If that constant grows without a new target
        // here, the added entries are null and the loop writes through them.
        float* values[TRecordManager::kInputLevelCount] = {&innerL, &innerR, &levelL, &levelR, &holdL, &holdR};
        for (int index = 0; index < TRecordManager::kInputLevelCount; ++index) {
          *values[index] = source->InputLevel(index);
        }
        clip = source->InputClipped();
      }),
      nullptr,
      [weakManager](TView*, int, int, int) {
        if (TRecordManager* source = weakManager.Get()) {
          source->ClearInputLevels();
        }
      },
      this);
  mMeter->SetMeterMode(kRecorderMeterMode, 0.0f);
  mMeter->SetSize(kRecorderMeterRowWidth - kRecorderSwitchSize, kRecorderRowHeight);
  AppendChildView(*meterRow, mMeter.Get());
  if (prefs) {
    TPtr<TSwitchButtonField<int>> channels = new TSwitchButtonField<int>(&prefs->mRecordInputChannelMode);
    channels->SetSize(kRecorderChannelButtonsWidth, kRecorderRowHeight);
    // The channel mode is locked once frames are being recorded, not while a take is merely armed.
    // It can still be changed during a countdown to the start.
    channels->SetEnableCondition([weakManager] {
      const TRecordManager* source = weakManager.Get();
      return source && !source->mRecording.Value();
    });
    AppendChildView(*meterRow, channels.Get());
  }
  AppendChildView(*mRack, meterRow.Get());

  // The input pair.
  TPtr<TRowRack> inputRow = new TRowRack();
  // Without preferences the chooser still exists but is bound to no value, so
  // UpdateInputChannelList can use it without a null test.
  mInputChannelMenu = prefs ? new TPopUpMenu(&prefs->mRecordInputChannel) : new TPopUpMenu();
  mInputChannelMenu->SetShowIncDecButtons(true);
  mInputChannelMenu->SetSize(kRecorderWideWidth, kRecorderRowHeight);
  mInputChannelMenu->SetTooltip(ExpandProductPlaceholders(u"Choose the record channel."));
  AppendChildView(*inputRow, mInputChannelMenu.Get());
  // The row is kept besides the menu because UpdateInputChannelList hides the row as a whole,
  // which changes the rack's size.
  mInputChannelRow = inputRow;
  AppendChildView(*mRack, inputRow.Get());

  if (tracks) {
    // The cast cannot give null here: tracks is true only if HasSongFlag has just made the same
    // cast successfully.
    auto* song = dynamic_cast<TKorvaneSong*>(manager->GetDocumentRoot());
    mFxChainMenu = new TTrackPopUpMenu(&manager->mLinkedTrackIndex, song);
    mFxChainMenu->SetFirstEntryText(ExpandProductPlaceholders(u"No FX"));
    mFxChainMenu->SetSize(kRecorderWideWidth, kRecorderRowHeight);
    mFxChainMenu->SetTooltip(
        ExpandProductPlaceholders(u"Choose the FX device chain which should be applied to the recorded signal."));
    AppendChildView(*mRack, mFxChainMenu.Get());
    // Added in the same branch that creates mFxChainMenu, so the destructor can take a non-null
    // menu as the sign that this notifier has to be removed.
    manager->mLinkedTrackIndex.AddNotifier(this, &TSampleRecordContentView::OnLinkedTrackChanged);
  }
  BuildOptions(*mRack, synced, tracks, ownDevice);
  AppendChildView(*mRack, RecorderSpacer().Get());
  BuildTransport(*mRack);
  AppendChildView(*this, mRack.Get());

  // Notifiers are added after all widgets exist, because the handlers use mCancelButton and mMeter
  // without null tests. Whatever is added here needs its counterpart in the destructor. The
  // manager itself must not be null.
  manager->mRecorderOpen.AddNotifier(this, &TSampleRecordContentView::OnPanelShownChanged);
  manager->mRecording.AddDidChangeNotifier<&TSampleRecordContentView::OnTakeStateChanged>(this);
  manager->mRecordingStarted.AddDidChangeNotifier<&TSampleRecordContentView::OnTakeStateChanged>(this);
  if (prefs) {
    prefs->mRecordPrehear.AddDidChangeNotifier<&TSampleRecordContentView::UpdateMeterColorScheme>(this);
    prefs->mRecordCompensateLatency.AddNotifier(this, &TSampleRecordContentView::OnCompensateLatencyChanged);
  }
  if (TAudioDeviceSettings* hook = mAudioSettings.Open()) {
    hook->AudioDeviceChangedObservable()
        .AddDidChangeNotifier<&TSampleRecordContentView::OnAudioDeviceChanged>(this);
    mObservingDevices = true;
  }
  // Brings the view to the present state, since the notifiers tell of later changes.
  // UpdateInputChannelList ends in FitToRack, which gives the content the size that the dialog's
  // constructor reads for its layout.
  UpdateInputChannelList();
  UpdateCancelButtonText();
  UpdateMeterColorScheme();
  mStatusView->SetText(StatusText());
}

// Undoes the registrations of the constructor. They carry a plain pointer to this view, so one
// left behind would call into a destroyed object.
TSampleRecordContentView::~TSampleRecordContentView() {
  if (mManager) {
    mManager->mRecorderOpen.RemoveNotifier(this, &TSampleRecordContentView::OnPanelShownChanged);
    mManager->mRecording.RemoveDidChangeNotifier<&TSampleRecordContentView::OnTakeStateChanged>(this);
    mManager->mRecordingStarted.RemoveDidChangeNotifier<&TSampleRecordContentView::OnTakeStateChanged>(this);
    if (mFxChainMenu) {
      mManager->mLinkedTrackIndex.RemoveNotifier(this, &TSampleRecordContentView::OnLinkedTrackChanged);
    }
  }
  if (TPlayerPrefs* prefs = TPlayerPrefs::Instance()) {
    prefs->mRecordPrehear.RemoveDidChangeNotifier<&TSampleRecordContentView::UpdateMeterColorScheme>(this);
    prefs->mRecordCompensateLatency.RemoveNotifier(this, &TSampleRecordContentView::OnCompensateLatencyChanged);
  }
  // The settings may have been unavailable at construction and be available now, so
  // mObservingDevices, not the door alone, tells whether there is a notifier to remove.
  if (TAudioDeviceSettings* hook = mAudioSettings.Open(); hook && mObservingDevices) {
    hook->AudioDeviceChangedObservable()
        .RemoveDidChangeNotifier<&TSampleRecordContentView::OnAudioDeviceChanged>(this);
  }
}

// Gives false without a manager or when the document root is not a TKorvaneSong. A true result
// thus proves that mManager is set, which OnUpdate relies on. The flag is a bit mask: song flags
// of 9 contain both 1 and 8.
bool TSampleRecordContentView::HasSongFlag(int flag) const {
  const auto* song = mManager ? dynamic_cast<const TKorvaneSong*>(mManager->GetDocumentRoot()) : nullptr;
  return song && (song->SongFlags() & flag) != 0;
}

void TSampleRecordContentView::BuildOptions(TColumnRack& rack, bool synced, bool tracks, bool ownDevice) {
  TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // With nothing to offer, not even the spacer is added, so the rack shows no empty gap.
  if (!prefs || (!synced && !tracks && !ownDevice)) {
    return;
  }
  AppendChildView(rack, RecorderSpacer().Get());
  TPtr<TColumnRack> options = new TColumnRack();
  options->SetSpacing(0, 2);
  // What two sync buttons leave of the wide width, halved: (320 - 2 * 60) / 2 = 100. Both labelled
  // rows use it, which lines up their controls.
  const int labelWidth = (kRecorderWideWidth - 2 * kRecorderSyncButtonWidth) / 2;
  if (synced) {
    TPtr<TRowRack> row = new TRowRack();
    TPtr<TTextView> label = new TTextView(ExpandProductPlaceholders(u"Sync start & stop"), 1, 0, 0);
    label->SetSize(labelWidth, kRecorderRowHeight);
    AppendChildView(*row, label.Get());
    TPtr<TSwitchButtonField<int>> mode = new TSwitchButtonField<int>(&prefs->mRecordSyncMode);
    mode->SetSize(2 * kRecorderSyncButtonWidth, kRecorderRowHeight);
    AppendChildView(*row, mode.Get());
    AppendChildView(*options, row.Get());
  }
  if (tracks) {
    AppendChildView(*options, RecorderSwitchPair(prefs->mRecordDry, u"Record dry (monitor FX)",
                                                 u"When set, recording will always record the dry signal (without FX "
                                                 u"applied), but prehearing will process the selected track FX.")
                                  .Get());
    AppendChildView(*options,
                    RecorderSwitchPair(prefs->mRecordCreateNewInstrument, u"Create a new instrument on each take",
                                       u"When set, a new unused instrument is used - otherwise the currently "
                                       u"selected sample slot will be overwritten.")
                        .Get());
  }
  if (ownDevice) {
    AppendChildView(*options,
                    RecorderSwitchPair(prefs->mRecordCompensateLatency, u"Compensate input & output latencies",
                                       u"When set, recording will compensate the devices\ninput/output "
                                       u"latencies to perfectly sync the recorded\nsample with the playback.")
                        .Get());
    TPtr<TRowRack> row = new TRowRack();
    TPtr<TTextView> label = new TTextView(ExpandProductPlaceholders(u"Extra latency (ms)"), 1, 0, 0);
    label->SetSize(labelWidth, kRecorderRowHeight);
    AppendChildView(*row, label.Get());
    // The range limits the extra latency to 0 to 500, in milliseconds as the label says.
    mExtraLatencyBox = new TValueBox<int>(&prefs->mRecordExtraInputLatency, TRange<int>(0, 500));
    mExtraLatencyBox->SetSize(2 * kRecorderSyncButtonWidth, kRecorderRowHeight);
    mExtraLatencyBox->SetTooltip(ExpandProductPlaceholders(
        u"Specify an extra amount of compensation latency to manually adjust the recorded sample's offset."));
    // Sets the first state; OnCompensateLatencyChanged follows the preference from then on.
    mExtraLatencyBox->SetEnabled(prefs->mRecordCompensateLatency.Value());
    // Without this notification the digits typed here would also go to the parent window, since
    // the dialog forwards its keys by default.
    mExtraLatencyBox->Dragger()->mEditNotification =
        TDelegate<void()>(this, &TSampleRecordContentView::UpdateKeyForwarding);
    AppendChildView(*row, mExtraLatencyBox.Get());
    AppendChildView(*options, row.Get());
  }
  AppendChildView(rack, options.Get());
}

void TSampleRecordContentView::BuildTransport(TColumnRack& rack) {
  TPtr<TRowRack> row = new TRowRack();
  row->SetBackgroundStyle(6);
  row->SetMargins(4, 4, 4, 4);
  row->SetSpacing(4, 0);
  // The switch stores no state of its own. It shows what IsStarted reads from the manager, and a
  // click goes through SetStarted, so a take started from the keyboard shows here as well.
  auto* started = new TLinkedViewValue<bool>(this, {this, &TSampleRecordContentView::IsStarted},
                                             {this, &TSampleRecordContentView::SetStarted});
  mStartStop = new TSwitchButton<bool>(started, kRecorderSwitchStyle);
  mStartStop->SetTexts(ExpandProductPlaceholders(u"Stop"), ExpandProductPlaceholders(u"Start"));
  mStartStop->SetSize(kRecorderTransportButtonWidth, kRecorderStatusHeight);
  mStartStop->SetTooltip(ExpandProductPlaceholders(u"Start/stop recording."));
  // The view holds these buttons strongly, so a strong pointer to the view in their callbacks
  // would form a cycle and neither would be freed.
  const TWeakPtr<TSampleRecordContentView> self(this);
  mStartStop->SetEnableCondition([self] {
    const TSampleRecordContentView* view = self.Get();
    return view && view->CanStartOrStop();
  });
  AppendChildView(*row, mStartStop.Get());

  mStatusView = new TTextView(TString(), 1, 1, 0);
  mStatusView->SetSize(kRecorderStatusWidth, kRecorderStatusHeight);
  mProgressBar = new TProgressBar();
  mProgressBar->SetSize(kRecorderProgressWidth, kRecorderProgressHeight);
  // Centres the bar at the bottom of the status view: x is (224 - 100) / 2 = 62 and y is 36 - 14 =
  // 22. Bar and text share this view, which is why StatusText adds a line break while the bar is
  // visible.
  mProgressBar->SetPosition((kRecorderStatusWidth - kRecorderProgressWidth) / 2,
                            kRecorderStatusHeight - kRecorderProgressHeight);
  mProgressBar->SetVisible(false);
  AppendChildView(*mStatusView, mProgressBar.Get());
  AppendChildView(*row, mStatusView.Get());

  // "Done" is the text at rest; UpdateCancelButtonText replaces it while a take is active. The
  // click takes the same path as the dialog's escape action.
  mCancelButton = row->AddTextButton(
      {0, 0}, {kRecorderTransportButtonWidth, kRecorderRowHeight}, ExpandProductPlaceholders(u"Done"),
      [self] {
        if (TSampleRecordContentView* view = self.Get()) {
          if (TSampleRecordDialog* dialog = view->mDialog.Get()) {
            dialog->CancelOrClose();
          }
        }
      },
      nullptr);
  mCancelButton->SetTooltip(
      ExpandProductPlaceholders(u"Cancel the currently started recording, or close the recording panel."));
  AppendChildView(rack, row.Get());
}

bool TSampleRecordContentView::IsStarted() const { return mManager && mManager->mRecordingStarted.Value(); }

void TSampleRecordContentView::SetStarted(bool started) {
  // A request for the state that already holds is dropped, so the manager is not started or
  // stopped twice. Whether the device allows it is not checked here but by the switch's enable
  // condition.
  if (!mManager || started == mManager->mRecordingStarted.Value()) {
    return;
  }
  if (started) {
    mManager->StartRecording();
  } else {
    mManager->StopRecording();
  }
}

// A device that is open but not running records nothing, though the record manager would start.
bool TSampleRecordContentView::CanStartOrStop() const {
  // The start switch and the dialog's ToggleRecording both ask this, so mouse and keyboard follow
  // the same rule.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mManager && RecorderDeviceRuns(mAudioSettings) && mManager->CanToggleRecording();
}

// Two manager flags give four states: both set is a running take, armed alone waits for its start,
// recording alone is finishing, and neither is idle. The function changes nothing, so OnUpdate can
// call it repeatedly and compare the result.
TString TSampleRecordContentView::StatusText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  const bool patternSync = HasSongFlag(kSyncedRecordingFlag) && prefs &&
                           prefs->mRecordSyncMode.Value() == TRecordManager::kQuantizationModePattern;
  const bool armed = mManager && mManager->mRecordingStarted.Value();
  const bool recording = mManager && mManager->mRecording.Value();
  // -1 stands for no countdown. An armed pattern take then asks the user to start the song.
  const int lines = mManager ? mManager->mLinesUntilStartOrStop.Value() : -1;
  TString text;
  if (armed && recording) {
    const TAudioDeviceSettings* devices = mAudioSettings.Open();
    // The lower bound of 1 avoids a division by zero if the device reports no rate; 44100 is used
    // when there are no device settings.
    const int rate = std::max(1, devices ? devices->AudioDeviceSampleRate() : 44100);
    const int seconds = mManager->mRecordedFrames.Value() / rate;
    // Hours, minutes and seconds are cut from the whole seconds. At 44100, 164272500 frames are
    // 3725 seconds: 3725 / 3600 = 1, 3725 % 3600 / 60 = 2 and 3725 % 60 = 5, shown as 01:02:05.
    text = ExpandProductPlaceholders(u"Recording Sample: ") + IntToString(seconds / 3600, TString(u"%02d")) +
           TString(u":") + IntToString(seconds % 3600 / 60, TString(u"%02d")) + TString(u":") +
           IntToString(seconds % 60, TString(u"%02d"));
  } else if (armed) {
    if (patternSync) {
      text = lines == -1 ? ExpandProductPlaceholders(u"Start the song to begin recording...\n")
                         : RecorderLinesText(u"Starting in %s lines...\n", lines);
    } else {
      text = ExpandProductPlaceholders(u"Starting... ");
    }
  } else if (recording) {
    // Pattern sync counts down while lines remain; at 0 or -1, and in the other sync modes, the
    // plain text is used.
    text = patternSync && lines > 0 ? RecorderLinesText(u"Stopping in %s lines...\n", lines)
                                    : ExpandProductPlaceholders(u"Stopping... ");
  } else {
    const TAudioDeviceSettings* devices = mAudioSettings.Open();
    // The order matters: this test comes first because the branches after it use devices, which
    // may be null until RecorderDeviceRuns has returned true.
    if (!RecorderDeviceRuns(mAudioSettings)) {
      text = ExpandProductPlaceholders(u"Recording device is disabled.");
    } else if (!devices->HasRecordingInputDevice()) {
      text = ExpandProductPlaceholders(u"Select a recording device in the prefs first.");
    } else if (devices->InputPairCount() > 0) {
      text = ExpandProductPlaceholders(u"Hit start to begin recording...");
    } else {
      text = ExpandProductPlaceholders(u"Selected recording device has no inputs.");
    }
  }
  // Depends on the bar's current visibility, so OnUpdate has to show or hide the bar before it
  // asks for the text.
  if (mProgressBar && mProgressBar->IsVisibleInTree()) {
    text += TString(u"\n");
  }
  return text;
}

void TSampleRecordContentView::UpdateInputChannelList() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TAudioDeviceSettings* devices = mAudioSettings.Open();
  std::vector<TString> names;
  // If the device does not run or has no input, names stays empty. The menu is then cleared and
  // the row hidden, just as the row is hidden for a single pair, where there is nothing to choose.
  if (RecorderDeviceRuns(mAudioSettings) && devices->HasRecordingInputDevice()) {
    mInputChannelMenu->SetPlaceholderText(ExpandProductPlaceholders(u"None"));
    names = RecorderInputNames(devices->InputPairCount());
  }
  mInputChannelMenu->SetItems(names);
  mInputChannelRow->SetVisible(names.size() > 1);
  // Has to come after SetVisible, since the rack's size depends on whether the row is shown.
  FitToRack();
}

void TSampleRecordContentView::FitToRack() {
  const TPointT<int> before = Size();
  const TPointT<int> size = mRack->Size();
  mRack->SetPosition(0, 0);
  SetSize(size.mX, size.mY);
  TSampleRecordDialog* dialog = mDialog.Get();
  // The window is resized only on a real size change and once this view is the frame's content.
  // During construction it is not yet, so the first layout is left to the dialog's constructor.
  if (dialog && before != size && dialog->Frame() && dialog->Frame()->Background()->ContentView() == this) {
    dialog->Frame()->FitWindowToContent(size);
  }
}

void TSampleRecordContentView::UpdateCancelButtonText() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Uses IsTakeActive, the same test as CancelOrClose, so the button's text matches what a click
  // will do.
  const bool active = mManager && mManager->IsTakeActive();
  mCancelButton->SetText(ExpandProductPlaceholders(active ? u"Cancel" : u"Done"));
}

void TSampleRecordContentView::UpdateMeterColorScheme() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // Scheme 0 means prehear is on; 1 means it is off or there are no preferences. The meter is told
  // to redraw because the number alone changes nothing on screen.
  mMeterColorScheme = prefs && prefs->mRecordPrehear.Value() ? 0 : 1;
  mMeter->Invalidate();
}

void TSampleRecordContentView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Blinks only while armed. The stopwatch restarts at each flip, so a late update lengthens the
  // current phase instead of causing several quick flips.
  if (IsStarted() && mStopwatch.ElapsedMilliseconds() > kRecorderBlinkMilliseconds) {
    mStopwatch.Restart();
    mBlink = !mBlink;
    Invalidate();
  }
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  if (HasSongFlag(kSyncedRecordingFlag) && prefs &&
      prefs->mRecordSyncMode.Value() == TRecordManager::kQuantizationModePattern) {
    mProgressBar->SetVisible(true);
    const int span = mManager->mSyncSpan.Value();
    const int lines = mManager->mLinesUntilStartOrStop.Value();
    // Share of the wait that has passed: a span of 64 lines with 16 left gives 1 - 16 / 64 = 0.75.
    // A zero span or no lines left gives 0, which also keeps the division from having a zero
    // divisor.
    mProgressBar->mProgress.SetValue(span != 0 && lines > 0 ? 1.0f - float(lines) / float(span) : 0.0f);
  } else {
    mProgressBar->SetVisible(false);
  }
  const TString status = StatusText();
  // Sets the text only when it differs, so an unchanged status costs no text update on each pass.
  if (!(status == mStatusView->Text())) {
    mStatusView->SetText(status);
  }
}

bool TSampleRecordContentView::ShowsHighlightFrame() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The frame is steady while frames are recorded, even after a stop was requested, and follows
  // mBlink while the take waits to start.
  return mManager && (mManager->mRecording.Value() || (mManager->mRecordingStarted.Value() && mBlink));
}

void TSampleRecordContentView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!ShowsHighlightFrame()) {
    return;
  }
  if (TSkin* skin = TSkin::Instance()) {
    skin->DrawHighlightFrame(port, TRectT<int>(0, 0, Width(), Height()), kRecorderFrameColour, kRecorderFrameColour,
                             2.0f, 1.0f);
  }
}

void TSampleRecordContentView::OnPanelShownChanged(TObservable*, int code) {
  // Reacts only when the flag has gone to false, so the window also closes when something else
  // clears it. OnClosed clears the flag too, hence the test for a native window before another
  // close is requested.
  if (code != TObservable::kDidChange || !mManager || mManager->mRecorderOpen.Value()) {
    return;
  }
  if (TSampleRecordDialog* dialog = mDialog.Get(); dialog && dialog->HasNativeWindow()) {
    dialog->RequestClose();
  }
}

void TSampleRecordContentView::OnTakeStateChanged() {
  // Starts the blink with a full visible phase, so the frame appears at once when a take is armed
  // and not up to a second later.
  if (IsStarted()) {
    mStopwatch.Restart();
    mBlink = true;
  }
  UpdateCancelButtonText();
  Invalidate();
}

// The typed number's keys stay in the window; otherwise the main window plays notes with them.
void TSampleRecordContentView::UpdateKeyForwarding() {
  // Reads the current edit state instead of being told it, so this one handler can turn forwarding
  // both off and on again.
  if (TSampleRecordDialog* dialog = mDialog.Get(); dialog && mExtraLatencyBox) {
    dialog->SetForwardsKeysToParent(!mExtraLatencyBox->Dragger()->IsEditing());
  }
}

// A chain chosen in the menu also selects its track.
void TSampleRecordContentView::OnLinkedTrackChanged(TObservable*, int code) {
  // A negative index names no track, so there is nothing to select.
  if (code == TObservable::kDidChange && mManager && mManager->mLinkedTrackIndex.Value() >= 0) {
    mManager->SetLinkedTrackIndex(mManager->mLinkedTrackIndex.Value());
  }
}

void TSampleRecordContentView::OnCompensateLatencyChanged(TObservable*, int code) {
  const TPlayerPrefs* prefs = TPlayerPrefs::Instance();
  // The box exists only if the view was built for one of the program's own devices; otherwise the
  // change has no effect here.
  if (code == TObservable::kDidChange && mExtraLatencyBox && prefs) {
    mExtraLatencyBox->SetEnabled(prefs->mRecordCompensateLatency.Value());
    mExtraLatencyBox->Dragger()->mEditNotification =
        TDelegate<void()>(this, &TSampleRecordContentView::UpdateKeyForwarding);
  }
}

void TSampleRecordContentView::OnAudioDeviceChanged() {
  // The status line is not set here, as the next OnUpdate derives it from the device anyway.
  UpdateInputChannelList();
  UpdateCancelButtonText();
}

// ---- the window

TSampleRecordDialog::TSampleRecordDialog(TRecordManager* manager, TWindow* parent,
                                         const TDoor<TAudioDeviceSettings>& audioSettings)
    : TDialog(parent, kDialog, TWindowCaption::kCloseButton, true), mManager(manager) {
  // Comes before the content is made, so the content's notifier for this flag does not see the
  // opening itself. The manager must not be null; ToggleFor checks that before it creates a
  // dialog.
  mManager->SetRecorderOpen(true);
  // The main window's keyboard handler plays notes and gives Return and Escape back to us.
  SetForwardsKeysToParent(true);
  mEscapeAction = [this] { CancelOrClose(); };
  mDefaultAction = [this] { ToggleRecording(); };
  mEscapeMnemonic = u'c';
  mDefaultMnemonic = u'r';
  mContentView = new TSampleRecordContentView(this, manager, audioSettings);
  TDialogBackgroundView* background = Frame()->Background();
  // The content is put in place first and then measured. Its size is already valid because its
  // constructor ends with a fit to the rack.
  background->InsertChild(mContentView.Get(), 0);
  background->SetContentView(mContentView.Get());
  const TPointT<int> size =
      Frame()->LayoutForContent(ExpandProductPlaceholders(u"Sample Recorder"), mContentView->Size());
  TSampleEditorPrefs* prefs = TSampleEditorPrefs::Instance();
  // Without the preferences there is no place to keep the position, and null is passed for it.
  BindWindowMetrics(size, prefs ? &prefs->mRecordDialogPosition : nullptr, nullptr, nullptr);
}

// Leaves mManager and mContentView null, which is why ToggleRecording, HandleEscape, CancelOrClose
// and OnClosed test them before use.
TSampleRecordDialog::TSampleRecordDialog(TNativeWindowCreator creator)
    : TDialog(nullptr, kDialog, TWindowCaption::kCloseButton, true, creator) {}

bool IsOwnAudioDeviceActive(const TDoor<TAudioDeviceSettings>& audioSettings) {
  // A driver type of -1 marks the host-driven device. Missing settings count as no own device.
  const TAudioDeviceSettings* devices = audioSettings.Open();
  return devices && devices->AudioDriverType() != -1;
}

void TSampleRecordDialog::ToggleFor(TRecordManager* manager,
                                    const TDoor<TAudioDeviceSettings>& audioSettings) {
  // An instance that no longer has a native window does not count as open, so a new recorder can
  // be made while the old object still exists.
  if (TSampleRecordDialog* open = Instance(); open && open->HasNativeWindow()) {
    open->RequestClose();
    return;
  }
  if (TWindow* parent = DefaultParentWindow(); parent && manager) {
    // The parent holds the window until it closes.
    new TSampleRecordDialog(manager, parent, audioSettings);
  }
}

void TSampleRecordDialog::ToggleRecording() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRecordManager* manager = mManager.Get();
  // Keys bypass the switch's enable condition, so the same check is made here before the manager
  // is called.
  if (!manager || !mContentView || !mContentView->CanStartOrStop()) {
    return;
  }
  if (manager->mRecordingStarted.Value()) {
    manager->StopRecording();
  } else {
    manager->StartRecording();
  }
}

void TSampleRecordDialog::HandleEscape() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRecordManager* manager = mManager.Get();
  // Stops an armed or running take, where CancelOrClose would discard it. Once the stop is
  // requested and mRecordingStarted is false, another Escape reaches CancelOrClose, which cancels
  // the take if it is still active and closes the window otherwise.
  if (manager && manager->mRecordingStarted.Value()) {
    manager->StopRecording();
  } else {
    CancelOrClose();
  }
}

void TSampleRecordDialog::CancelOrClose() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TRecordManager* manager = mManager.Get();
  // Cancelling leaves the window open, so with an active take it needs a second call to close it.
  if (manager && manager->IsTakeActive()) {
    manager->CancelRecording(true);
  } else {
    RequestClose();
  }
}

void TSampleRecordDialog::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The parent's reference may be the last one and can go during the base call. This one keeps the
  // object alive so that mManager can still be read afterwards.
  const TPtr<TWindow> keep(this);
  TDialog::OnClosed();
  if (TRecordManager* manager = mManager.Get()) {
    // Cancels an armed or running take and deletes its file.
    manager->SetRecorderOpen(false);
  }
}
