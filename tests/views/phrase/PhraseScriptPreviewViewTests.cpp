#include "base/core/WeakPtr.h"
#include "base/globals/GlobalStorage.h"
#include "document/Observer.h"
#include "document/UndoChain.h"
#include "gui/text/MultilineScriptConsoleTextField.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/windows/NotificationWindow.h"
#include "model/pattern/PatternClipboard.h"
#include "model/pattern/PatternPool.h"
#include "model/phrase/InstrumentPhraseEditor.h"
#include "tests/gui/support/PopupWindowTestSupport.h"
#include "tests/views/phrase/PhraseScriptPreviewTestSupport.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/phrase/PhraseScriptEditorView.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Adds to the shared fixture a script with a steady event period, a counter for error events and,
// for the tests that ask for them, native windows in memory.
class PhraseScriptPreviewViewTest : public PhraseScriptPreviewTest {
protected:
  void SetUp() override {
    PhraseScriptPreviewTest::SetUp();
    // One C-4 a beat.
    mScript.mSetEventPeriod(kBeat);
    // The slot remembers beyond a single test that a clipboard render was announced. It is cleared
    // before and after each test, so the first clipboard render of a test counts as the first one.
    SetGlobalStorageSlot(kGlobalStorageSlotPhraseScriptClipboardRenderAnnounced, nullptr);
  }
  void TearDown() override {
    // An open notification has to give up its native window while the window system that made it
    // is still installed.
    if (TNotificationWindow* current = TNotificationWindow::Current(); current && current->HasNativeWindow()) {
      current->DestroyNativeWindow();
    }
    if (mWindowSystem) {
      // Pending GUI work runs before the system is uninstalled. The object itself lives on in
      // mWindowSystem until the fixture goes.
      PumpRole(kThreadRoleGui);
      InstallNativeWindowSystem(nullptr);
    }
    SetGlobalStorageSlot(kGlobalStorageSlotPhraseScriptClipboardRenderAnnounced, nullptr);
    PhraseScriptPreviewTest::TearDown();
  }
  TPhraseScriptEventsListView& List() const { return mPreview->EventsList(); }
  std::string Row(int row) const { return Utf8(List().RowText(row)); }
  // Both views are asked, so this is false when both show or neither does; the same holds for
  // ShowsConsole.
  bool ShowsList() const { return mPreview->Scroller().IsVisible() && !mPreview->Console().IsVisible(); }
  bool ShowsConsole() const { return !mPreview->Scroller().IsVisible() && mPreview->Console().IsVisible(); }
  // Comparing the saved bytes covers everything the phrase stores, so a change to a field no test
  // names is found too.
  std::vector<uint8_t> PhraseXml(TInstrumentPhrase& phrase) const {
    std::vector<uint8_t> bytes;
    phrase.SaveToXmlMemory(bytes, 0);
    return bytes;
  }
  // The lines with a note in the first column.
  static std::vector<int> NoteLines(TInstrumentPhrase& phrase) {
    std::vector<int> lines;
    for (int line = 0; line < phrase.NumberOfLines(); ++line) {
      // Any content makes a line count, since the test is for an empty line and not for one
      // particular column.
      if (!phrase.IsLineEmpty(line)) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  // Counts the preview's error events.
  class TErrorCounter : public TObserver {
  public:
    TErrorCounter() : TObserver(kThreadRoleGui) {}
    void OnErrors(TObservable*, int code) {
      // Notifications with other codes are ignored, so the count is the number of announced
      // changes.
      if (code == TObservable::kDidChange) {
        ++mCount;
      }
    }
    int mCount = 0;
  };
  // Needs the preview, so it comes after MakePreview. Attaching makes no call, and the count
  // starts at 0.
  void CountErrorEvents() {
    mErrors = new TErrorCounter();
    mPreview->ErrorObservable().AddNotifierWithoutAttachCall(TObservable::Bind(mErrors.Get(), &TErrorCounter::OnErrors));
  }
  // Answers 0 as long as CountErrorEvents has not been called.
  int ErrorEvents() const { return mErrors ? mErrors->mCount : 0; }

  // Native windows in memory, so that notifications open.
  void UseNativeWindows() {
    // The system is installed as a plain pointer while the fixture owns it; TearDown uninstalls it
    // before the member is destroyed.
    mWindowSystem = std::make_unique<TPopupTestWindowSystem>();
    InstallNativeWindowSystem(mWindowSystem.get());
    InstallFakeScreen(std::make_unique<TFakeScreen>(std::vector<TRectT<int>>{{0, 0, 1024, 768}}, 0, 96));
  }

  TPtr<TErrorCounter> mErrors;
  std::unique_ptr<TPopupTestWindowSystem> mWindowSystem;
};

TEST_F(PhraseScriptPreviewViewTest, TheCommittedScriptIsComputedOnTheAudioRoleAndListed) {
  MakePreview();
  // No tick has run yet: placing the preview is enough to start the first computation.
  EXPECT_TRUE(mPreview->IsComputing()) << "made and shown: computed at once";
  Drain();
  EXPECT_FALSE(mPreview->IsComputing());
  ASSERT_EQ(List().Rows().size(), 32u) << "the preference's event count";
  // 120 BPM, 4 lines per beat at 48 kHz: 6000 samples a line, one event every 4 lines.
  EXPECT_DOUBLE_EQ(List().SamplesPerLine(), 6000.0);
  EXPECT_EQ(Row(0), " 000:00 |C-4");
  EXPECT_EQ(Row(1), " 004:00 |C-4");
  EXPECT_EQ(Row(31), " 124:00 |C-4");
  EXPECT_EQ(List().HighlightPeriod(), 2) << "the script's step count";
  EXPECT_TRUE(ShowsList());
  EXPECT_TRUE(mPreview->RuntimeErrorMarkers().empty());
}

TEST_F(PhraseScriptPreviewViewTest, ASyntaxErrorShowsTheConsoleAndMarksTheLineUntilFixed) {
  MakePreview();
  Drain();
  CountErrorEvents();
  mScript.mFailCompile("[string \"phrase\"]:3: unexpected symbol near 'x'\nstack traceback: here");
  CommitScript(u"return pattern { x");
  // The commit by itself only marks the computation; the tick below starts it.
  EXPECT_TRUE(mPreview->IsComputePending());
  TickAndDrain();
  EXPECT_TRUE(ShowsConsole());
  EXPECT_EQ(ConsoleLines(),
            (std::vector<std::string>{"[string \"phrase\"]:3: unexpected symbol near 'x'", "stack traceback: here"}));
  ASSERT_EQ(mPreview->RuntimeErrorMarkers().size(), 1u);
  EXPECT_EQ(Utf8(mPreview->RuntimeErrorMarkers().at(3)), " unexpected symbol near 'x'");
  EXPECT_EQ(ErrorEvents(), 1);

  // The reset takes the failure away, and the event period is set again after it so that the
  // script yields events.
  mScript.mReset();
  mScript.mSetEventPeriod(kBeat);
  // The two computations so far are the one from MakePreview and the one that failed.
  CommitScript(u"return pattern { }");
  // Within 100 ms of the previous computation only a mark.
  EXPECT_EQ(mPreview->ComputationsStarted(), 2);
  TickAndDrain();
  EXPECT_EQ(mPreview->ComputationsStarted(), 3);
  EXPECT_TRUE(ShowsList());
  EXPECT_TRUE(ConsoleLines().empty());
  EXPECT_TRUE(mPreview->RuntimeErrorMarkers().empty());
  EXPECT_EQ(ErrorEvents(), 2) << "the cleared markers are announced";
  EXPECT_EQ(List().Rows().size(), 32u);
}

TEST_F(PhraseScriptPreviewViewTest, TheDevicesCompileErrorIsShownWhileNoRunErrorIs) {
  MakePreview();
  Drain();
  CountErrorEvents();
  // The text is set directly, without a compile. The view follows the value at once, so no tick or
  // drain is needed before the checks.
  Device().CompileError().SetValue(TString(u"main:7: '=' expected"));
  EXPECT_TRUE(ShowsConsole());
  EXPECT_EQ(ConsoleLines(), (std::vector<std::string>{"main:7: '=' expected"}));
  // The key is the number between the colons and the value is the rest of the text, with its
  // leading blank. A missing key would make at() throw.
  EXPECT_EQ(Utf8(mPreview->CompileErrorMarkers().at(7)), " '=' expected");
  EXPECT_EQ(ErrorEvents(), 1);
  Device().CompileError().SetValue(TString(u"main:7: '=' expected"));
  EXPECT_EQ(ErrorEvents(), 1) << "the same text changes nothing";
  // Clearing the text brings back the list, and the removal of the marker is announced as a second
  // event.
  Device().CompileError().SetValue(TString());
  EXPECT_TRUE(ShowsList());
  EXPECT_TRUE(mPreview->CompileErrorMarkers().empty());
  EXPECT_EQ(ErrorEvents(), 2);
}

TEST_F(PhraseScriptPreviewViewTest, ErrorLinesBecomeMarkersKeepingTheFirstOfALine) {
  struct TMarkerCase {
    const char16_t* mText;
    TPhraseScriptPreviewView::TMarkers mExpected;
  };
  // In the last case \r\n, \r and \n each end a line. Two lines name 12 and the first one stays,
  // while "plain" is left out because other lines have a location. Text in which no line has one
  // goes whole under the key -1.
  const TMarkerCase cases[] = {
      {u"chunk:12: message", {{12, TString(u" message")}}},
      {u"no location in this text", {{-1, TString(u"no location in this text")}}},
      {u"a:12: first\r\nb:12: second\rc:4: other\nplain", {{4, TString(u" other")}, {12, TString(u" first")}}},
  };
  for (const TMarkerCase& marker : cases) {
    SCOPED_TRACE(Utf8(TString(marker.mText)));
    EXPECT_EQ(TPhraseScriptPreviewView::ParseErrorMarkers(TString(marker.mText)), marker.mExpected);
  }
}

TEST_F(PhraseScriptPreviewViewTest, TheSongsLinesPerBeatCountOnlyWhileThePreviewFollowsThem) {
  MakePreview();
  Drain();
  // Nothing has changed since the first computation, so this tick starts none; the count of 2
  // below depends on that.
  TickAndDrain();
  Song().GlobalSongData().mLinesPerBeat = 8;
  EXPECT_TRUE(mPreview->IsComputePending()) << "LPB \"-\" follows the song";
  TickAndDrain();
  EXPECT_EQ(mPreview->ComputationsStarted(), 2);
  EXPECT_DOUBLE_EQ(List().SamplesPerLine(), 3000.0);
  EXPECT_EQ(Row(1), " 008:00 |C-4");

  Prefs().mPhraseScriptEditorPreviewLinesPerBeat = 2;
  TickAndDrain();
  EXPECT_EQ(mPreview->ComputationsStarted(), 3);
  EXPECT_EQ(Row(1), " 002:00 |C-4");
  Song().GlobalSongData().mLinesPerBeat = 4;
  mPhrase->mLinesPerBeat = 16;
  EXPECT_FALSE(mPreview->IsComputePending()) << "a fixed LPB ignores the song's and the phrase's";
  // The tempo still matters with a fixed LPB, because it sets how many samples a line takes.
  Song().GlobalSongData().mBeatsPerMin = 60.0f;
  EXPECT_TRUE(mPreview->IsComputePending());
}

TEST_F(PhraseScriptPreviewViewTest, ABurstOfChangesCostsOneComputationAndOutdatedResultsAreDropped) {
  MakePreview();
  // Without a Drain the first computation stays in flight, which the changes below need.
  EXPECT_EQ(mPreview->ComputationsStarted(), 1);
  // While one runs, changes only mark the next.
  Song().GlobalSongData().mBeatsPerMin = 60.0f;
  // The notification comes without any changed value and is sent while the preview is busy, so it
  // joins the tempo change in one pending mark.
  Device().InputValuesObservable().Notify(TObservable::kDidChange);
  TickGuiTimers(500);
  EXPECT_EQ(mPreview->ComputationsStarted(), 1) << "one computation at a time";
  Drain();
  EXPECT_TRUE(List().Rows().empty()) << "the result for 120 BPM is dropped";
  EXPECT_TRUE(mPreview->IsComputePending());
  TickAndDrain();
  EXPECT_EQ(mPreview->ComputationsStarted(), 2);
  // A beat is 48000 samples at 60 BPM, and a quarter of it is 12000.
  EXPECT_DOUBLE_EQ(List().SamplesPerLine(), 12000.0) << "60 BPM";
  EXPECT_EQ(Row(1), " 002:00 |C-4") << "the stand-in's period is 24000 samples, two lines at 60 BPM";

  // Changes inside 100 ms of the last start wait for the timer's next look after them.
  TickGuiTimers(1000);
  // Three changes in a row, two to the tempo and one to the event count, are to end in a single
  // computation.
  Song().GlobalSongData().mBeatsPerMin = 120.0f;
  Prefs().mPhraseScriptEditorPreviewEventCount = 8;
  Song().GlobalSongData().mBeatsPerMin = 121.0f;
  EXPECT_EQ(mPreview->ComputationsStarted(), 2);
  TickAndDrain();
  EXPECT_EQ(mPreview->ComputationsStarted(), 3);
  // The one computation used the event count set in the middle of the burst.
  EXPECT_EQ(List().Rows().size(), 8u);
  TickGuiTimers(1000);
  EXPECT_EQ(mPreview->ComputationsStarted(), 3) << "nothing changed";
}

TEST_F(PhraseScriptPreviewViewTest, AHiddenPreviewComputesWhenShownAndDropsResultsMeanwhile) {
  MakePreview();
  // Hidden while the first computation is still running, so its result arrives at a view that does
  // not show.
  mPreview->SetVisible(false);
  Drain();
  EXPECT_TRUE(List().Rows().empty()) << "a hidden view drops its result";
  // A hidden preview does not even mark the change; showing it computes anew and so takes in the
  // new tempo.
  Song().GlobalSongData().mBeatsPerMin = 100.0f;
  EXPECT_FALSE(mPreview->IsComputePending());
  TickGuiTimers(500);
  EXPECT_EQ(mPreview->ComputationsStarted(), 1);
  mPreview->SetVisible(true);
  EXPECT_EQ(mPreview->ComputationsStarted(), 2);
  Drain();
  EXPECT_EQ(List().Rows().size(), 32u);
}

TEST_F(PhraseScriptPreviewViewTest, RenderWritesAPatternPhraseInOneUndoStepAndTheGridReplacesTheScriptEditor) {
  // The phrase editor stands to the right of the preview and shows the same phrase, so the test
  // can see it switch between script editor and line grid.
  const TPtr<TInstrumentPhraseEditorView> editor =
      PlaceView(new TInstrumentPhraseEditorView(mSong.Get()), {320, 10, 400, 300});
  MakePreview();
  Drain();
  ASSERT_TRUE(editor->ScriptEditor().IsVisible());
  // The preview is fixed at 4 lines a beat while the song has 8, so the rendered phrase shows
  // which of the two a render uses.
  Prefs().mPhraseScriptEditorPreviewLinesPerBeat = 4;
  Song().GlobalSongData().mLinesPerBeat = 8;
  TickAndDrain();
  // The settings above may leave undo steps of their own; from here on the history holds only what
  // the render adds.
  Song().ClearUndoHistory();
  const std::vector<uint8_t> before = PhraseXml(*mPhrase);

  mPreview->Render(false);
  EXPECT_TRUE(mPreview->IsRendering());
  // This second request comes while the first render is still running and has no effect of its
  // own.
  mPreview->Render(false);
  Drain();
  EXPECT_FALSE(mPreview->IsRendering());
  // 32 events, 4 lines apart, fill 128 lines.
  EXPECT_EQ(mPhrase->NumberOfLines(), 128);
  EXPECT_EQ(mPhrase->mLinesPerBeat.Value(), 4);
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
  std::vector<int> expected;
  for (int line = 0; line < 128; line += 4) {
    expected.push_back(line);
  }
  EXPECT_EQ(NoteLines(*mPhrase), expected) << "one render for two requests";
  // 48 is the note that the list shows as C-4.
  EXPECT_EQ(mPhrase->GetLine(4).NoteColumn(0).mNote, 48);
  EXPECT_EQ(Utf8(mSong->UndoChain().UndoName()), "Render Script to Pattern");
  EXPECT_FALSE(editor->ScriptEditor().IsVisible()) << "the line grid shows instead";
  EXPECT_TRUE(mBoxes.empty());

  mSong->Undo();
  EXPECT_FALSE(mSong->CanUndo()) << "one undo step";
  EXPECT_EQ(PhraseXml(*mPhrase), before);
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_TRUE(editor->ScriptEditor().IsVisible());
}

TEST_F(PhraseScriptPreviewViewTest, RenderFailuresChangeNoPhraseAndUnplaceableEventsAreCounted) {
  MakePreview();
  Drain();
  Song().ClearUndoHistory();
  const std::vector<uint8_t> before = PhraseXml(*mPhrase);
  // The failure is set up after the preview's own computation has finished, so it meets the
  // render.
  mScript.mFailCompile("[string \"phrase\"]:2: attempt to call a nil value");
  mPreview->Render(false);
  Drain();
  // The fixture's handler records a box as its caption, a colon and its text.
  EXPECT_EQ(mBoxes, (std::vector<std::string>{"Script Error: Failed to compute phrase script: [string \"phrase\"]:2: "
                                              "attempt to call a nil value"}));
  EXPECT_EQ(PhraseXml(*mPhrase), before);
  EXPECT_FALSE(mSong->CanUndo());

  // Into a new phrase at the limit.
  mScript.mReset();
  mScript.mSetEventPeriod(kBeat);
  Prefs().mPhraseScriptRenderIntoNewPhrase = true;
  while (Generator().Phrases().Count() < TInstrumentPhraseGenerator::kMaxPhrases) {
    Generator().InsertPhrase(Generator().Phrases().Count());
  }
  // The inserted phrases are undoable as well, so the history is cleared before the check that the
  // refused render adds nothing.
  Song().ClearUndoHistory();
  mStatus.clear();
  mPreview->Render(false);
  Drain();
  EXPECT_EQ(Generator().Phrases().Count(), 126);
  EXPECT_FALSE(mSong->CanUndo());
  // The refusal is a status message of severity 1, and the phrase count stays at the limit.
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{
                         {"Sorry, only up to 126 phrases are supported per instrument. Please remove a phrase first.",
                          1}}));

