#pragma once

// TPhraseScriptPreviewView: what the committed script of a script phrase produces. The pattern
// library computes the script on the Audio role for the song's tempo and the preview's lines
// per beat; the view lists the resulting events (TPhraseScriptEventsListView), or the compile
// or run-time error text in a script console instead. It also performs the script editor's two
// render actions: the computed events written into a phrase (the previewed one or a new one)
// or copied to the pattern clipboard. The script editor view places one per shown phrase in its
// right-hand column and reads the error markers:
//
//   TPtr<TPhraseScriptPreviewView> preview = new TPhraseScriptPreviewView(song, phrase, doors);
//   preview->ErrorObservable().AddNotifier(editor, &TEditor::OnScriptErrors);
//   editor->SetErrorMarkers(preview->RuntimeErrorMarkers());     // or CompileErrorMarkers()
//   preview->Render(false);                                       // "Render To Pattern"
//   preview->Render(true);                                        // "Render To Clipboard"
//
// Computing: every change of an input (the committed text, the input values, the tempo, the
// preview's or the song's or the phrase's lines per beat, the event count) marks a computation
// pending; a view timer starts it at least 100 ms after the previous one started, so a burst of
// changes costs one computation, and never while one is in flight or the view is hidden (being
// shown computes at once). The render content is made on the GUI role, where it reserves its
// event list, and goes to the Audio role inside a TPhraseScriptRenderContent::TRenderCommand,
// which compiles and runs the script in slices within a time budget (3 % of an audio block of
// the running device, 1 ms without one) up to the event count or 100 s of pattern time. The
// result comes back through a delivery command made beside it on the GUI role, so the Audio
// role allocates nothing to hand it over. A result for inputs that changed meanwhile is dropped
// and computed again; a result for a view that is no longer shown is dropped. The delivery
// holds the view, so the editor may release it while a computation runs. The engine's sample
// rate and the running device's block come through the timing and audio settings doors of the
// editor's doors it is made with; its events list gets the timing and play positions doors.
//
// Markers: line number (as Lua writes it, 1 for the first line) to message, -1 for an error
// without a line; the first message of a line wins. GUI thread only.

#include "base/core/Ptr.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "document/ObservableList.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "views/prefs/EditorDoors.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class TAudioDeviceSettings;
class TDynamicColumnLayoutView;
class TEngineTiming;
class TInstrumentPhrase;
class TKorvaneSong;
class TMultilineScriptConsoleTextField;
class TObservable;
class TPhraseScriptEventsListView;
class TPhraseScriptRenderContent;
class TScrollerView;
class TTextField;

class TPhraseScriptPreviewView : public TView {
public:
  using TMarkers = std::map<int, TString>;

  static constexpr int kTimerMilliseconds = 100;
  static constexpr int kMinimumComputeIntervalMs = 100;
  static constexpr float kTimeLimitSeconds = 100.0f;
  static constexpr int kNotificationMs = 3000;

  TPhraseScriptPreviewView(TKorvaneSong* song, TInstrumentPhrase* phrase, const TEditorDoors& doors = {});
  ~TPhraseScriptPreviewView() override;

  void OnResized() override;
  void OnVisibilityChanged() override;
  // The deferred computation is started here when it is due.
  void OnTimerTick() override;

  // ---- computing and rendering
  // Requests a computation: now false only marks it pending (the timer starts it). Nothing
  // while the view or an ancestor is hidden.
  void Compute(bool now);
  // Computes once for rendering, visible or not; the result goes into a phrase (the previewed
  // one, or a new one with "Render into a new phrase"), or with toClipboard into the pattern
  // clipboard. A second request while one runs is ignored.
  void Render(bool toClipboard);
  // Takes the script device's compile error text.
  void SetCompileError(const TString& text);

  // ---- what the script editor reads
  TObservableBang& ErrorObservable() { return mErrorEvent; }
  const TMarkers& RuntimeErrorMarkers() const { return mRuntimeErrorMarkers; }
  const TMarkers& CompileErrorMarkers() const { return mCompileErrorMarkers; }
  const TString& RuntimeErrorText() const { return mRuntimeErrorText; }
  const TString& CompileErrorText() const { return mCompileErrorText; }
  // Lines of the text (CR, LF or CR LF) as Lua error locations ("chunk:12: message" gives 12
  // and " message"); the single entry (-1, text) when no line is one.
  static TMarkers ParseErrorMarkers(const TString& text);

  // ---- parts and state (the script editor's layout and the tests)
  TPhraseScriptEventsListView& EventsList() const { return *mEventsList; }
  TScrollerView& Scroller() const { return *mScroller; }
  TMultilineScriptConsoleTextField& Console() const { return *mConsole; }
  TTextField& NameField() const { return *mNameField; }
  const TObservableList<TObservableBaseType<TString>>& ConsoleLines() const { return mConsoleLines; }
  TInstrumentPhrase* Phrase() const { return mPhrase.Get(); }
  bool IsComputePending() const { return mPending; }
  bool IsComputing() const { return mComputing; }
  bool IsRendering() const { return mRendering; }
  int ComputationsStarted() const { return mComputationsStarted; }
  // The lines per beat and time budget a computation uses now.
  int PreviewLinesPerBeat() const;
  float TimeBudgetMilliseconds() const;

  // The GUI role's part of a finished computation (the delivery's).
  void ApplyResults(TPhraseScriptRenderContent& content, const std::string& inputs);
  void ApplyRenderResults(TPhraseScriptRenderContent& content, bool toClipboard);

private:
  class TDelivery;

  void ComputeOnInputChange();
  void ComputeOnLinesPerBeatChange();
  void ShowCompileError();
  // The content for the current inputs, posted in its command; false when nothing could be
  // posted (no phrase, no communicator).
  bool PostComputation(bool forRender, bool toClipboard);
  // What the current inputs are, in one text, to tell an outdated result.
  std::string InputsSignature() const;
  void UpdateConsole();
  void FillEventsList(const TPhraseScriptRenderContent& content);
  void ObserveInputs(bool attach);
  TString RenderedToClipboardText() const;

  TPtr<TKorvaneSong> mSong;
  TPtr<TInstrumentPhrase> mPhrase;
  TDoor<TEngineTiming> mTiming;
  TDoor<TAudioDeviceSettings> mAudioSettings;
  TPtr<TDynamicColumnLayoutView> mColumn;
  TPtr<TTextField> mNameField;
  TPtr<TMultilineScriptConsoleTextField> mConsole;
  TPtr<TScrollerView> mScroller;
  TPtr<TPhraseScriptEventsListView> mEventsList;
  TObservableList<TObservableBaseType<TString>> mConsoleLines;
  TString mRuntimeErrorText;
  TMarkers mRuntimeErrorMarkers;
  TString mCompileErrorText;
  TMarkers mCompileErrorMarkers;
  TObservableBang mErrorEvent;
  bool mPending = false;
  bool mComputing = false;
  bool mRendering = false;
  int mComputationsStarted = 0;
  TStopwatch mComputeStopwatch;
};
