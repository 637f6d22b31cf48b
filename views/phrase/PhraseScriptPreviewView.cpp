/*
 * Runs a phrase's script away from the GUI thread and shows the resulting events, or the error
 * text in their place. An input change marks a request as pending; the timer starts it,
 * PostComputation sends a snapshot of the inputs to the Audio role, and a TDelivery brings the
 * finished content back to the GUI role. A preview result fills the events list or the console. A
 * render takes the same route under its own flag, so both may be under way at once, and ends by
 * writing the events into a phrase or the clipboard.
 */
#include "views/phrase/PhraseScriptPreviewView.h"

#include "app/keyboard/KeyboardKey.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/globals/GlobalStorage.h"
#include "base/text/Placeholders.h"
#include "base/threads/Command.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/text/MultilineScriptConsoleTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/text/TextField.h"
#include "gui/windows/NotificationWindow.h"
#include "model/GlobalSongData.h"
#include "model/hooks/AudioDeviceSettings.h"
#include "model/hooks/EditorEngine.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternSelection.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/PhraseScriptRenderContent.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "model/song/KorvaneSong.h"
#include "scripting/engine/ScriptTexts.h"
#include "views/phrase/PhraseScriptEventsListView.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kPreviewColumnSpacing = 2;
constexpr int kPreviewNameFieldHeight = 18;
constexpr int kPreviewNameFieldStyle = 25;
constexpr int kPreviewScrollerStyle = 1;
constexpr int kPreviewConsoleFontRole = 5;
constexpr int kPreviewMaxEventCount = 512;
constexpr int kPreviewKeyV = 32;
// Any non-null value marks the instance's first clipboard render as announced.
void* const kClipboardRenderAnnounced = reinterpret_cast<void*>(1);

double PreviewSampleRate(const TDoor<TEngineTiming>& timing) {
  const TEngineTiming* engine = timing.Open();
  // A rate of 0 or below is replaced too, so the samples per line used for rendering stay above 0.
  return engine && engine->SampleRate() > 0.0 ? engine->SampleRate() : 44100.0;
}

int PreviewBeatsPerBar(const TGlobalSongData& data) {
  const int denominator = std::max(data.mSignatureDenominator.Value(), 1);
  // 3/4 gives 3 * 1 = 3, 3/2 gives 3 * 2 = 6, and 6/8 gives 6, because the factor 4 / 8 is raised
  // to 1.
  return data.mSignatureNumerator.Value() * static_cast<int>(std::trunc(std::max(4.0 / denominator, 1.0)));
}

int PreviewEventCount() {
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  return std::clamp(prefs ? prefs->mPhraseScriptEditorPreviewEventCount.Value() : 32, 1, kPreviewMaxEventCount);
}

TString PreviewFilled(const char16_t* format, const TString& value) {
  TString text = ExpandProductPlaceholders(TString(format));
  // Filled in after the placeholders are expanded, so an error text that happens to contain one is
  // shown unchanged.
  text.ReplaceFirst(TString(u"%s"), value);
  return text;
}

TString PreviewNumber(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return TString(buffer);
}

}  // namespace

// The hand-over of a finished computation to the GUI role. It is made on the GUI role beside
// the render command, so that the Audio role only posts it; it gives up the view and the
// content on the GUI role, whichever thread releases it last.
class TPhraseScriptPreviewView::TDelivery : public TCommand {
public:
  TDelivery(TPhraseScriptPreviewView* view, const TPtr<TPhraseScriptRenderContent>& content, bool forRender,
            bool toClipboard, std::string inputs)
      : mView(view), mContent(content), mForRender(forRender), mToClipboard(toClipboard), mInputs(std::move(inputs)) {}

  void Execute() override {
    // Takes both references out of the command, so they are released when Execute ends on the GUI
    // role even if the Audio role's callback still holds the command. A second run would find them
    // null and do nothing.
    const TPtr<TPhraseScriptPreviewView> view = std::move(mView);
    const TPtr<TPhraseScriptRenderContent> content = std::move(mContent);
    if (!view || !content) {
      return;
    }
    if (mForRender) {
      // Cleared before the results are applied, so each early return in ApplyRenderResults leaves
      // the next render possible.
      view->mRendering = false;
      view->ApplyRenderResults(*content, mToClipboard);
    } else {
      view->ApplyResults(*content, mInputs);
    }
  }

private:
  TPtr<TPhraseScriptPreviewView> mView;
  TPtr<TPhraseScriptRenderContent> mContent;
  const bool mForRender;
  const bool mToClipboard;
  const std::string mInputs;
};

