// The team's VST 2.4 recorder test plug-in: it records the events, speaker arrangements, bus
// switches, idle and editor calls the host makes, answers pin questions as a test sets them,
// can throw from its process function, sends MIDI back, and keeps programs of parameters with
// a chunk of them (see TestVst2Recorder.h).

#include "tests/hosting/plugins/TestVst2Recorder.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// One state object carries everything: the effect given to the host lies inside it, and the
// effect's object pointer leads back to it, so each callback starts by finding its state here. The
// entry function builds the state from environment variables, the host then drives it through the
// dispatcher, the two process functions and the parameter functions, and effClose deletes it.
// Tests read the counters and copies in that same state and set its answer fields between calls.
// Parameters, names and chunks follow the current program, which effSetProgram or a MIDI program
// change moves.
TTestVst2RecorderState* RecorderOf(AEffect* effect) { return static_cast<TTestVst2RecorderState*>(effect->object); }

// Holds the count between 0 and the limit, so that the arrays of the state can carry it. Text that
// is not a number counts as 0; the fallback serves only a variable that is not set.
int RecorderEnvironmentCount(const char* name, int fallback, int limit) {
  const char* text = std::getenv(name);
  const int value = text ? std::atoi(text) : fallback;
  return value < 0 ? 0 : (value > limit ? limit : value);
}

// Writes the whole room: strncpy fills what the text leaves with zeros, and the last byte is set
// to zero for a text that is too long. A null address is passed over.
void RecorderCopy(void* ptr, const char* text, std::size_t room) {
  if (ptr) {
    std::strncpy(static_cast<char*>(ptr), text, room - 1);
    static_cast<char*>(ptr)[room - 1] = 0;
  }
}

// Keeps a copy, since the host's record need not outlive the call. A null arrangement leaves the
// last one in place, and types may be null when only the names are wanted.
void RecorderKeepArrangement(const VstSpeakerArrangement* arrangement, int32_t* fields, char (*names)[64],
                             int32_t* types) {
  if (!arrangement) {
    return;
  }
  // Reached by address from the start of the record, so the count in the record decides how many
  // speakers are read, not the length the member is declared with.
  const auto* speakers = reinterpret_cast<const VstSpeakerProperties*>(
      reinterpret_cast<const char*>(arrangement) + offsetof(VstSpeakerArrangement, speakers));
  // The count is kept as the host gave it, even when it exceeds the kMaxSpeakers names that are
  // copied.
  fields[0] = arrangement->type;
  fields[1] = arrangement->numChannels;
  // Reads every speaker the count names: a record shorter than that trips the address checks.
  for (int32_t i = 0; i < arrangement->numChannels && i < TTestVst2RecorderState::kMaxSpeakers; ++i) {
    std::memcpy(names[i], speakers[i].name, 64);
    if (types) {
      types[i] = speakers[i].type;
    }
  }
}

