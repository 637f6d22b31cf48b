// The phrase script processor over the stand-in library, in processors taken from the song's
// pool: a script that never compiled plays nothing; batches reach the player with their times,
// columns (254 passed over but counted) and note-offs; editing the script re-creates the
// instance at the current position; tempo and signature changes re-time it; seeks and silent
// advances; library failures become the runtime error; runs, seeks and time base changes
// allocate nothing; the pool's slots, emergency blocks and refills.

#include "player/phrases/PlayerPhraseScriptProcessor.h"

#include "base/text/String.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseScriptDevice.h"
#include "model/phrase/MotivixTypes.h"
#include "model/song/KorvaneSong.h"
#include "player/engine/PlayerEngine.h"
#include "player/song/PlayerPhraseScriptProcessorPool.h"
#include "player/instrument/PlayerInstrument.h"
#include "player/instrument/PlayerInstrumentPhraseGenerator.h"
#include "player/phrases/PatternLibrary.h"
#include "player/phrases/PlayerInstrumentPhrase.h"
#include "player/phrases/PlayerInstrumentPhraseScriptDevice.h"
#include "player/song/PlayerSong.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/player/MotivixStandInSupport.h"
#include "tests/player/PlayerEngineTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TNoteEvent = TPlayerPhraseScriptProcessor::TNoteEvent;
using TTriggerEvent = TPlayerPhraseScriptProcessor::TTriggerEvent;

// Builds one note as the library would hand it out. The defaults stand for no instrument of its
// own, full volume, centred panning and no delay, so a test names only what it checks.
TMotivixNoteEvent InstanceNote(uint8_t note, int instrument = -1, float volume = 1.0f, float panning = 0.0f,
                       float delay = 0.0f) {
  TMotivixNoteEvent event{};
  event.mNote = note;
  event.mInstrument = instrument;
  event.mVolume = volume;
  event.mPanning = panning;
  event.mDelay = delay;
  return event;
}

// What runs hand the player; the room is reserved, so recording allocates nothing.
struct TScriptRunRecord {
  // 64 entries are also the limit for runs under the allocation trap: one more would make the
  // vector grow, and that would be counted.
  TScriptRunRecord() {
    mPositions.reserve(64);
    mNotes.reserve(64);
  }
  // Static with an untyped receiver, because the processor takes plain function pointers and hands
  // back the pointer it was given. Run() below passes this record as the receiver.
  static void OnPosition(void* receiver, int64_t time, uint64_t stepLength) {
    static_cast<TScriptRunRecord*>(receiver)->mPositions.emplace_back(time, stepLength);
  }
  static void OnNote(void* receiver, const TNoteEvent& event) {
    static_cast<TScriptRunRecord*>(receiver)->mNotes.push_back(event);
  }
  void Run(TPlayerPhraseScriptProcessor& processor, int samples) {
    processor.Run(samples, this, &OnPosition, &OnNote);
  }
  std::vector<std::pair<int64_t, uint64_t>> mPositions;
  std::vector<TNoteEvent> mNotes;
};

// Counts the processor's change notifications (code 3).
class TScriptChangeCounter : public TObserver {
public:
  TScriptChangeCounter() : TObserver(kThreadRoleAudio) {}
  void OnChanged(TObservable* /*sender*/, int code) { mChanges += code == TObservable::kDidChange; }
  int mChanges = 0;
};

class PlayerPhraseScriptProcessorTest : public PlayerEngineTest {
protected:
  void SetUp() override {
    PlayerEngineTest::SetUp();
    // The library has to be in place before a script is committed and before the engine creates
    // instances from it.
    mpLibrary = std::make_unique<TMotivixStandIn>();
    ASSERT_TRUE(mpLibrary->IsLoaded());
    // Fills in the entry points through which tests add batches, provoke failures and read
    // counters.
    mpLibrary->ResolveScript(mStandIn);
    TKorvaneInstrument* instrument = AppendInstrument(Song(), u"Scripted");
    mpPhrase = instrument->PhraseGenerator().InsertPhrase(0);
    mpPhrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
    // No script until a test commits one.
    Document().SetParagraphs({});
    Document().CommitScript();
    PumpUntilIdle();
    mpEngine = &MakeEngine();
    PumpUntilIdle();
  }
  void TearDown() override {
    // Processors go back while the engine still lives, since the pool belongs to the engine's
    // song. The library goes last, after everything that could hold an instance of it.
    for (TPlayerPhraseScriptProcessor* processor : mTaken) {
      Return(processor);
    }
    TPlayerEngine::DestroyInstance();
    PumpUntilIdle();
    mpLibrary.reset();
    PlayerEngineTest::TearDown();
  }

