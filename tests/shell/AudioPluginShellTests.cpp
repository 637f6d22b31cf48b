// The shell base: how the shell links its three parts, releases them, and what the parts
// answer before a product overrides them.

#include "shell/instance/AudioPluginShell.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TShellEventLog = std::vector<std::string>;

// A document whose answers the test sets; it logs its destruction.
class TSpyShellDocument : public TAudioPluginShell::TDocument {
public:
  // Keeps a reference to the log, so the log has to outlive the document. The flag decides between
  // instrument and effect, on which the engine's default inputs and MIDI answers depend.
  explicit TSpyShellDocument(TShellEventLog& log, bool instrument = true) : mLog(log), mInstrument(instrument) {
    InitTypeName();
  }
  ~TSpyShellDocument() override { mLog.push_back("document"); }

  // The answers from here on are fixed and minimal, one program and no parameters, because the
  // tests look at the shell's links and not at a real document.
  int PluginVersion() const override { return 1; }
  int32_t PluginUniqueId() const override { return 0x41424344; }
  bool IsInstrument() const override { return mInstrument; }
  int ProgramCount() const override { return 1; }
  int CurrentProgram() const override { return 0; }
  void SetCurrentProgram(int) override {}
  // All observable getters return the same object, so a test that listens to one of them cannot
  // tell which kind of change was meant.
  TObservable& ProgramChangedObservable() override { return mBang; }
  TString ProgramName(int) const override { return TString(); }
  void SetProgramName(int, const TString&) override {}
  TObservable& ProgramNamesObservable() override { return mBang; }
  int ParameterCount() const override { return 0; }
  float ParameterValue(int) const override { return 0.0f; }
  void SetParameterValue(int, float) override {}
  TObservable& ParameterObservable(int) override { return mBang; }
  TObservable& ParametersReplacedObservable() override { return mBang; }
  TObservable& ParameterInfosObservable() override { return mBang; }
  TString ParameterValueText(int, float) const override { return TString(); }
  bool ParameterValueFromText(int, const TString&, float&) const override { return false; }
  TParameterInfo ParameterInfo(int) const override { return {}; }
  // Returns the bytes that the test put into mSavedState. They are empty unless set, which is the
  // case where SaveStateInto() answers false.
  std::vector<uint8_t> SaveState() override { return mSavedState; }
  // Copies the bytes, because a span does not own them and the caller's buffer may be gone when
  // the test compares.
  void LoadState(std::span<const uint8_t> bytes) override { mLoadedState.assign(bytes.begin(), bytes.end()); }

  std::vector<uint8_t> mSavedState;
  std::vector<uint8_t> mLoadedState;

private:
  TShellEventLog& mLog;
  bool mInstrument;
  TObservableBang mBang;
};

// Adds only the log entry on destruction to the engine base. The processing overrides do nothing,
// so the answers that the tests read come from the base class.
class TSpyShellEngine : public TAudioPluginShell::TEngine {
public:
  TSpyShellEngine(TShellEventLog& log, TAudioPluginShell::TDocument* document)
      : TEngine(48000, 256, document), mLog(log) {}
  ~TSpyShellEngine() override { mLog.push_back("engine"); }

  void SetNumInputs(int) override {}
  void SetNumOutputs(int) override {}
  void SetSampleRate(int) override {}
  void SetBlockSize(int) override {}
  void Process(TBufferList, TBufferList, TBufferList, TBufferList, int, const THostTimeInfo*) override {}
  void PostCommand(TCommand*, int) override {}

private:
  TShellEventLog& mLog;
};

class TSpyShellGui : public TAudioPluginShell::TGui {
public:
  TSpyShellGui(TShellEventLog& log, TAudioPluginShell::TDocument* document) : TGui(document), mLog(log) {}
  ~TSpyShellGui() override { mLog.push_back("gui"); }

private:
  TShellEventLog& mLog;
};

// A shell that logs the parameter-change brackets it receives.
class TSpyHostShell : public TAudioPluginShell {
public:
  TSpyHostShell(TShellEventLog& log, TDocument* document, TEngine* engine, TGui* gui)
      : TAudioPluginShell(document, engine, gui), mLog(log) {}
  // Writes into the same log as the destructors of the parts, so one comparison covers both the
  // brackets and an unexpected release.
  void BeginParameterChanges() override { mLog.push_back("begin"); }
  void EndParameterChanges() override { mLog.push_back("end"); }

private:
  TShellEventLog& mLog;
};

