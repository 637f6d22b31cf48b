/*
 * Checks how a thread's kind and role turn into a nice value, a timer slack and a real-time
 * priority, and which failures reach the log. Tests that would change scheduling first create a
 * TScopedSchedulingRecorder, so that the calls land in its record, and set its answers before the
 * call that is to fail. Name shortening and the random sequence are checked directly, without a
 * recorder.
 */
#include "ThreadSchedulingSupport.h"
#include "ThreadSystemFixture.h"

#include "base/system/RuntimeRandom.h"
#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace {

using TLogEntries = TLogRecorder::TEntries;

TEST(ThreadPriorityTest, EachKindHasItsNiceValueTimerSlackAndRealTimeLevel) {
  struct TCase {
    int mKind;
    int mNice;
    unsigned long mTimerSlack;
    EProAudioPriority mLevel;
  };
  // Kinds 6 and -1 still set nice value 0 and slack 0, as the default kind does, but get no
  // real-time level.
  const TCase cases[] = {
      {kThreadPriorityDefault, 0, 0, kProAudioPriorityLow},
      {kThreadPriorityBelowNormal, 5, 0, kProAudioPriorityLow},
      {kThreadPriorityNormal, 0, 0, kProAudioPriorityNormal},
      {kThreadPriorityAboveNormal, -5, 0, kProAudioPriorityNormal},
      {kThreadPriorityHighest, -10, 0, kProAudioPriorityHigh},
      {kThreadPriorityTimeCritical, -15, 1, kProAudioPriorityCritical},
      {6, 0, 0, kProAudioPriorityNone},
      {-1, 0, 0, kProAudioPriorityNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.mKind);
    TScopedSchedulingRecorder recorder;
    SetThreadPriorityForKind(1234, c.mKind);
    const TSchedulingRecord record = recorder.Recorded();
    // A one-element vector also proves that exactly one call was made. The braces matter:
    // std::vector<int>(5) would be five zeros.
    EXPECT_EQ(record.mNiceValues, std::vector<int>{c.mNice});
    EXPECT_EQ(record.mTimerSlacks, std::vector<unsigned long>{c.mTimerSlack});
    EXPECT_EQ(ProAudioPriorityForKind(c.mKind), c.mLevel);
    EXPECT_EQ(ProAudioPriorityFor(kThreadRoleNone, c.mKind), c.mLevel);
  }
}

// A role outranks the kind in both directions: audio lifts the default kind from low to critical,
// and file brings the time-critical kind down from critical to normal.
TEST(ThreadPriorityTest, ARoleDecidesTheRealTimeLevel) {
  for (EThreadRole role : {kThreadRoleMidi, kThreadRoleMidiServer, kThreadRoleAudio}) {
    EXPECT_EQ(ProAudioPriorityFor(role, kThreadPriorityDefault), kProAudioPriorityCritical);
  }
  for (EThreadRole role : {kThreadRoleGui, kThreadRoleGuiIdle, kThreadRoleFile, kThreadRoleFilePreload}) {
    EXPECT_EQ(ProAudioPriorityFor(role, kThreadPriorityTimeCritical), kProAudioPriorityNormal);
  }
  EXPECT_EQ(RealTimePriorityFor(kProAudioPriorityLow), 40);
  EXPECT_EQ(RealTimePriorityFor(kProAudioPriorityNormal), 50);
  EXPECT_EQ(RealTimePriorityFor(kProAudioPriorityHigh), 60);
  EXPECT_EQ(RealTimePriorityFor(kProAudioPriorityCritical), 70);
  EXPECT_EQ(RealTimePriorityFor(kProAudioPriorityNone), 0);
}

// The second EPERM adds no entry while ESRCH is logged both times, so four failing calls leave
// three entries.
TEST(ThreadPriorityTest, APermissionRefusalOfANiceValueIsLoggedOnceOtherFailuresEveryTime) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  recorder.Answer([](TSchedulingRecord& r) { r.mNiceAnswer = EPERM; });
  SetThreadPriorityForKind(1, kThreadPriorityHighest);
  SetThreadPriorityForKind(2, kThreadPriorityHighest);
  recorder.Answer([](TSchedulingRecord& r) { r.mNiceAnswer = ESRCH; });
  SetThreadPriorityForKind(3, kThreadPriorityHighest);
  SetThreadPriorityForKind(4, kThreadPriorityHighest);
  const TLogEntries expected = {{u"System", u"FAILED to set new thread priority, error: 1"},
                                {u"System", u"FAILED to set new thread priority, error: 3"},
                                {u"System", u"FAILED to set new thread priority, error: 3"}};
  EXPECT_EQ(log.Recorded(), expected);
}

// The requested slack goes with the wording: time-critical asks for 1 and is reported as
// disabling, normal asks for 0 and is reported as resetting. The nice calls succeed here and add
// no entries.
TEST(ThreadPriorityTest, ATimerSlackFailureNamesWhatItTried) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  recorder.Answer([](TSchedulingRecord& r) { r.mTimerSlackAnswer = EINVAL; });
  SetThreadPriorityForKind(1, kThreadPriorityTimeCritical);
  SetThreadPriorityForKind(1, kThreadPriorityNormal);
  const TLogEntries expected = {{u"System", u"Disabling power throtting for thread FAILED with error: 22"},
                                {u"System", u"Resetting power throtting for thread FAILED with error: 22"}};
  EXPECT_EQ(log.Recorded(), expected);
}