  TInstrumentPhraseScriptDevice& Document() const { return mpPhrase->ScriptDevice(); }
  // Resolved on each call and not stored, so the helpers stay valid when a test replaces the
  // engine and updates mpEngine.
  TPlayerSong& PlayerSong() const { return mpEngine->PlayerSong(); }
  TPlayerPhraseScriptProcessorPool& Pool() const { return PlayerSong().PhraseScriptProcessorPool(); }
  TPlayerInstrumentPhrase& PlayerPhrase() const { return *PlayerSong().Instrument(0)->PhraseGenerator().Phrase(0); }
  TPlayerInstrumentPhraseScriptDevice& Device() const { return PlayerPhrase().ScriptDevice(); }
  std::string RuntimeError() const { return Document().RuntimeError().Value().ToStdString(TString::kEncodingUtf8); }
  std::string CompileError() const { return Document().CompileError().Value().ToStdString(TString::kEncodingUtf8); }

  // The committed script reaches the player's script device on the Audio role.
  void Commit(const char16_t* script) {
    Document().SetParagraphs({TString(script)});
    Document().CommitScript();
    PumpUntilIdle();
  }
  // Only one trigger event is passed. The processor is the pool's; the reference is valid until it
  // is returned.
  TPlayerPhraseScriptProcessor& Take(TTriggerEvent trigger = {}) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    TPlayerPhraseScriptProcessor* processor = Pool().TakeProcessor(&PlayerSong(), &PlayerPhrase(), &trigger, 1);
    mTaken.push_back(processor);
    return *processor;
  }
  void Return(TPlayerPhraseScriptProcessor* processor) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    Pool().ReturnProcessor(processor);
  }
  void ReturnAll() {
    for (TPlayerPhraseScriptProcessor* processor : mTaken) {
      Return(processor);
    }
    // Without this, TearDown would return the same processors a second time.
    mTaken.clear();
  }
  static void Run(TScriptRunRecord& record, TPlayerPhraseScriptProcessor& processor, int samples) {
    const TScopedThreadRole audio(kThreadRoleAudio);
    record.Run(processor, samples);
  }

  std::unique_ptr<TMotivixStandIn> mpLibrary;
  TMotivixStandInScript mStandIn;
  TInstrumentPhrase* mpPhrase = nullptr;
  TPlayerEngine* mpEngine = nullptr;
  std::vector<TPlayerPhraseScriptProcessor*> mTaken;
};

TEST_F(PlayerPhraseScriptProcessorTest, AScriptThatNeverCompiledPlaysNothingAndReportsNothingMore) {
  // Comes from the empty script committed in SetUp.
  EXPECT_EQ(CompileError(), "compile error: no script content present.");
  ASSERT_EQ(Device().Pattern(), nullptr);
  const TMotivixNoteEvent note = InstanceNote(60);
  // A batch is on offer, so silence below shows that there is no instance to run and not that
  // there was nothing to play.
  mStandIn.mAddBatch(10, 100, &note, 1);
  TPlayerPhraseScriptProcessor& processor = Take();
  EXPECT_FALSE(processor.HasInstance());
  TScriptRunRecord record;
  for (int block = 0; block < 4; ++block) {
    Run(record, processor, 256);
  }
  {
    // The position is tracked without an instance too. The four runs reach 1024, the seek sets 64
    // outright, and the silent advance adds 64, which makes the 128 checked below.
    const TScopedThreadRole audio(kThreadRoleAudio);
    processor.Seek(64);
    processor.AdvanceSilently(64);
    processor.SetTimeBase(48000, 90.0f, 3);
  }
  PumpUntilIdle();
  EXPECT_TRUE(record.mNotes.empty());
  EXPECT_TRUE(record.mPositions.empty());
  EXPECT_EQ(processor.Position(), 128);
  EXPECT_EQ(mStandIn.mInstancesMade(), 0);
  EXPECT_EQ(mStandIn.mInstanceRuns(), 0);
  EXPECT_EQ(RuntimeError(), "");
  EXPECT_FALSE(Device().HasRuntimeError());
}

