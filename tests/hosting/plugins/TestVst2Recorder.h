#pragma once

// The state of the team's VST 2.4 recorder test plug-in (LumboTest-recorder.so). The effect
// record comes first and its `object` points at the whole state, so a test reaches it through
// the hosted instance's effect: it sets the answers the plug-in gives and reads what the host
// handed it. Made at the entry; configured there from the environment:
//   LUMBO_TEST_RECORDER_PARAMS    parameter count (default 4, at most 32)
//   LUMBO_TEST_RECORDER_PROGRAMS  program count (default 4, at most 32)
//   LUMBO_TEST_RECORDER_ID        unique identifier as four characters (default "LtRc")
//   LUMBO_TEST_RECORDER_SYNTH     "1": an instrument (no inputs)
//   LUMBO_TEST_RECORDER_REPORTED_PARAMS  the parameter count the record reports, unchecked
//                                 (the plug-in keeps at most 32)

#include "hosting/vst2/Vst2Interface.h"

#include <atomic>
#include <cstdint>

struct TTestVst2RecorderState {
  static constexpr int kMaxEvents = 4096;
  static constexpr int kMaxCalls = 16;
  static constexpr int kMaxPins = 16;
  static constexpr int kMaxParams = 32;
  static constexpr int kMaxPrograms = 32;
  static constexpr int kMaxSpeakers = 32;

  AEffect mEffect;
  audioMasterCallback mHost = nullptr;

  // ---- answers, set by the tests
  VstIntPtr mVstVersion = 2400;
  // Process throws from this call on (counted from 0); -1 never.
  int mThrowFromProcessCall = -1;
  // effIdle's answer.
  VstIntPtr mIdleAnswer = 1;
  // Pin properties: answered (1) when set, with these flags, arrangement types and labels.
  bool mAnswerPins = false;
  int32_t mPinFlags[kMaxPins] = {};
  int32_t mPinTypes[kMaxPins] = {};
  char mPinLabels[kMaxPins][64] = {};
  // Each process call sends this note back to the host (status 0 sends none).
  uint8_t mEchoStatus = 0;
  int32_t mEchoDelta = 0;
  float mParams[kMaxPrograms][kMaxParams] = {};
  char mProgramNames[kMaxPrograms][25] = {};
  int32_t mProgram = 0;

  // ---- what the host handed over
  int mProcessEventsCalls = 0;
  int mBatchSizes[kMaxCalls] = {};
  int mEventCount = 0;
  VstMidiEvent mEvents[kMaxEvents] = {};
  int mProcessCalls = 0;
  int mAccumulatingCalls = 0;
  int mArrangementCalls = 0;
  int32_t mInputArrangement[2] = {};   // type, channels
  int32_t mOutputArrangement[2] = {};  // type, channels
  char mInputSpeakers[kMaxSpeakers][64] = {};
  char mOutputSpeakers[kMaxSpeakers][64] = {};
  int32_t mOutputSpeakerTypes[kMaxSpeakers] = {};
  int mConnectInputCalls = 0;
  int mConnectOutputCalls = 0;
  int mIdleCalls = 0;
  int mEditOpenCalls = 0;
  int mEditCloseCalls = 0;
  std::atomic<int> mEditIdleCalls{0};  // counted on the timer thread
  VstIntPtr mEditParent = 0;
  char mChunk[sizeof(float) * kMaxParams * kMaxPrograms + 64] = {};
};
