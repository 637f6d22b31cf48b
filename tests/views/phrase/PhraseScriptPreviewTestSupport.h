#pragma once

// What the phrase script preview tests share: the phrase editor's song with a script phrase of
// the selected instrument, the instrument editor's preferences, a fake engine at 48 kHz behind
// the hook (which also answers the phrase's script play positions), the stand-in of the outside
// pattern library, and records of the status messages and message boxes. The view's timer
// starts computations on the fake clock; Drain runs the Audio role until the render is done,
// under the allocation trap, then the GUI role, which applies the result.

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/player/MotivixStandInSupport.h"
#include "tests/support/AllocationTrap.h"
#include "tests/views/EditorDoorsTestSupport.h"
#include "tests/views/phrase/PhraseEditorTestSupport.h"
#include "views/phrase/PhraseScriptEventsListView.h"
#include "views/phrase/PhraseScriptPreviewView.h"
#include "views/prefs/InstrumentEditorPrefs.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The fake engine, with the script positions the test sets.
class TPhraseScriptTestEngine : public TFakePlayerEngine {
public:
  void PhraseScriptPlayPositions(int instrument, int phrase, std::vector<int64_t>& positions) const override {
    positions.clear();
    if (instrument == mPlayingInstrument && phrase == mPlayingPhrase) {
      positions = mScriptPositions;
    }
  }

  int mPlayingInstrument = 0;
  int mPlayingPhrase = 0;
  std::vector<int64_t> mScriptPositions;
};

class PhraseScriptPreviewTest : public PhraseEditorViewTest {
protected:
  static constexpr int kSampleRate = 48000;
  // One beat at 120 BPM.
  static constexpr uint64_t kBeat = 24000;

  void SetUp() override {
    PhraseEditorViewTest::SetUp();
    if (!TInstrumentEditorPrefs::Instance()) {
      TInstrumentEditorPrefs::CreateInstance()->OnCreated();
      mOwnPrefs = true;
    }
    // The preview's preferences as a new instance has them.
    Prefs().mPhraseScriptEditorPreviewLinesPerBeat = 0;
    Prefs().mPhraseScriptEditorPreviewEventCount = 32;
    Prefs().mPhraseScriptRenderIntoNewPhrase = false;
    mEngine = std::make_unique<TPhraseScriptTestEngine>();
    mEngine->mSampleRate = kSampleRate;
    mStandIn = std::make_unique<TMotivixStandIn>();
    ASSERT_TRUE(mStandIn->IsLoaded());
    mStandIn->ResolveScript(mScript);
    Song().GlobalSongData().mBeatsPerMin = 120.0f;
    Song().GlobalSongData().mLinesPerBeat = 4;
    mPhrase = &AddPhrase(16);
    mPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
    Device().SetParagraphs({TString(u"return pattern { }")});
    Device().CommitScript();
    Song().ClearUndoHistory();
    // The timers' clock starts from here: what ran before the test leaves no time behind.
    TickGuiTimers(0);
    SetStatusHandler(&RecordStatus, this);
    SetMessageBoxHandler([this](TString& result, int, const TString& text, const TString& caption,
                                const std::vector<TString>&, const TString&) {
      // A script field placed in a main frame asks for the language server, which this machine
      // may lack: its warning (once per process, so whichever test comes first) is the field's.
      if (Utf8(caption) == "Lua Language Server failed to load") {
        result = TString(u"OK");
        return;
      }
      mBoxes.push_back(Utf8(caption) + ": " + Utf8(text));
      result = TString(u"OK");
    });
  }
  void TearDown() override {
    if (mPreview && mPreview->Parent()) {
      mPreview->Parent()->RemoveChild(mPreview.Get());
    }
    mPreview = nullptr;
    Drain();
    SetMessageBoxHandler({});
    SetStatusHandler(nullptr, nullptr);
    mStandIn.reset();
    mEngine.reset();
    if (mOwnPrefs) {
      TInstrumentEditorPrefs::DestroyInstance();
    }
    PhraseEditorViewTest::TearDown();
  }

  static std::string Utf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
  static void RecordStatus(void* context, const TString& text, int severity) {
    static_cast<PhraseScriptPreviewTest*>(context)->mStatus.push_back({Utf8(text), severity});
  }

  TInstrumentPhraseScriptDevice& Device() const { return mPhrase->ScriptDevice(); }
  TInstrumentEditorPrefs& Prefs() const { return *TInstrumentEditorPrefs::Instance(); }
  // A new committed text: the preview marks a computation due.
  void CommitScript(const char16_t* text) {
    Device().SetParagraphs({TString(text)});
    Device().CommitScript();
  }
  // The preview placed in the frame, 300 by 400.
  // The fixture removes it again.
  void MakePreview() {
    mPreview = new TPhraseScriptPreviewView(mSong.Get(), mPhrase, RegisteredEditorDoors());
    mPreview->SetSize(300, 400);
    Place(mPreview.Get(), 10, 10);
  }
  // One timer period on the fake clock.
  void Tick() { TickGuiTimers(TPhraseScriptPreviewView::kTimerMilliseconds); }
  // The Audio role until it has nothing left (allocating nothing), then the GUI role.
  void Drain() {
    for (int pass = 0; pass < 100000 && (Communicator().Queue(kThreadRoleGui, kThreadRoleAudio).IsPending() ||
                                         Communicator().Queue(kThreadRoleAudio, kThreadRoleAudio).IsPending());
         ++pass) {
      const TScopedThreadRole audio(kThreadRoleAudio);
      const AllocationTrap::TScopedRealtimeThread realtime;
      const int64_t before = AllocationTrap::ThreadAllocationCount();
      Communicator().ProcessCommands();
      EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before) << "pass " << pass;
    }
    PumpUntilIdle();
  }
  // The timer starts the due computation, which then runs to its end.
  void TickAndDrain() {
    Tick();
    Drain();
  }
  std::vector<std::string> ConsoleLines() const {
    std::vector<std::string> lines;
    const auto& list = mPreview->ConsoleLines();
    for (int i = 0; i < list.Count(); ++i) {
      lines.push_back(Utf8(list.At(i)->Value()));
    }
    return lines;
  }

  TInstrumentPhrase* mPhrase = nullptr;
  TPtr<TPhraseScriptPreviewView> mPreview;
  std::unique_ptr<TPhraseScriptTestEngine> mEngine;
  std::unique_ptr<TMotivixStandIn> mStandIn;
  TMotivixStandInScript mScript;
  std::vector<std::pair<std::string, int>> mStatus;
  std::vector<std::string> mBoxes;
  bool mOwnPrefs = false;
};