TEST_F(PlayerPhraseScriptProcessorTest, APhraseMirrorCompilesTheCommittedScriptWhenItIsBuilt) {
  Commit(u"play()");
  // Destroys and remakes the engine, so the new mirror finds the committed script in the document
  // and cannot depend on a notification of the commit.
  TPlayerEngine::DestroyInstance();
  PumpUntilIdle();
  mpEngine = &MakeEngine();
  PumpUntilIdle();
  EXPECT_TRUE(Device().HasCurrentPattern());
  EXPECT_EQ(CompileError(), "");
  TPlayerPhraseScriptProcessor& processor = Take();
  EXPECT_TRUE(processor.HasInstance());
}

TEST_F(PlayerPhraseScriptProcessorTest, BatchesReachThePlayerWithTimesColumnsAndNoteOffs) {
  Commit(u"play()");
  ASSERT_NE(Device().Pattern(), nullptr);
  // One batch of four columns: a note, a column to pass over, a note-off, and a note whose fields
  // all differ from the defaults.
  const TMotivixNoteEvent first[] = {InstanceNote(60), InstanceNote(TPlayerPhraseScriptProcessor::kNoNote),
                                     InstanceNote(TPlayerPhraseScriptProcessor::kNoteOff), InstanceNote(64, 2, 0.5f, -0.5f, 0.25f)};
  mStandIn.mAddBatch(100, 1000, first, 4);
  const TMotivixNoteEvent second = InstanceNote(67);
  mStandIn.mAddBatch(700, 500, &second, 1);
  // The trigger reaches the library clamped.
  TPlayerPhraseScriptProcessor& processor = Take({50, 2.0f, -3.0f});
  ASSERT_TRUE(processor.HasInstance());
  // Volume 2.0 arrives as 1.0 and panning -3.0 as -1.0, while the note passes unchanged.
  EXPECT_EQ(mStandIn.mInstanceTriggerNote(), 50);
  EXPECT_EQ(mStandIn.mInstanceTriggerVolume(), 1.0f);
  EXPECT_EQ(mStandIn.mInstanceTriggerPanning(), -1.0f);

  TScriptRunRecord record;
  // Covers the samples 0 to 511, so the batch at 100 is due and the one at 700 is not.
  Run(record, processor, 512);
  // The position is reported once for the batch, not once for each of its notes.
  ASSERT_EQ(record.mPositions.size(), 1u);
  EXPECT_EQ(record.mPositions[0], std::make_pair(int64_t{100}, uint64_t{1000}));
  // Column 1 (254) is passed over but keeps its place.
  ASSERT_EQ(record.mNotes.size(), 3u);
  // Columns come out as 0, 2 and 3. Closing the gap would move later notes into the wrong column.
  EXPECT_EQ(record.mNotes[0].mColumn, 0);
  EXPECT_EQ(record.mNotes[0].mNote, 60);
  EXPECT_EQ(record.mNotes[0].mInstrument, -1);
  EXPECT_EQ(record.mNotes[1].mColumn, 2);
  EXPECT_EQ(record.mNotes[1].mNote, TPlayerPhraseScriptProcessor::kNoteOff);
  const TNoteEvent& last = record.mNotes[2];
  EXPECT_EQ(last.mColumn, 3);
  EXPECT_EQ(last.mNote, 64);
  EXPECT_EQ(last.mInstrument, 2);
  EXPECT_EQ(last.mVolume, 0.5f);
  EXPECT_EQ(last.mPanning, -0.5f);
  EXPECT_EQ(last.mDelay, 0.25f);
  EXPECT_EQ(last.mTime, 100);
  EXPECT_EQ(last.mStepLength, 1000u);

  // Times count from the start of each run.
  Run(record, processor, 512);
  ASSERT_EQ(record.mNotes.size(), 4u);
  EXPECT_EQ(record.mNotes[3].mNote, 67);
  // The second run starts at sample 512, so the batch at 700 is reported at 188.
  EXPECT_EQ(record.mNotes[3].mTime, 700 - 512);
  EXPECT_EQ(record.mNotes[3].mStepLength, 500u);
  EXPECT_EQ(processor.Position(), 1024);
  // The processor and the library's instance count the samples separately and must agree.
  EXPECT_EQ(mStandIn.mInstancePosition(), 1024);
}