TPhraseScriptPreviewView::TPhraseScriptPreviewView(TKorvaneSong* song, TInstrumentPhrase* phrase,
                                                   const TEditorDoors& doors)
    : mSong(song), mPhrase(phrase), mTiming(doors.mTiming), mAudioSettings(doors.mAudioSettings) {
  mColumn = new TDynamicColumnLayoutView();
  mColumn->SetSpacing(kPreviewColumnSpacing);

  mNameField = new TTextField(&phrase->mName, kPreviewNameFieldStyle);
  if (TBackgroundView* background = mNameField->Background()) {
    background->mCaptionAlignment = kTextAlignCentre;
    background->Invalidate();
  }
  mNameField->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(kPreviewNameFieldHeight));
  mColumn->InsertChild(mNameField.Get(), mColumn->ChildCount());

  mScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kAutoHideBar, TScrollerView::kPlainBar,
                                TScrollerView::kAutoHideBar);
  mScroller->SetBackgroundStyle(kPreviewScrollerStyle);
  mEventsList = new TPhraseScriptEventsListView(song, phrase, doors.mTiming, doors.mPlayPositions);
  mScroller->SetContentView(mEventsList.Get());
  mScroller->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  // Stays hidden until UpdateConsole runs without an error text.
  mScroller->SetVisible(false);
  mColumn->InsertChild(mScroller.Get(), mColumn->ChildCount());

  mConsole = new TMultilineScriptConsoleTextField(mConsoleLines);
  mConsole->mReadOnly = true;
  mConsole->SetFontRole(kPreviewConsoleFontRole);
  mConsole->SetCursor(-1);
  mConsole->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(0, -1));
  mColumn->InsertChild(mConsole.Get(), mColumn->ChildCount());
  InsertChild(mColumn.Get(), ChildCount());

  // The observers report changes from now on; the current script and compile error are picked up
  // by the two calls at the end.
  ObserveInputs(true);
  StartTimer(kTimerMilliseconds);
  Compute(true);
  SetCompileError(phrase->ScriptDevice().CompileError().Value());
}

TPhraseScriptPreviewView::~TPhraseScriptPreviewView() {
  StopTimer();
  ObserveInputs(false);
}

void TPhraseScriptPreviewView::ObserveInputs(bool attach) {
  using TSelf = TPhraseScriptPreviewView;
  TInstrumentPhraseScriptDevice& device = mPhrase->ScriptDevice();
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  TPatternEditorPrefs* patternPrefs = TPatternEditorPrefs::Instance();
  TGlobalSongData* data = mSong ? &mSong->GlobalSongData() : nullptr;
  // Attaching and detaching share one list, so what the constructor adds is what the destructor
  // removes. A new input belongs in this list.
  const auto observe = [attach](TObservable& observable, const TObservable::TBoundNotifier& notifier) {
    if (attach) {
      observable.AddNotifierWithoutAttachCall(notifier);
    } else {
      observable.RemoveNotifier(notifier);
    }
  };
  const TObservable::TBoundNotifier input = TObservable::BindDidChange<&TSelf::ComputeOnInputChange>(this);
  const TObservable::TBoundNotifier linesPerBeat =
      TObservable::BindDidChange<&TSelf::ComputeOnLinesPerBeatChange>(this);
  observe(device.ContentChangedObservable(), input);
  observe(device.CompileError(), TObservable::BindDidChange<&TSelf::ShowCompileError>(this));
  observe(device.InputValuesObservable(), input);
  observe(mPhrase->mLinesPerBeat, linesPerBeat);
  if (data) {
    observe(data->mBeatsPerMin, input);
    observe(data->mLinesPerBeat, linesPerBeat);
  }
  if (patternPrefs) {
    // The number format doesn't affect the script, but the rows store finished time texts, so they
    // have to be built again.
    observe(patternPrefs->mPatternNrFormatIsHex, input);
  }
  if (prefs) {
    observe(prefs->mPhraseScriptEditorPreviewLinesPerBeat, input);
    observe(prefs->mPhraseScriptEditorPreviewEventCount, input);
  }
}

// ---- layout and visibility

void TPhraseScriptPreviewView::OnResized() { mColumn->SetSize(Width(), Height()); }

void TPhraseScriptPreviewView::OnVisibilityChanged() {
  if (IsVisibleInTree()) {
    // Requests made while hidden are dropped, so the view catches up when it is shown.
    Compute(true);
  }
}

void TPhraseScriptPreviewView::OnTimerTick() {
  // The stopwatch restarts when a computation starts, so the interval runs from start to start.
  if (mPending && !mComputing && mComputeStopwatch.ElapsedMilliseconds() >= kMinimumComputeIntervalMs) {
    Compute(true);
  }
}

