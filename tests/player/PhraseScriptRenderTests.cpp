#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/PhraseScriptRenderContent.h"
#include "player/MotivixLibrary.h"
#include "tests/document/ObservationTestSupport.h"
#include "tests/support/AllocationTrap.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRenderSampleRate = 48000;

// The stand-in library's scripting entries, from the same loaded library the loader opened.
struct TStandInScript {
  void (*mReset)();
  void (*mFailCompile)(const char*);
  void (*mSetParameterCount)(int);
  // Three parallel arrays, times, lengths and notes, with their shared element count last. Times
  // and lengths are in samples.
  void (*mSetEvents)(const uint64_t*, const uint64_t*, const uint8_t*, int);
  void (*mSetEventPeriod)(uint64_t);
  int (*mDroppedPatterns)();
  int (*mDroppedErrors)();
  int (*mTriggerNote)();
};

// GoogleTest's ASSERT macros need a function returning void, so the pointer comes back through the
// reference, which also lets the compiler deduce TFunction.
template <class TFunction>
void ResolveStandIn(void* library, const char* name, TFunction& function) {
  function = reinterpret_cast<TFunction>(dlsym(library, name));
  ASSERT_NE(function, nullptr) << name;
}

class PhraseScriptRenderTest : public ObservationTest {
protected:
  void SetUp() override {
    ObservationTest::SetUp();
    ASSERT_TRUE(LoadMotivixLibrary({LUMBO_MOTIVIX_STAND_IN}));
    // RTLD_NOLOAD gives a handle only to a library already in the process, so the scripting calls
    // change the same state the player's functions see. The handle counts as one more reference,
    // which TearDown gives back.
    mLibrary = dlopen(LUMBO_MOTIVIX_STAND_IN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(mLibrary, nullptr);
    ResolveStandIn(mLibrary, "stand_in_motivix_reset", mScript.mReset);
    ResolveStandIn(mLibrary, "stand_in_motivix_fail_compile", mScript.mFailCompile);
    ResolveStandIn(mLibrary, "stand_in_motivix_set_parameter_count", mScript.mSetParameterCount);
    ResolveStandIn(mLibrary, "stand_in_motivix_set_events", mScript.mSetEvents);
    ResolveStandIn(mLibrary, "stand_in_motivix_set_event_period", mScript.mSetEventPeriod);
    ResolveStandIn(mLibrary, "stand_in_motivix_dropped_patterns", mScript.mDroppedPatterns);
    ResolveStandIn(mLibrary, "stand_in_motivix_dropped_errors", mScript.mDroppedErrors);
    ResolveStandIn(mLibrary, "stand_in_motivix_trigger_note", mScript.mTriggerNote);
    mScript.mReset();
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT has cut SetUp short, and the handle may then still be
    // null.
    if (mLibrary) {
      dlclose(mLibrary);
    }
    UnloadMotivixLibrary();
    ObservationTest::TearDown();
  }

  static TPtr<TPhraseScriptRenderContent> Content(const char* script, int maxEvents = 256) {
    return TPtr<TPhraseScriptRenderContent>(new TPhraseScriptRenderContent(script, {{"pa", 0.5f}}, 120.0f, 4, maxEvents));
  }
  // A command with the budget; its completion records the content it was handed.
  TPhraseScriptRenderContent::TRenderCommand* Command(const TPtr<TPhraseScriptRenderContent>& content, float budget) {
    // A budget of 0 makes each run after the compile render a single second, while 1000 leaves
    // room for more in one run. The 100 is the length of the render in seconds.
    return new TPhraseScriptRenderContent::TRenderCommand(
        TMotivixTimeBase{120.0f, 4, kRenderSampleRate}, content, budget, 100.0f,
        [this](const TPtr<TPhraseScriptRenderContent>& done) {
          // Kept only to compare identity; the test's own TPtr holds the content. The lambda
          // captures the fixture, so the render has to complete within the test.
          mCompleted = done.Get();
          ++mCompletions;
        });
  }
  // Posts the command to the audio role and runs that role until the render completed.
  int RunToCompletion(TPhraseScriptRenderContent::TRenderCommand* command) {
    {
      const TScopedThreadRole gui(kThreadRoleGui);
      Communicator().PostCommand(kThreadRoleAudio, command);
    }
    int runs = 0;
    // Needs mCompletions at 0 on entry, or it returns 0 without pumping. The limit of 1000 turns a
    // render that never completes into a failed expectation instead of a hang.
    while (mCompletions == 0 && runs < 1000) {
      PumpRole(kThreadRoleAudio);
      ++runs;
    }
    return runs;
  }

  void* mLibrary = nullptr;
  TStandInScript mScript{};
  TPhraseScriptRenderContent* mCompleted = nullptr;
  int mCompletions = 0;
};

}  // namespace