TEST_F(PlayerPhraseScriptProcessorTest, EditingAPlayingScriptRecreatesItsInstanceAtTheCurrentPosition) {
  Commit(u"play()");
  const TMotivixNoteEvent note = InstanceNote(72);
  // Due only after the edit below, so it has to come from the new instance.
  mStandIn.mAddBatch(1500, 100, &note, 1);
  TPlayerPhraseScriptProcessor& processor = Take({55, 1.0f, 0.0f});
  const TPtr<TScriptChangeCounter> counter(new TScriptChangeCounter());
  processor.ChangedObservable().AddNotifier(counter.Get(), &TScriptChangeCounter::OnChanged);
  TScriptRunRecord record;
  // Stops at 1000, before the batch, which leaves the record empty.
  Run(record, processor, 1000);
  ASSERT_EQ(mStandIn.mInstancesMade(), 1);

  Commit(u"play(other)");
  EXPECT_EQ(counter->mChanges, 1);
  EXPECT_EQ(mStandIn.mInstancesMade(), 2);
  // Two were made but one is alive: the old instance was given back when it was replaced.
  EXPECT_EQ(mStandIn.mInstancesLive(), 1);
  // The new instance has been moved on to where the old one stood, and it gets the original
  // trigger again.
  EXPECT_EQ(mStandIn.mInstancePosition(), 1000);
  EXPECT_EQ(mStandIn.mInstanceTriggerNote(), 55);
  Run(record, processor, 1000);
  ASSERT_EQ(record.mNotes.size(), 1u);
  // The run starts at 1000, so the batch at 1500 is 500 samples in. An instance started at zero
  // would not have reached it.
  EXPECT_EQ(record.mNotes[0].mTime, 500);

  // A script that no longer compiles: the instance is made of the last good pattern.
  mStandIn.mFailCompile("compile error: nope");
  Commit(u"broken(");
  EXPECT_EQ(CompileError(), "compile error: nope");
  // A failed compilation counts as a change too, and the running processor re-creates its instance
  // for it, now at 2000.
  EXPECT_EQ(counter->mChanges, 2);
  EXPECT_TRUE(processor.HasInstance());
  EXPECT_EQ(mStandIn.mInstancesMade(), 3);
  EXPECT_EQ(mStandIn.mInstancePosition(), 2000);
  // The notifier is removed while the counter and the processor both still exist.
  processor.ChangedObservable().RemoveNotifier(counter.Get(), &TScriptChangeCounter::OnChanged);
}

TEST_F(PlayerPhraseScriptProcessorTest, TempoAndSignatureChangesRetimeWithoutRecreating) {
  Commit(u"play()");
  TPlayerPhraseScriptProcessor& processor = Take();
  const TMotivixTimeBase first = mStandIn.mInstanceTimeBase();
  // A new instance starts with the engine's tempo and sample rate, not with values of its own.
  EXPECT_EQ(first.mBeatsPerMinute, mpEngine->CurrentTempo());
  EXPECT_EQ(first.mSampleRate, mpEngine->PlayerSampleRate());
  EXPECT_EQ(first.mBarLength, 4);

  SetSongTiming(140.0f, 4);
  PumpUntilIdle();
  // Makes sure that the engine has taken the tempo on before the processor is checked against it.
  ASSERT_EQ(mpEngine->CurrentTempo(), 140.0f);
  EXPECT_EQ(mStandIn.mInstanceTimeBase().mBeatsPerMinute, 140.0f);
  EXPECT_EQ(processor.BeatsPerMinute(), 140.0f);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSignature(6, 8);
  }
  EXPECT_EQ(mStandIn.mInstanceTimeBase().mBarLength, 6);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    mpEngine->SetSignature(3, 2);
  }
  EXPECT_EQ(mStandIn.mInstanceTimeBase().mBarLength, 6);
  EXPECT_EQ(processor.BeatsPerBar(), 6);
  // The tempo and both signatures reached the instance that was already there. Re-creating it
  // would have raised this count.
  EXPECT_EQ(mStandIn.mInstancesMade(), 1);
  EXPECT_TRUE(processor.HasInstance());
}