// ---- inputs

void TPhraseScriptPreviewView::ComputeOnInputChange() { Compute(false); }

void TPhraseScriptPreviewView::ComputeOnLinesPerBeatChange() {
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  // A preference other than 0 overrides the song's lines per beat, so the change would not alter
  // the preview.
  if (!prefs || prefs->mPhraseScriptEditorPreviewLinesPerBeat.Value() == 0) {
    Compute(false);
  }
}

void TPhraseScriptPreviewView::ShowCompileError() {
  SetCompileError(mPhrase->ScriptDevice().CompileError().Value());
}

int TPhraseScriptPreviewView::PreviewLinesPerBeat() const {
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  const int preview = prefs ? prefs->mPhraseScriptEditorPreviewLinesPerBeat.Value() : 0;
  if (preview != 0) {
    return preview;
  }
  return mSong ? std::max(mSong->GlobalSongData().mLinesPerBeat.Value(), 1) : 4;
}

float TPhraseScriptPreviewView::TimeBudgetMilliseconds() const {
  const TAudioDeviceSettings* devices = mAudioSettings.Open();
  if (devices && devices->IsAudioDeviceOpen() && devices->IsAudioDeviceRunning() &&
      devices->AudioDeviceSampleRate() > 0) {
    // 3 percent of the duration of one audio block: 512 frames at 44100 Hz last 11.61 ms, which
    // leaves about 0.35 ms. Without a running device the budget is 1 ms.
    return static_cast<float>(devices->AudioDeviceBlockSize() / (devices->AudioDeviceSampleRate() / 1000.0) * 3.0 /
                              100.0);
  }
  return 1.0f;
}

std::string TPhraseScriptPreviewView::InputsSignature() const {
  const TInstrumentPhraseScriptDevice& device = mPhrase->ScriptDevice();
  std::string signature = device.CommittedScriptText().ToStdString(TString::kEncodingUtf8);
  char numbers[96];
  // Nine significant digits tell any two floats apart. Text "x" at tempo 120, 4 lines per beat and
  // 32 events gives "x", a line break and "120|4|32"; an input named gain at 0.5 then adds
  // "gain=0.5|".
  std::snprintf(numbers, sizeof numbers, "\n%.9g|%d|%d", mSong ? mSong->GlobalSongData().mBeatsPerMin.Value() : 0.0f,
                PreviewLinesPerBeat(), PreviewEventCount());
  signature += numbers;
  for (const auto& [identifier, value] : device.InputParameterValues()) {
    std::snprintf(numbers, sizeof numbers, "=%.9g|", value);
    signature += identifier + numbers;
  }
  return signature;
}

// ---- computing

void TPhraseScriptPreviewView::Compute(bool now) {
  if (!IsVisibleInTree()) {
    // Drops an earlier request as well; OnVisibilityChanged asks again.
    mPending = false;
    return;
  }
  // A request with now false just sets the flag, so several changes before the next tick end in
  // one computation.
  if (!now || mComputing) {
    // One computation at a time: a request during one is started by the timer after it.
    mPending = true;
    return;
  }
  mComputeStopwatch.Restart();
  mPending = false;
  // If posting fails, mComputing stays false, so the next request isn't blocked by a result that
  // will not come.
  mComputing = PostComputation(false, false);
}

void TPhraseScriptPreviewView::Render(bool toClipboard) {
  // A render asked for while one is running is ignored, not queued.
  if (!mRendering) {
    mRendering = PostComputation(true, toClipboard);
  }
}

bool TPhraseScriptPreviewView::PostComputation(bool forRender, bool toClipboard) {
  TThreadCommunicator* communicator = TThreadCommunicator::Instance();
  if (!communicator || !mPhrase || !mSong) {
    return false;
  }
  const TInstrumentPhraseScriptDevice& device = mPhrase->ScriptDevice();
  const float tempo = mSong->GlobalSongData().mBeatsPerMin.Value();
  // Fixes the script text, input values and settings on the GUI role, so the Audio role works from
  // this content and not from the song.
  const TPtr<TPhraseScriptRenderContent> content(
      new TPhraseScriptRenderContent(device.CommittedScriptText().ToStdString(TString::kEncodingUtf8),
                                     device.InputParameterValues(), tempo, PreviewLinesPerBeat(), PreviewEventCount()));
  const TMotivixTimeBase timeBase{tempo, PreviewBeatsPerBar(mSong->GlobalSongData()),
                                  static_cast<int32_t>(std::lround(PreviewSampleRate(mTiming)))};
  // The signature is taken in the same call as the content, so ApplyResults can tell whether the
  // inputs have moved on since.
  const TPtr<TDelivery> delivery(new TDelivery(this, content, forRender, toClipboard, InputsSignature()));
  if (!delivery) {
    return false;
  }
  TPhraseScriptRenderContent::TRenderCommand* command = new TPhraseScriptRenderContent::TRenderCommand(
      timeBase, content, TimeBudgetMilliseconds(), kTimeLimitSeconds,
      [delivery](const TPtr<TPhraseScriptRenderContent>&) {
        // Audio role: the delivery was made on the GUI role, so handing it over allocates nothing.
        if (TThreadCommunicator* target = TThreadCommunicator::Instance()) {
          target->PostCommand(kThreadRoleGui, delivery.Get());
        }
      });
  if (!communicator->PostCommand(kThreadRoleAudio, command)) {
    return false;
  }
  // Counts preview computations; renders are left out.
  if (!forRender) {
    ++mComputationsStarted;
  }
  return true;
}