TEST_F(PhraseScriptRenderTest, CompileFailuresEndTheRenderWithTheirText) {
  struct TFailureCase {
    const char* mScript;
    int mParameters;
    std::string mCompileError;
    std::string mExpected;
  };
  // Longer than the error text can be: the first 1020 characters stay and three dots follow, 1023
  // in all.
  const std::string longError(1500, 'e');
  const TFailureCase cases[] = {
      {"", 0, "", "compile error: no script content present."},
      {"\n", 0, "", "compile error: no script content present."},
      {"x", 17, "",
       "runtime error: Too many input parameters.\nDue to audio run-time limitations, a maximum of '16' input "
       "parameters is supported."},
      {"x", 0, "compile error: [string]:1: syntax", "compile error: [string]:1: syntax"},
      {"x", 0, longError, std::string(1020, 'e') + "..."},
  };
  for (const TFailureCase& failure : cases) {
    SCOPED_TRACE(failure.mExpected.substr(0, 40));
    // Clears the compile failure scripted by the case before and the count of dropped errors,
    // which is expected to be 0 or 1 per case.
    mScript.mReset();
    mScript.mSetParameterCount(failure.mParameters);
    if (!failure.mCompileError.empty()) {
      mScript.mFailCompile(failure.mCompileError.c_str());
    }
    mCompletions = 0;
    const TPtr<TPhraseScriptRenderContent> content = Content(failure.mScript);
    // Compiling belongs to the first run, so a failure there completes the render in that same
    // run.
    EXPECT_EQ(RunToCompletion(Command(content, 1000.0f)), 1);
    EXPECT_EQ(mCompleted, content.Get());
    EXPECT_EQ(std::string(content->ErrorText()), failure.mExpected);
    EXPECT_TRUE(content->RenderedEvents().empty());
    // A library text goes back to the library.
    EXPECT_EQ(mScript.mDroppedErrors(), failure.mCompileError.empty() ? 0 : 1);
  }
}

TEST_F(PhraseScriptRenderTest, TheFirstRunCompilesAndLaterRunsRenderOneSecondEach) {
  // An event every 24000 samples, two a second at 48000. The 200 events of the whole render stay
  // below the maximum of 1000 given next.
  mScript.mSetEventPeriod(kRenderSampleRate / 2);
  const TPtr<TPhraseScriptRenderContent> content = Content("return pattern {}", 1000);
  TPhraseScriptRenderContent::TRenderCommand* command = Command(content, 0.0f);
  // Read before the render starts, so that the comparison at the end shows the event storage never
  // grew.
  const std::size_t capacity = content->RenderedEventCapacity();
  {
    const TScopedThreadRole gui(kThreadRoleGui);
    Communicator().PostCommand(kThreadRoleAudio, command);
  }
  int runs = 0;
  {
    const AllocationTrap::TScopedRealtimeThread realtime;
    const int64_t before = AllocationTrap::ThreadAllocationCount();
    PumpRole(kThreadRoleAudio);
    ++runs;
    EXPECT_EQ(command->RenderTime(), 0u);
    EXPECT_EQ(mScript.mTriggerNote(), 48);
    EXPECT_EQ(content->StepCount(), 2);
    EXPECT_EQ(content->SamplesPerStep(), 11025.0);
    while (mCompletions == 0 && runs < 1000) {
      PumpRole(kThreadRoleAudio);
      ++runs;
      // The command is looked at only while its render is unfinished. After run 3, for example,
      // two seconds are rendered: 2 * 48000 = 96000 samples.
      if (mCompletions == 0) {
        ASSERT_EQ(command->RenderTime(), static_cast<uint64_t>(runs - 1) * kRenderSampleRate);
      }
    }
    EXPECT_EQ(AllocationTrap::ThreadAllocationCount(), before);
  }
  // One hundred seconds, two events a second.
  EXPECT_EQ(runs, 101);
  EXPECT_EQ(content->RenderedEvents().size(), 200u);
  EXPECT_EQ(content->RenderedEventCapacity(), capacity);
  EXPECT_EQ(mScript.mDroppedPatterns(), 1);
  // One more pump after the completion shows that the command does not run again, complete twice
  // or drop its pattern twice.
  PumpRole(kThreadRoleAudio);
  EXPECT_EQ(mCompletions, 1);
  EXPECT_EQ(mScript.mDroppedPatterns(), 1);
}

TEST_F(PhraseScriptRenderTest, TheRenderStopsAtTheEventMaximum) {
  // An event every 6000 samples is eight a second, 800 over the hundred seconds, so the maximum of
  // 20 is what ends this render.
  mScript.mSetEventPeriod(kRenderSampleRate / 8);
  const TPtr<TPhraseScriptRenderContent> content = Content("x", 20);
  RunToCompletion(Command(content, 1000.0f));
  EXPECT_EQ(content->RenderedEvents().size(), 20u);
  EXPECT_EQ(content->RenderedEventCapacity(), 20u);
  EXPECT_EQ(mScript.mDroppedPatterns(), 1);
}

TEST_F(PhraseScriptRenderTest, RenderedEventsBecomeLinesThroughTheStandIn) {
  // 120 BPM at 4 lines per beat: 6000 samples per line.
  const double samplesPerLine = kRenderSampleRate * 60.0 / 120.0 / 4.0;
  const uint64_t times[] = {0, static_cast<uint64_t>(12 * samplesPerLine)};
  const uint64_t lengths[] = {6000, 6000};
  const uint8_t notes[] = {60, 62};
  mScript.mSetEvents(times, lengths, notes, 2);
  const TPtr<TPhraseScriptRenderContent> content = Content("x");
  RunToCompletion(Command(content, 1000.0f));
  ASSERT_EQ(content->RenderedEvents().size(), 2u);
  const TPtr<TInstrumentPhrase> phrase(new TInstrumentPhrase());
  // Starts in script mode so that the last check proves the conversion itself switched the phrase
  // to pattern mode.
  phrase->mPlaybackMode.SetEnumValue(TInstrumentPhrase::kPlaybackModeScript);
  EXPECT_EQ(phrase->RenderScriptToPattern(content->RenderedEvents(), samplesPerLine, 4), 0);
  EXPECT_EQ(phrase->GetLine(0).NoteColumn(0).mNote, 60);
  EXPECT_EQ(phrase->GetLine(12).NoteColumn(0).mNote, 62);
  EXPECT_EQ(phrase->NumberOfLines(), 16);
  EXPECT_EQ(phrase->mPlaybackMode.EnumValue(), TInstrumentPhrase::kPlaybackModePattern);
}