TEST_F(PlayerPhraseScriptProcessorTest, SeeksStartAgainAndSilentAdvancesEmitNothing) {
  Commit(u"play()");
  const TMotivixNoteEvent note = InstanceNote(60);
  // One batch falls inside the silent stretch from 5000 to 5100, the other behind it.
  mStandIn.mAddBatch(5050, 10, &note, 1);
  mStandIn.mAddBatch(5300, 10, &note, 1);
  TPlayerPhraseScriptProcessor& processor = Take();
  TScriptRunRecord record;
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    processor.Seek(5000);
    // Seeking does not move the running instance. It makes a second one and advances that to the
    // target.
    EXPECT_EQ(mStandIn.mInstancesMade(), 2);
    EXPECT_EQ(mStandIn.mInstancePosition(), 5000);
    processor.AdvanceSilently(100);
  }
  EXPECT_EQ(processor.Position(), 5100);
  EXPECT_EQ(mStandIn.mInstancePosition(), 5100);
  Run(record, processor, 256);
  // The batch at 5050 went by during the silent advance and must not be delivered late.
  ASSERT_EQ(record.mNotes.size(), 1u);
  // 5300 minus the run's start at 5100.
  EXPECT_EQ(record.mNotes[0].mTime, 200);
}

TEST_F(PlayerPhraseScriptProcessorTest, LibraryFailuresBecomeTheRuntimeError) {
  Commit(u"play()");
  struct TCase {
    TMotivixStandInEntry mEntry;
    const char* mText;
    // Whether the processor still holds an instance after the failing step.
    bool mKeepsInstance;
  };
  // The first three entries fail while a seek is making its new instance, so the processor ends up
  // with none. A failed run or time base change leaves the existing instance in place.
  const TCase cases[] = {{kStandInNewInstance, "instance: no room", false},
                         {kStandInTrigger, "trigger: refused", false},
                         {kStandInAdvance, "advance: lost", false},
                         {kStandInRun, "run: broke", true},
                         {kStandInTimeBase, "time base: odd", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mText);
    TPlayerPhraseScriptProcessor& processor = Take();
    ASSERT_TRUE(processor.HasInstance());
    // The counter carries on over all cases, so each compares against its own start.
    const int dropped = mStandIn.mDroppedErrors();
    mStandIn.mFailInstanceEntry(c.mEntry, c.mText);
    {
      const TScopedThreadRole audio(kThreadRoleAudio);
      TScriptRunRecord record;
      switch (c.mEntry) {
        case kStandInRun:
          record.Run(processor, 128);
          break;
        case kStandInTimeBase:
          processor.SetTimeBase(48000, 100.0f, 4);
          break;
        default:
          // A seek creates, triggers and advances an instance in one go, so it reaches whichever
          // of the three entries is set to fail.
          processor.Seek(256);
          break;
      }
    }
    // Lifts the failure before the next case takes a processor, which would otherwise start
    // without an instance.
    mStandIn.mFailInstanceEntry(c.mEntry, nullptr);
    PumpUntilIdle();
    EXPECT_EQ(RuntimeError(), c.mText);
    EXPECT_TRUE(Device().HasRuntimeError());
    // Each error text handed out by the library has to be given back once, or it would leak.
    EXPECT_EQ(mStandIn.mDroppedErrors(), dropped + 1);
    EXPECT_EQ(processor.HasInstance(), c.mKeepsInstance);
    ReturnAll();
    // Holds for the cases that kept their instance as well: returning the processor gives it back.
    EXPECT_EQ(mStandIn.mInstancesLive(), 0);
  }
}

// A run that fails on every block reports its text once; the library's texts are still given
// back each time, and another text or a clean recompilation reaches the document again.
TEST_F(PlayerPhraseScriptProcessorTest, ARunFailingOnEveryBlockReportsItsTextOnce) {
  Commit(u"play()");
  TPlayerPhraseScriptProcessor& processor = Take();
  TScriptRunRecord record;
  mStandIn.mFailInstanceEntry(kStandInRun, "run: broke");
  Run(record, processor, 128);
  PumpUntilIdle();
  EXPECT_EQ(RuntimeError(), "run: broke");
  // Read after the first failure, so only the 16 runs below count.
  const int dropped = mStandIn.mDroppedErrors();
  EXPECT_EQ(AudioRoleAllocations([&] {
    for (int block = 0; block < 16; ++block) {
      record.Run(processor, 128);
    }
  }), 0);
  // All 16 texts were given back, although none of them was reported anew.
  EXPECT_EQ(mStandIn.mDroppedErrors(), dropped + 16);
  EXPECT_EQ(RuntimeError(), "run: broke");
  // A new text travels to the document without allocating on the audio thread.
  mStandIn.mFailInstanceEntry(kStandInRun, "run: broke again");
  EXPECT_EQ(AudioRoleAllocations([&] { record.Run(processor, 128); }), 0);
  PumpUntilIdle();
  EXPECT_EQ(RuntimeError(), "run: broke again");
  mStandIn.mFailInstanceEntry(kStandInRun, nullptr);
  // A clean recompilation clears the text; the same failure afterwards is new again.
  Commit(u"play() ");
  // The text committed above differs from the first one by a trailing space only.
  EXPECT_EQ(RuntimeError(), "");
  mStandIn.mFailInstanceEntry(kStandInRun, "run: broke again");
  Run(record, processor, 128);
  mStandIn.mFailInstanceEntry(kStandInRun, nullptr);
  PumpUntilIdle();
  EXPECT_EQ(RuntimeError(), "run: broke again");
}