// ---- results

void TPhraseScriptPreviewView::ApplyResults(TPhraseScriptRenderContent& content, const std::string& inputs) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Comes before the returns below; otherwise a result for a hidden view would leave the flag set
  // and block every later computation.
  mComputing = false;
  if (!Parent() || !IsVisibleInTree()) {
    return;
  }
  if (inputs != InputsSignature()) {
    // The text, tempo or lines per beat changed while it ran: the next one shows them.
    Compute(false);
    return;
  }
  if (content.HasError()) {
    // The list keeps the rows of the last successful run; UpdateConsole hides it and shows the
    // console.
    mRuntimeErrorText = TString(content.ErrorText(), TString::kEncodingUtf8);
    mRuntimeErrorMarkers = ParseErrorMarkers(mRuntimeErrorText);
    mErrorEvent.Bang();
  } else {
    mRuntimeErrorText = TString();
    // Without markers there is nothing to take back, so a run of successes doesn't fire the event
    // each time.
    if (!mRuntimeErrorMarkers.empty()) {
      mRuntimeErrorMarkers.clear();
      mErrorEvent.Bang();
    }
    FillEventsList(content);
  }
  UpdateConsole();
}

void TPhraseScriptPreviewView::FillEventsList(const TPhraseScriptRenderContent& content) {
  TPhraseScriptEventsListView& list = *mEventsList;
  list.SetTiming(content.Tempo(), content.LinesPerBeat());
  list.SetHighlightPeriod(static_cast<int>(std::max<int64_t>(content.StepCount(), 1)));
  if (!list.Rows().empty()) {
    list.ClearRows();
  }
  for (const TMotivixRenderedEvent& event : content.RenderedEvents()) {
    list.AddRow(static_cast<int64_t>(event.mTime), event.mNotes, static_cast<int>(event.mNoteCount));
  }
  // AddRow resizes when a longer text arrives, so rows after the last such one aren't yet counted
  // in the height.
  list.TakePreferredContentSize();
  list.Invalidate();
}

void TPhraseScriptPreviewView::SetCompileError(const TString& text) {
  // The constructor and the observer both come here; an unchanged text neither fires the event nor
  // rebuilds the console.
  if (!AssignIfChanged(mCompileErrorText, text)) {
    return;
  }
  mCompileErrorMarkers.clear();
  if (!text.IsEmpty()) {
    mCompileErrorMarkers = ParseErrorMarkers(text);
  }
  mErrorEvent.Bang();
  UpdateConsole();
}

TPhraseScriptPreviewView::TMarkers TPhraseScriptPreviewView::ParseErrorMarkers(const TString& text) {
  TMarkers markers;
  for (const TString& line : text.SplitLines()) {
    TScriptError error;
    if (ParseScriptError(line, error)) {
      // The parser counts from 0; the markers keep the number Lua wrote.
      markers.emplace(error.mLine + 1, error.mMessage);
    }
  }
  if (markers.empty()) {
    // A text without a readable line number is kept whole under -1, so an error yields at least
    // one marker.
    markers.emplace(-1, text);
  }
  return markers;
}

void TPhraseScriptPreviewView::UpdateConsole() {
  // A runtime error takes precedence. A successful run empties it, and a compile error still
  // present shows again.
  const TString& shown = mRuntimeErrorText.IsEmpty() ? mCompileErrorText : mRuntimeErrorText;
  mConsoleLines.Clear();
  if (!shown.IsEmpty()) {
    for (const TString& line : shown.SplitLines()) {
      mConsoleLines.Append(line);
    }
  }
  // Exactly one of the two is made visible, so list and console take turns in the column.
  mScroller->SetVisible(shown.IsEmpty());
  mConsole->SetVisible(!shown.IsEmpty());
}