// Gives each test a fresh log and lets it run in the GUI thread role.
class AudioPluginShellTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    mGuiRole.emplace(kThreadRoleGui);
  }
  void TearDown() override {
    // Runs queued work while the GUI role and the base fixture are still in place, then undoes the
    // set-up in reverse order. Objects released that late still write to mLog, which as a fixture
    // member is still alive.
    PumpUntilIdle();
    mGuiRole.reset();
    DocumentFrameworkTest::TearDown();
  }

  TShellEventLog mLog;
  // Optional, so that the role starts in SetUp() after the base set-up and ends in TearDown()
  // before the base tear-down, not with the lifetime of the fixture object.
  std::optional<TScopedThreadRole> mGuiRole;
};

TEST_F(AudioPluginShellTest, LinksItsPartsAndReleasesThemGuiFirst) {
  struct TLinkCase {
    bool mWithGui;
    TShellEventLog mReleaseOrder;
  };
  // The expected order has the GUI first and the document last. The engine and the GUI were both
  // constructed with a pointer to the document, so it has to outlive them. Without a GUI the
  // remaining order is unchanged.
  const TLinkCase cases[] = {
      {true, {"gui", "engine", "document"}},
      {false, {"engine", "document"}},
  };
  for (const TLinkCase& linkCase : cases) {
    SCOPED_TRACE(linkCase.mWithGui ? "with gui" : "without gui");
    mLog.clear();
    // Plain pointers on purpose: the shell becomes the only owner of the parts, so its end is also
    // theirs. They must not be used after the inner block.
    TSpyShellDocument* document = new TSpyShellDocument(mLog);
    TSpyShellEngine* engine = new TSpyShellEngine(mLog, document);
    TSpyShellGui* gui = linkCase.mWithGui ? new TSpyShellGui(mLog, document) : nullptr;
    EXPECT_EQ(document->Shell(), nullptr);
    EXPECT_EQ(engine->Shell(), nullptr);
    {
      // The constructor sets the back pointers, which were still null just above. The smart
      // pointer ends with the inner block and gives up the shell there.
      const TPtr<TAudioPluginShell> shell(new TSpyHostShell(mLog, document, engine, gui));
      EXPECT_EQ(document->Shell(), shell.Get());
      EXPECT_EQ(engine->Shell(), shell.Get());
      if (gui) {
        EXPECT_EQ(gui->Shell(), shell.Get());
      }
      EXPECT_EQ(shell->Gui(), gui);
      EXPECT_EQ(shell->GlobalStorageIndex(), CurrentGlobalStorageIndex());
      EXPECT_TRUE(mLog.empty());
    }
    // The release can depend on queued work, so the queue is emptied before the log is read.
    PumpUntilIdle();
    EXPECT_EQ(mLog, linkCase.mReleaseOrder);
  }
}

// The smart pointers here keep the parts alive beyond the shell, the opposite of the test above,
// where the shell was their only owner.
TEST_F(AudioPluginShellTest, PartsKeptByAnotherOwnerForgetTheShell) {
  const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog));
  const TPtr<TSpyShellEngine> engine(new TSpyShellEngine(mLog, document.Get()));
  {
    const TPtr<TAudioPluginShell> shell(new TSpyHostShell(mLog, document.Get(), engine.Get(), nullptr));
  }
  PumpUntilIdle();
  // The parts must drop their back pointers when the shell goes, otherwise the two bracket calls
  // below would reach a destroyed object. The empty log also shows that neither part was destroyed
  // along with the shell.
  EXPECT_EQ(document->Shell(), nullptr);
  EXPECT_EQ(engine->Shell(), nullptr);
  document->BeginParameterChanges();
  document->EndParameterChanges();
  EXPECT_TRUE(mLog.empty());
}

TEST_F(AudioPluginShellTest, DocumentForwardsParameterBracketsOnlyWithAShell) {
  const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog));
  const TPtr<TSpyShellEngine> engine(new TSpyShellEngine(mLog, document.Get()));
  document->BeginParameterChanges();
  document->EndParameterChanges();
  // Brackets sent before a shell exists are dropped, not saved up: after linking, the log holds
  // exactly one "begin" and one "end".
  EXPECT_TRUE(mLog.empty());
  const TPtr<TAudioPluginShell> shell(new TSpyHostShell(mLog, document.Get(), engine.Get(), nullptr));
  document->BeginParameterChanges();
  document->EndParameterChanges();
  EXPECT_EQ(mLog, (TShellEventLog{"begin", "end"}));
}