TEST_F(PlayerPhraseScriptProcessorTest, RunsSeeksAndTimeBaseChangesAllocateNothing) {
  Commit(u"play()");
  const TMotivixNoteEvent notes[] = {InstanceNote(60), InstanceNote(TPlayerPhraseScriptProcessor::kNoNote),
                                     InstanceNote(TPlayerPhraseScriptProcessor::kNoteOff)};
  // Seventeen batches at 0, 500 and so on up to 8000, each with two events to record, since the
  // column with kNoNote is passed over.
  for (uint64_t time = 0; time < 8192; time += 500) {
    mStandIn.mAddBatch(time, 500, notes, 3);
  }
  TPlayerPhraseScriptProcessor& processor = Take();
  TScriptRunRecord record;
  EXPECT_EQ(AudioRoleAllocations([&] {
    // 16 * 256 = 4096 samples cover the batches at 0 to 4000. Those nine give 18 events, well
    // within the room reserved in the record.
    for (int block = 0; block < 16; ++block) {
      record.Run(processor, 256);
    }
  }), 0);
  EXPECT_EQ(AudioRoleAllocations([&] {
    processor.Seek(1000);
  }), 0);
  EXPECT_EQ(AudioRoleAllocations([&] {
    processor.AdvanceSilently(500);
  }), 0);
  EXPECT_EQ(AudioRoleAllocations([&] {
    // Goes through the pool, which has to pass the time base on to the processor in use.
    Pool().ApplyTimeBase(48000, 133.0f, 3);
  }), 0);
  EXPECT_EQ(AudioRoleAllocations([&] {
    for (int block = 0; block < 8; ++block) {
      record.Run(processor, 256);
    }
  }), 0);
  // Guards against a run that allocates nothing because it does nothing.
  EXPECT_GT(record.mNotes.size(), 10u);
  EXPECT_EQ(mStandIn.mInstanceTimeBase().mSampleRate, 48000);
  EXPECT_EQ(mStandIn.mInstanceTimeBase().mBarLength, 3);
}