VstIntPtr RecorderDispatch(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float) {
  TTestVst2RecorderState* state = RecorderOf(effect);
  const int parameters = effect->numParams;
  switch (opcode) {
    case effClose:
      // The effect is part of the state and goes with it; the host may not use its pointer after
      // this call.
      delete state;
      return 1;
    case effGetVendorString:
      RecorderCopy(ptr, "Lumbo Test Software", 64);
      return 1;
    case effGetProductString:
      RecorderCopy(ptr, "Lumbo Recorder", 64);
      return 1;
    case effGetEffectName:
      RecorderCopy(ptr, "LumboTest-recorder", 32);
      return 1;
    case effGetVstVersion:
      return state->mVstVersion;
    case effGetPlugCategory:
      return (effect->flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
    case effCanDo:
      return ptr && std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : 0;
    case effSetProgram:
      // A number outside the range changes nothing, and the answer is 0 either way, so a caller
      // learns the outcome only from effGetProgram.
      if (value >= 0 && value < effect->numPrograms) {
        state->mProgram = static_cast<int32_t>(value);
      }
      return 0;
    case effGetProgram:
      return state->mProgram;
    case effGetProgramName:
      RecorderCopy(ptr, state->mProgramNames[state->mProgram], 25);
      return 0;
    case effSetProgramName:
      if (ptr) {
        RecorderCopy(state->mProgramNames[state->mProgram], static_cast<const char*>(ptr), 25);
      }
      return 0;
    case effGetChunk: {
      // Bank (0): every program's values; program (1): the current program's.
      if (!ptr) {
        return 0;
      }
      const int programs = index == 1 ? 1 : effect->numPrograms;
      // With three parameters and two programs, a bank is 24 bytes with program 1 at offset 12; a
      // program chunk is the 12 bytes of the current program alone.
      const int first = index == 1 ? state->mProgram : 0;
      const std::size_t size = sizeof(float) * static_cast<std::size_t>(parameters * programs);
      for (int p = 0; p < programs; ++p) {
        std::memcpy(state->mChunk + sizeof(float) * static_cast<std::size_t>(p * parameters),
                    state->mParams[first + p], sizeof(float) * static_cast<std::size_t>(parameters));
      }
      *static_cast<void**>(ptr) = state->mChunk;
      // The host gets the address of the recorder's own buffer, not a copy: the next effGetChunk
      // writes over it, and effClose frees it.
      return static_cast<VstIntPtr>(size);
    }
    case effSetChunk: {
      const int programs = index == 1 ? 1 : effect->numPrograms;
      const int first = index == 1 ? state->mProgram : 0;
      // The size has to match exactly before anything is copied: a bank of 24 bytes offered as a
      // program of 12 is answered with 0, and the values stay.
      if (!ptr || value != static_cast<VstIntPtr>(sizeof(float) * static_cast<std::size_t>(parameters * programs))) {
        return 0;
      }
      for (int p = 0; p < programs; ++p) {
        std::memcpy(state->mParams[first + p], static_cast<const char*>(ptr) + sizeof(float) * p * parameters,
                    sizeof(float) * static_cast<std::size_t>(parameters));
      }
      return 1;
    }
    case effProcessEvents: {
      const auto* events = static_cast<const VstEvents*>(ptr);
      if (!events) {
        return 0;
      }
      // Only the first kMaxCalls batch sizes are kept, while the counter goes on, so it can exceed
      // the number of sizes recorded.
      if (state->mProcessEventsCalls < TTestVst2RecorderState::kMaxCalls) {
        state->mBatchSizes[state->mProcessEventsCalls] = events->numEvents;
      }
      ++state->mProcessEventsCalls;
      // The list holds numEvents addresses, more than the two declared.
      VstEvent* const* list = reinterpret_cast<VstEvent* const*>(reinterpret_cast<const char*>(events) +
                                                                 offsetof(VstEvents, events));
      for (int32_t i = 0; i < events->numEvents; ++i) {
        // Other kinds of event have another layout and are neither recorded nor read as MIDI.
        if (list[i]->type != kVstMidiType) {
          continue;
        }
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[i]);
        // A program change switches the program (the host reads it back after processing).
        if ((static_cast<uint8_t>(midi->midiData[0]) & 0xF0) == 0xC0 && midi->midiData[1] < effect->numPrograms) {
          // The mask drops the channel, so 0xC0 to 0xCF all switch. With four programs, a change
          // to 5 leaves the current one selected.
          state->mProgram = midi->midiData[1];
        }
        // When the record is full, later events are dropped, but their program changes have
        // already taken effect above.
        if (state->mEventCount < TTestVst2RecorderState::kMaxEvents) {
          std::memcpy(&state->mEvents[state->mEventCount++], midi, sizeof(VstMidiEvent));
        }
      }
      return 1;
    }
    case effSetSpeakerArrangement:
      ++state->mArrangementCalls;
      // The input arrangement arrives as an address in the value argument, the output arrangement
      // in the pointer. Speaker types are kept for the outputs only.
      RecorderKeepArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value), state->mInputArrangement,
                              state->mInputSpeakers, nullptr);
      RecorderKeepArrangement(static_cast<const VstSpeakerArrangement*>(ptr), state->mOutputArrangement,
                              state->mOutputSpeakers, state->mOutputSpeakerTypes);
      return 1;
    case effGetInputProperties:
    case effGetOutputProperties: {
      // Without mAnswerPins the question is answered 0, as by a plug-in that knows nothing of
      // pins. Inputs and outputs share the same prepared answers.
      if (!state->mAnswerPins || !ptr || index < 0 || index >= TTestVst2RecorderState::kMaxPins) {
        return 0;
      }
      auto* pin = static_cast<VstPinProperties*>(ptr);
      pin->flags = state->mPinFlags[index];
      pin->arrangementType = state->mPinTypes[index];
      RecorderCopy(pin->label, state->mPinLabels[index], sizeof(pin->label));
      return 1;
    }
    case effConnectInput:
      ++state->mConnectInputCalls;
      return 1;
    case effConnectOutput:
      ++state->mConnectOutputCalls;
      return 1;
    case effIdle:
      ++state->mIdleCalls;
      return state->mIdleAnswer;
    case effEditGetRect: {
      // The host receives the rectangle's address and reads it after this call, so it has to be
      // static. The order is top, left, bottom, right: 300 wide and 150 high.
      static ERect rect = {0, 0, 150, 300};
      if (ptr) {
        *static_cast<ERect**>(ptr) = &rect;
      }
      return 1;
    }
    case effEditOpen:
      ++state->mEditOpenCalls;
      // The parent window is kept as a number only, for a test to compare; no window is made in
      // it.
      state->mEditParent = reinterpret_cast<VstIntPtr>(ptr);
      return 1;
    case effEditClose:
      ++state->mEditCloseCalls;
      return 1;
    case effEditIdle:
      ++state->mEditIdleCalls;
      return 1;
    default:
      return 0;
  }
}