TEST_F(AudioPluginShellTest, EngineDefaultsFollowTheDocumentKind) {
  struct TKindCase {
    bool mInstrument;
    int mInputPairs;
    bool mReceivesMidi;
  };
  // An instrument makes its sound from MIDI and has no input pair. An effect has one input pair
  // and receives no MIDI. The checks after these two are the same for both kinds.
  for (const TKindCase& kindCase : {TKindCase{true, 0, true}, TKindCase{false, 1, false}}) {
    SCOPED_TRACE(kindCase.mInstrument ? "instrument" : "effect");
    const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog, kindCase.mInstrument));
    const TPtr<TSpyShellEngine> engine(new TSpyShellEngine(mLog, document.Get()));
    EXPECT_EQ(engine->InputPairCount(), kindCase.mInputPairs);
    EXPECT_EQ(engine->ReceivesMidi(), kindCase.mReceivesMidi);
    EXPECT_EQ(engine->OutputPairCount(), 1);
    EXPECT_FALSE(engine->SendsMidi());
    EXPECT_EQ(engine->LatencyInSamples(), 0);
    EXPECT_FALSE(engine->IsSuspended());
    EXPECT_TRUE(engine->mIsActive);
    EXPECT_EQ(engine->mSampleRate, 48000);
    EXPECT_EQ(engine->mBlockSize, 256);
  }
}

TEST_F(AudioPluginShellTest, ChannelNamesCountStereoPairsFromOne) {
  const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog));
  const TPtr<TSpyShellEngine> engine(new TSpyShellEngine(mLog, document.Get()));
  struct TChannelCase {
    int mChannel;
    const char* mName;
  };
  // Two channels share one number, which is channel / 2 + 1 in whole numbers: 0 and 1 give 1, 5
  // gives 2 + 1 = 3, and 23 gives 11 + 1 = 12.
  for (const TChannelCase& channelCase : {TChannelCase{0, "Output 1"}, TChannelCase{1, "Output 1"},
                                          TChannelCase{5, "Output 3"}, TChannelCase{23, "Output 12"}}) {
    EXPECT_EQ(Utf8(engine->OutputChannelName(channelCase.mChannel)), channelCase.mName);
    EXPECT_EQ(Utf8(engine->InputChannelName(channelCase.mChannel)), channelCase.mName);
  }
}

TEST_F(AudioPluginShellTest, StateRoundsThroughTheDocumentsOwnSaveAndLoad) {
  const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog));
  // Starts with a byte in it, so the empty result shows that SaveStateInto() clears old content
  // even when it answers false.
  std::vector<uint8_t> chunk = {9};
  EXPECT_FALSE(document->SaveStateInto(chunk));
  EXPECT_TRUE(chunk.empty());
  document->mSavedState = {1, 2, 3};
  EXPECT_TRUE(document->SaveStateInto(chunk));
  EXPECT_EQ(chunk, (std::vector<uint8_t>{1, 2, 3}));
  std::vector<uint8_t> hostBuffer = {4, 5};
  // The document receives the buffer's bytes through its own LoadState(), which keeps a copy for
  // the comparison.
  document->LoadStateFrom(hostBuffer);
  EXPECT_EQ(document->mLoadedState, hostBuffer);
}

TEST_F(AudioPluginShellTest, GuiAndShellBaseAnswers) {
  const TPtr<TSpyShellDocument> document(new TSpyShellDocument(mLog));
  const TPtr<TSpyShellEngine> engine(new TSpyShellEngine(mLog, document.Get()));
  const TPtr<TSpyShellGui> gui(new TSpyShellGui(mLog, document.Get()));
  EXPECT_EQ(gui->Document(), document.Get());
  EXPECT_FALSE(gui->IsFullEditorShown());
  EXPECT_EQ(gui->FullEditorShownObservable(), nullptr);
  EXPECT_FALSE(gui->IsResizable());
  EXPECT_FALSE(gui->CanResizeTo({100, 100}));
  // Uses the base shell and not the spy, so the answers below are those a product gets when it
  // overrides nothing: no resizing, and deletion in the GUI thread.
  const TPtr<TAudioPluginShell> shell(new TAudioPluginShell(document.Get(), engine.Get(), gui.Get()));
  EXPECT_FALSE(shell->CanResizeEditor());
  EXPECT_FALSE(shell->RequestEditorResize({1, 1}, {2, 2}));
  EXPECT_FALSE(shell->IsHostShell());
  EXPECT_TRUE(shell->DeleteInGuiThread());
}

}  // namespace