// ---- rendering

TString TPhraseScriptPreviewView::RenderedToClipboardText() const {
  return PreviewFilled(u"Copied rendered script to clipboard.\n\nNote events can now be pasted via '%s' in phrase "
                       u"patterns or the main pattern editor...",
                       TKeyboardKey(kPreviewKeyV, TKeyboardKey::kControlModifier).GetDisplayName(true));
}

void TPhraseScriptPreviewView::ApplyRenderResults(TPhraseScriptRenderContent& content, bool toClipboard) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A render reports its error in a message box and leaves the console and markers alone.
  if (content.HasError()) {
    ShowErrorMessage(PreviewFilled(u"Failed to compute phrase script: %s",
                                   TString(content.ErrorText(), TString::kEncodingUtf8)),
                     TString(u"Script Error"));
    return;
  }
  if (!mSong || !mPhrase) {
    return;
  }
  // Three targets are possible: a temporary phrase outside the song for the clipboard, a new
  // phrase appended to the instrument, or the previewed phrase itself.
  TPtr<TInstrumentPhrase> target;
  const TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  if (toClipboard) {
    target = new TInstrumentPhrase();
  } else if (prefs && prefs->mPhraseScriptRenderIntoNewPhrase.Value()) {
    TInstrumentPhraseGenerator* generator = mPhrase->OwningGenerator();
    if (!generator) {
      return;
    }
    const int count = generator->Phrases().Count();
    if (count >= TInstrumentPhraseGenerator::kMaxPhrases) {
      ShowStatusMessage(PreviewFilled(u"Sorry, only up to %s phrases are supported per instrument. Please remove "
                                      u"a phrase first.",
                                      PreviewNumber(TInstrumentPhraseGenerator::kMaxPhrases)),
                        1);
      return;
    }
    {
      const TManeuverScope step(mSong.Get());
      // The old count is the index of the new phrase: with 5 phrases, indices 0 to 4 are taken,
      // and 5 is inserted and then selected.
      target = generator->InsertPhrase(count);
    }
    generator->SelectPhrase(count);
  } else {
    target = mPhrase;
  }
  if (!target) {
    return;
  }
  // Uses the tempo and lines per beat the events were computed with, even if the song has changed
  // since. At 44100 Hz, 120 and 4 this is 5512.5.
  const double samplesPerLine = PreviewSampleRate(mTiming) * 60.0 / std::max(content.Tempo(), 1.0f) /
                                std::max(content.LinesPerBeat(), 1);
  int lost = 0;
  {
    // The temporary phrase isn't part of the song, so its scope gets no song.
    const TManeuverScope step(toClipboard ? nullptr : mSong.Get());
    lost = target->RenderScriptToPattern(content.RenderedEvents(), samplesPerLine, content.LinesPerBeat());
  }
  if (lost > 0) {
    ShowWarningMessage(PreviewFilled(u"%s events could not be written.\n\nTry increasing the preview LPB to make "
                                     u"all events fit into the pattern.",
                                     PreviewNumber(lost)),
                       TString(u"LPB Resolution"));
  }
  if (!toClipboard) {
    return;
  }
  TPatternSelection selection;
  selection.SelectTrack(*target, 0);
  TPatternSubColumnMask parts;
  parts[TPatternSubColumnMask::kNote] = true;
  // Read after the events are written; a column that is hidden in the phrase is left out of the
  // copy.
  parts[TPatternSubColumnMask::kInstrument] = target->InstrumentColumnIsVisible();
  parts[TPatternSubColumnMask::kVolume] = target->VolumeColumnIsVisible();
  parts[TPatternSubColumnMask::kPanning] = target->PanningColumnIsVisible();
  parts[TPatternSubColumnMask::kDelay] = target->DelayColumnIsVisible();
  TInstrumentPhraseEditor(*mSong).CurrentClipboard().BlockBuffer().Copy(*target, selection, parts);

  const TString text = RenderedToClipboardText();
  TWindow* window = Window();
  // The first copy shows a notification and sets the slot; later ones get a status message.
  // Without a window the slot stays unset, so the notification is still to come.
  if (window && GetGlobalStorageSlot(kGlobalStorageSlotPhraseScriptClipboardRenderAnnounced) == nullptr) {
    SetGlobalStorageSlot(kGlobalStorageSlotPhraseScriptClipboardRenderAnnounced, kClipboardRenderAnnounced);
    ShowNotification(text, window, {-1, -1}, kNotificationMs, false);
  } else {
    ShowStatusMessage(text, 0);
  }
}