void RecorderRender(AEffect* effect, float** outputs, int32_t frames, bool accumulate) {
  TTestVst2RecorderState* state = RecorderOf(effect);
  // Counted before the throw below, so a call that throws is counted too.
  const int call = state->mProcessCalls++;
  // A negative setting never throws. With 2, calls 0 and 1 render and every later one throws its
  // own number, before any output is written.
  if (state->mThrowFromProcessCall >= 0 && call >= state->mThrowFromProcessCall) {
    throw call;
  }
  for (int32_t channel = 0; channel < effect->numOutputs; ++channel) {
    for (int32_t i = 0; i < frames; ++i) {
      // Adds 0.25 to what the buffer holds when accumulating, and otherwise replaces it.
      outputs[channel][i] = (accumulate ? outputs[channel][i] : 0.0f) + 0.25f;
    }
  }
  if (state->mEchoStatus != 0 && state->mHost) {
    // Static, so the addresses given to the host outlive this call; the memset clears what the
    // last echo left.
    static VstMidiEvent echo;
    static VstEvents list;
    std::memset(&echo, 0, sizeof(echo));
    echo.type = kVstMidiType;
    echo.byteSize = sizeof(echo);
    echo.deltaFrames = state->mEchoDelta;
    // The test chooses the status and the delay in frames, while the data bytes stay 60 and 100. A
    // status of 0 means no echo.
    echo.midiData[0] = static_cast<char>(state->mEchoStatus);
    echo.midiData[1] = 60;
    echo.midiData[2] = 100;
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&echo);
    state->mHost(effect, audioMasterProcessEvents, 0, 0, &list, 0.0f);
  }
}

void RecorderProcessReplacing(AEffect* effect, float**, float** outputs, int32_t frames) {
  RecorderRender(effect, outputs, frames, false);
}
void RecorderProcessAccumulating(AEffect* effect, float**, float** outputs, int32_t frames) {
  // The shared render counts this call as well, so mProcessCalls covers both ways of processing.
  ++RecorderOf(effect)->mAccumulatingCalls;
  RecorderRender(effect, outputs, frames, true);
}