TEST(ThreadPriorityTest, ARealTimeRegistrationSwitchesToFifoAndBack) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  TProAudioRegistration registration = RegisterProAudioThread(kProAudioPriorityCritical);
  ASSERT_TRUE(registration);
  RevertProAudioThread(registration);
  EXPECT_FALSE(registration);
  // The second pair equals what the recorder's GetScheduling reports as the scheduling before the
  // switch, which is the state a revert has to bring back.
  const std::vector<std::pair<int, int>> expected = {{SCHED_FIFO, 70}, {SCHED_OTHER, 0}};
  EXPECT_EQ(recorder.Recorded().mSchedulings, expected);
  EXPECT_TRUE(log.Recorded().empty());
}

// High asks for 60, which is above the limit of 20 and gets EPERM; the second request, at the
// limit itself, is accepted. The registration is therefore valid although a failure was logged.
TEST(ThreadPriorityTest, ALowerPermittedPriorityIsTakenAndLogged) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  recorder.Answer([](TSchedulingRecord& r) {
    r.mRealTimeAnswer = EPERM;
    r.mRealTimeLimit = 20;
  });
  TProAudioRegistration registration = RegisterProAudioThread(kProAudioPriorityHigh);
  EXPECT_TRUE(registration);
  const std::vector<std::pair<int, int>> expected = {{SCHED_FIFO, 60}, {SCHED_FIFO, 20}};
  EXPECT_EQ(recorder.Recorded().mSchedulings, expected);
  const TLogEntries logged = {{u"System", u"Set multi media thread priority failed with error: 1"}};
  EXPECT_EQ(log.Recorded(), logged);
}

TEST(ThreadPriorityTest, ARefusedRegistrationIsLoggedOnceAndLeavesTheThreadAsItWas) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  recorder.Answer([](TSchedulingRecord& r) {
    r.mRealTimeAnswer = EPERM;
    // With a limit of 0 the requests for 70 and for 40 are both refused, and the second one must
    // stay silent.
    r.mRealTimeLimit = 0;
  });
  EXPECT_FALSE(RegisterProAudioThread(kProAudioPriorityCritical));
  EXPECT_FALSE(RegisterProAudioThread(kProAudioPriorityLow));
  const TLogEntries expected = {
      {u"System", u"Real-time thread priority was refused with error: 1, threads run with normal priority"}};
  EXPECT_EQ(log.Recorded(), expected);
  EXPECT_FALSE(RegisterProAudioThread(kProAudioPriorityNone));
}

TEST(ThreadPriorityTest, AFailedRevertIsLogged) {
  TScopedSchedulingRecorder recorder;
  TLogRecorder log;
  // This answer is given for policies other than SCHED_FIFO, so registering succeeds and just the
  // way back fails.
  recorder.Answer([](TSchedulingRecord& r) { r.mRestoreAnswer = EINVAL; });
  TProAudioRegistration registration = RegisterProAudioThread(kProAudioPriorityNormal);
  RevertProAudioThread(registration);
  const TLogEntries expected = {{u"System", u"Reverting multi media thread priority failed with error: 22"}};
  EXPECT_EQ(log.Recorded(), expected);
}

// The limit counts UTF-8 bytes, not characters. In the last case 14 bytes are kept, because the
// next letter would take bytes 15 and 16. The expected literal is split before the "e" since a hex
// escape would otherwise swallow that letter as another digit.
TEST(ThreadPriorityTest, ThreadNamesAreCutToFifteenBytesOfWholeCharacters) {
  EXPECT_EQ(ThreadDescriptionText(TString("Audio Slave 1")), "Audio Slave 1");
  EXPECT_EQ(ThreadDescriptionText(TString("Script WatchDog Thread")), "Script WatchDog");
  // The 15th byte is the first half of the last "\u00df": the name ends before it.
  EXPECT_EQ(ThreadDescriptionText(TString(u"Gr\u00fc\u00dfe Gr\u00fc\u00fc\u00dfe")),
            "Gr\xc3\xbc\xc3\x9f"
            "e Gr\xc3\xbc\xc3\xbc");
}

TEST(RuntimeRandomTest, TheSequenceIsTheClassicOneFromEverySeed) {
  SeedRuntimeRandom(1);
  // Elements of a braced list are evaluated from left to right, so the vector holds the draws in
  // sequence.
  const std::vector<int> fromOne = {RuntimeRandom(), RuntimeRandom(), RuntimeRandom(), RuntimeRandom(),
                                    RuntimeRandom()};
  EXPECT_EQ(fromOne, (std::vector<int>{41, 18467, 6334, 26500, 19169}));
  SeedRuntimeRandom(12345);
  EXPECT_EQ(RuntimeRandom(), 7584);
  SeedRuntimeRandom(0xFFFFFFFFu);
  for (int i = 0; i < 1000; ++i) {
    const int value = RuntimeRandom();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, kRuntimeRandomMaximum);
  }
}

}  // namespace