  // Four events a line at one line per beat: three of every four find no place.
  while (Generator().Phrases().Count() > 1) {
    // Deleting from the end keeps the first phrase, which holds the script, and makes room for a
    // new one.
    Generator().DeletePhrase(Generator().Phrases().Count() - 1);
  }
  mBoxes.clear();
  // The period is now 6000 samples, while a line at 1 line per beat is 24000. The 16 events
  // therefore cover 4 lines, one event on each is written and 12 are left over.
  mScript.mSetEventPeriod(kBeat / 4);
  Prefs().mPhraseScriptEditorPreviewLinesPerBeat = 1;
  Prefs().mPhraseScriptEditorPreviewEventCount = 16;
  mPreview->Render(false);
  Drain();
  ASSERT_EQ(Generator().Phrases().Count(), 2) << "rendered into a new phrase";
  TInstrumentPhrase& rendered = *Generator().Phrases().At(1);
  EXPECT_EQ(Generator().GetSelectedPhrase(), &rendered);
  EXPECT_EQ(mBoxes, (std::vector<std::string>{"LPB Resolution: 12 events could not be written.\n\nTry increasing the "
                                              "preview LPB to make all events fit into the pattern."}));
  EXPECT_EQ(NoteLines(rendered), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(mPhrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModeScript) << "the script phrase stays";
}

TEST_F(PhraseScriptPreviewViewTest, ClipboardRendersNotifyOnceForThreeSecondsThenInTheStatusBar) {
  // Has to come before the render, or the notification could not open a native window.
  UseNativeWindows();
  MakePreview();
  Drain();
  Prefs().mPhraseScriptEditorPreviewLinesPerBeat = 4;
  Prefs().mPhraseScriptEditorPreviewEventCount = 8;
  Song().ClearUndoHistory();
  const std::vector<uint8_t> before = PhraseXml(*mPhrase);
  // The shortcut is taken from the key's own display name, so the expected text follows the way
  // keys are named.
  const std::string text =
      "Copied rendered script to clipboard.\n\nNote events can now be pasted via '" +
      Utf8(TKeyboardKey(32, TKeyboardKey::kControlModifier).GetDisplayName(true)) +
      "' in phrase patterns or the main pattern editor...";
  mStatus.clear();
  mPreview->Render(true);
  Drain();
  TNotificationWindow* notification = TNotificationWindow::Current();
  ASSERT_NE(notification, nullptr);
  ASSERT_TRUE(notification->HasNativeWindow());
  EXPECT_EQ(Utf8(notification->Text()), text);
  EXPECT_EQ(notification->Duration(), 3000);
  EXPECT_TRUE(mStatus.empty());
  // Stays -1 if the window does not close within 3500 ms, and the lower bound below then fails.
  int closedAt = -1;
  for (int elapsed = 100; elapsed <= 3500 && closedAt < 0; elapsed += 100) {
    TickGuiTimers(100);
    if (!notification->HasNativeWindow()) {
      closedAt = elapsed;
    }
  }
  EXPECT_GE(closedAt, 3000);
  // The clock moves in steps of 100 ms, so the closing may be seen one step late.
  EXPECT_LE(closedAt, 3100);
  EXPECT_EQ(PhraseXml(*mPhrase), before) << "the clipboard render changes no phrase";
  EXPECT_FALSE(mSong->CanUndo());

  // The stand-in runs one pattern at a time: the computations the ticks started end first.
  Drain();
  // What the clipboard pastes equals a render into a phrase.
  const TPtr<TInstrumentPhrase> pasted(new TInstrumentPhrase());
  TPatternClipboard& clipboard = TInstrumentPhraseEditor(*mSong).CurrentClipboard();
  // 8 events, 4 lines apart, make 32 lines.
  ASSERT_EQ(clipboard.BlockBuffer().NumberOfLines(), 32);
  // Pastes into a phrase that belongs to no song, so the script phrase stays as it is for the
  // render that follows.
  clipboard.BlockBuffer().Paste(*pasted, 0, 0, TPatternSubColumnMask::All(), false);
  mPreview->Render(false);
  // Shows that the request was accepted and the comparison below does not look at the old script
  // phrase.
  EXPECT_TRUE(mPreview->IsRendering());
  Drain();
  EXPECT_TRUE(mBoxes.empty());
  EXPECT_EQ(mPhrase->NumberOfLines(), 32);
  for (int line = 0; line < 32; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(pasted->GetLine(line).NoteColumn(0).mNote, mPhrase->GetLine(line).NoteColumn(0).mNote);
  }
  EXPECT_EQ(NoteLines(*pasted), (std::vector<int>{0, 4, 8, 12, 16, 20, 24, 28}));

  mPreview->Render(true);
  Drain();
  // This is the only status message of the test: neither the first clipboard render nor the render
  // into the phrase left one.
  EXPECT_EQ(mStatus, (std::vector<std::pair<std::string, int>>{{text, 0}})) << "later ones in the status bar";
}

TEST_F(PhraseScriptPreviewViewTest, RemovingThePreviewWhileItComputesDropsTheResult) {
  MakePreview();
  // Watches the preview without keeping it alive.
  const TWeakPtr<TPhraseScriptPreviewView> weak(mPreview.Get());
  mPreview->Parent()->RemoveChild(mPreview.Get());
  // The frame and the fixture have both let go of the preview now, so whatever still holds it is
  // the computation.
  mPreview = nullptr;
  EXPECT_NE(weak.Get(), nullptr) << "the computation holds it";
  Drain();
  EXPECT_EQ(weak.Get(), nullptr) << "released once its result was handled";
}

}  // namespace