void RecorderSetParameter(AEffect* effect, int32_t index, float value) {
  TTestVst2RecorderState* state = RecorderOf(effect);
  // Checked against the arrays' size, not the reported count: a reported parameter beyond the
  // arrays ignores writes and reads as 0. Values go to the current program only.
  if (index >= 0 && index < TTestVst2RecorderState::kMaxParams) {
    state->mParams[state->mProgram][index] = value;
  }
}
float RecorderGetParameter(AEffect* effect, int32_t index) {
  TTestVst2RecorderState* state = RecorderOf(effect);
  return index >= 0 && index < TTestVst2RecorderState::kMaxParams ? state->mParams[state->mProgram][index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  // A host that gives no version gets no plug-in, and nothing has been allocated by then.
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
    return nullptr;
  }
  auto* state = new TTestVst2RecorderState();
  // Clears the effect only; the state's other fields keep what their construction gave them.
  std::memset(&state->mEffect, 0, sizeof(state->mEffect));
  state->mHost = host;
  AEffect& effect = state->mEffect;
  effect.magic = kEffectMagic;
  effect.dispatcher = &RecorderDispatch;
  effect.setParameter = &RecorderSetParameter;
  effect.getParameter = &RecorderGetParameter;
  effect.process = &RecorderProcessAccumulating;
  effect.processReplacing = &RecorderProcessReplacing;
  effect.numParams = RecorderEnvironmentCount("LUMBO_TEST_RECORDER_PARAMS", 4, TTestVst2RecorderState::kMaxParams);
  // Replaces the limited count without a limit of its own, so a test can have the plug-in report
  // -1 or more parameters than the arrays hold.
  if (const char* reported = std::getenv("LUMBO_TEST_RECORDER_REPORTED_PARAMS")) {
    effect.numParams = static_cast<int32_t>(std::strtol(reported, nullptr, 10));
  }
  effect.numPrograms =
      RecorderEnvironmentCount("LUMBO_TEST_RECORDER_PROGRAMS", 4, TTestVst2RecorderState::kMaxPrograms);
  effect.numInputs = 2;
  effect.numOutputs = 2;
  // effFlagsProgramChunks is left out: the chunk calls are answered all the same, and a test that
  // wants them used raises the flag itself.
  effect.flags = effFlagsCanReplacing | effFlagsHasEditor;
  const char* synth = std::getenv("LUMBO_TEST_RECORDER_SYNTH");
  if (synth && synth[0] == '1') {
    effect.flags |= effFlagsIsSynth;
    effect.numInputs = 0;
  }
  const char* id = std::getenv("LUMBO_TEST_RECORDER_ID");
  // Each character fills one byte of the identifier, so any other length falls back to the
  // default, which becomes 0x4C745263.
  if (!id || std::strlen(id) != 4) {
    id = "LtRc";
  }
  effect.uniqueID = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(id[0])) << 24) |
                                         (static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 16) |
                                         (static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 8) |
                                         static_cast<uint32_t>(static_cast<uint8_t>(id[3])));
  effect.version = 7;
  // RecorderOf depends on this pointer, so it has to be set before the host gets the effect.
  effect.object = state;
  for (int p = 0; p < TTestVst2RecorderState::kMaxPrograms; ++p) {
    RecorderCopy(state->mProgramNames[p], "Program", 25);
    // "Program" has seven letters, so index 7 is the first free place: program 4 is "ProgramE",
    // and program 26 would start again at "ProgramA".
    state->mProgramNames[p][7] = static_cast<char>('A' + p % 26);
    state->mProgramNames[p][8] = 0;
    for (int i = 0; i < TTestVst2RecorderState::kMaxParams; ++i) {
      // Fills the arrays to their limits, not just to the reported counts, so every value reads
      // 0.5 until it is set.
      state->mParams[p][i] = 0.5f;
    }
  }
  return &effect;
}