TEST_F(PlayerPhraseScriptProcessorTest, ThePoolBuildsProcessorsInItsSlotsAndRefillsFromTheGuiRole) {
  Commit(u"play()");
  ASSERT_EQ(Pool().EntryCount(), 12);
  const TLogRecorder log;
  // Taking from stock, the refill's request included, allocates nothing.
  TPlayerPhraseScriptProcessor* taken = nullptr;
  const TTriggerEvent trigger;
  // Calls the pool directly and not through Take(), whose push into mTaken could allocate and
  // would be counted here.
  const int64_t takeAllocations = AudioRoleAllocations(
      [&] { taken = Pool().TakeProcessor(&PlayerSong(), &PlayerPhrase(), &trigger, 1); });
  EXPECT_EQ(takeAllocations, 0);
  ASSERT_NE(taken, nullptr);
  EXPECT_TRUE(taken->HasInstance());
  // Entered by hand, so that ReturnAll() gives this one back with the others.
  mTaken.push_back(taken);
  TPlayerPhraseScriptProcessor& first = *taken;
  // Eleven free slots: a refill is asked at once, and only one at a time.
  EXPECT_EQ(Pool().BlocksInUse(), 1);
  EXPECT_EQ(Pool().PendingRefills(), 1);
  {
    const TScopedThreadRole audio(kThreadRoleAudio);
    EXPECT_EQ(Pool().ProcessorInUse(0), &first);
    EXPECT_EQ(Pool().ProcessorInUse(1), nullptr);
  }
  // Thirteen more bring the number in use to 14. The stock of 12 covers the first eleven of them,
  // and the last two each need an emergency block, hence two log lines and 14 entries.
  for (int slot = 1; slot < 14; ++slot) {
    Take();
  }
  EXPECT_EQ(CountLogged(log, u"Player", u"Running out of preallocated columns. Doing a forced emergency alloc..."), 2);
  EXPECT_EQ(Pool().EntryCount(), 14);
  // The first refill is still waiting, because no role has been pumped, and the later takes did
  // not add another.
  EXPECT_EQ(Pool().PendingRefills(), 1);
  EXPECT_EQ(mStandIn.mInstancesLive(), 14);
  // The refill's GUI half makes the blocks; its Audio half appends them without allocating.
  PumpRole(kThreadRoleGui);
  // Runs apart from the GUI half, so that the trap counts only the appending.
  const int64_t appendAllocations = AudioRoleAllocations([&] { PumpRole(kThreadRoleAudio); });
  EXPECT_EQ(appendAllocations, 0);
  PumpUntilIdle();
  // The 14 entries plus the refill's 12. Emergency blocks stay in the pool.
  EXPECT_EQ(Pool().EntryCount(), 26);
  EXPECT_EQ(Pool().PendingRefills(), 0);
  // Returning destroys in place: the instance goes back and the slot is free again.
  const int64_t returnAllocations = AudioRoleAllocations([&] { ReturnAll(); });
  EXPECT_EQ(returnAllocations, 0);
  EXPECT_EQ(Pool().BlocksInUse(), 0);
  EXPECT_EQ(mStandIn.mInstancesLive(), 0);
  TPlayerPhraseScriptProcessor& again = Take();
  // The same address as the first processor: the search for a free slot begins at the front, and
  // the block there is used again.
  EXPECT_EQ(&again, &first);
}

}  // namespace

// A committed script compiles on the GUI role: the Audio role, where the commit arrives, takes
// the result in, recreates the running instance and reports the texts without allocating.
TEST_F(PlayerPhraseScriptProcessorTest, ARecompilationAllocatesNothingOnTheAudioRole) {
  Commit(u"play()");
  TPlayerPhraseScriptProcessor& processor = Take({55, 1.0f, 0.0f});
  ASSERT_EQ(mStandIn.mInstancesMade(), 1);
  // Pumps the two roles by hand in turn and adds up only what the Audio halves allocate, since the
  // GUI role may allocate while compiling. It stops when nothing is pending or after 16 passes;
  // anything left is then pumped outside the trap.
  auto commitPumpingAudioUnderTheTrap = [&](const char16_t* script) {
    Document().SetParagraphs({TString(script)});
    Document().CommitScript();
    int64_t allocations = 0;
    for (int pass = 0; pass < 16 && AnyCommandPending(); ++pass) {
      PumpRole(kThreadRoleGui);
      allocations += AudioRoleAllocations([&] { PumpRole(kThreadRoleAudio); });
    }
    PumpUntilIdle();
    return allocations;
  };
  EXPECT_EQ(commitPumpingAudioUnderTheTrap(u"play(other)"), 0);
  // The running instance was replaced during those counted passes, so its re-creation is part of
  // the zero.
  EXPECT_EQ(mStandIn.mInstancesMade(), 2);
  EXPECT_EQ(mStandIn.mInstancesLive(), 1);
  EXPECT_EQ(mStandIn.mInstanceTriggerNote(), 55);
  EXPECT_TRUE(Device().HasCurrentPattern());
  EXPECT_EQ(CompileError(), "");
  // A failing compilation: the texts travel the same way, the last good pattern plays on.
  mStandIn.mFailCompile("compile error: nope");
  EXPECT_EQ(commitPumpingAudioUnderTheTrap(u"broken("), 0);
  EXPECT_EQ(CompileError(), "compile error: nope");
  // The device has no pattern for the committed text, yet the processor holds an instance,
  // re-created from the pattern before it.
  EXPECT_FALSE(Device().HasCurrentPattern());
  EXPECT_TRUE(processor.HasInstance());
  EXPECT_EQ(mStandIn.mInstancesMade(), 3);
}
