/*
 * Connects the host's C-style effect record to the virtual methods of an effect object, in both
 * directions. A host call enters through a static entry in the record, finds the object in the
 * record's object field and lands in a virtual method; opcodes go through AudioEffectX::dispatcher
 * first and fall back to AudioEffect::dispatcher. Calls to the host leave through hostCallback,
 * which either calls at once or, for notices made while this thread owns the host call gate,
 * queues them. The queued calls use the record inside the object, so they must not outlive it.
 */
#include "shell/vst2/AudioEffectX.h"

#include "base/threads/HostCallGate.h"

#include <cstring>

namespace {

// What the effect tells the host without needing an answer: made while the calling thread owns
// the host call gate, it is sent once the outermost host call released the gate, since the
// host's handler may wait for the host's other thread, which may be waiting for the gate.
bool IsHostNotice(int32_t opcode, void* ptr) {
  // A call with a pointer is made at once: the memory behind it may be gone by the time a queued
  // call runs, and the host may write an answer there.
  if (ptr) {
    return false;
  }
  // Only opcodes whose result the effect can do without belong here. A request such as
  // audioMasterGetTime needs the host's real answer and so must stay out of the list.
  switch (opcode) {
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
    case audioMasterIOChanged:
    case audioMasterSizeWindow:
      return true;
    default:
      return false;
  }
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback master, int32_t programs, int32_t parameters)
    : audioMaster(master), numPrograms(programs), numParams(parameters) {
  // Clears the fields that are not set below, such as initialDelay, so the host reads zeros there
  // and not leftover memory.
  std::memset(&cEffect, 0, sizeof(cEffect));
  cEffect.magic = kEffectMagic;
  cEffect.dispatcher = &DispatchEntry;
  cEffect.process = &ProcessEntry;
  cEffect.setParameter = &SetParameterEntry;
  cEffect.getParameter = &GetParameterEntry;
  cEffect.numPrograms = programs;
  cEffect.numParams = parameters;
  cEffect.numInputs = 1;
  cEffect.numOutputs = 2;
  // These are starting values; a derived effect changes channels, flags and ID through the setters
  // of the record.
  cEffect.flags = effFlagsCanReplacing;
  cEffect.ioRatio = 1.0f;
  // Stored as an AudioEffect pointer, the type that FromAeffect casts back to. A pointer to a
  // derived class with several bases could have another address and would break that cast.
  cEffect.object = this;
  cEffect.uniqueID = 0x4E6F4E6D;  // 'NoEf': a placeholder the effect replaces
  cEffect.version = 1;
  cEffect.processReplacing = &ProcessReplacingEntry;
  cEffect.processDoubleReplacing = &ProcessDoubleReplacingEntry;
}

// Runs after the destructors of derived classes, so notices queued during those are dropped too,
// before cEffect goes away.
AudioEffect::~AudioEffect() { THostCallGate::DropHostNotices(this); }

VstIntPtr AudioEffect::hostCallback(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  if (!audioMaster) {
    return 0;
  }
  // The look at the gate first: the audio thread never owns it, and makes no function here.
  if (IsHostNotice(opcode, ptr) && THostCallGate::IsOwnedByCallingThread()) {
    // The queued function holds the record's address and a copy of the callback. It passes nullptr
    // for ptr, which loses nothing, since IsHostNotice accepts only calls without a pointer.
    AEffect* effect = &cEffect;
    const audioMasterCallback master = audioMaster;
    THostCallGate::QueueHostNotice(this, [effect, master, opcode, index, value, opt] {
      master(effect, opcode, index, value, nullptr, opt);
    });
    // Taken as done: a resize asked for is the host's to make once the call returned.
    return 1;
  }
  return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
  // The value is set before the host is told, so a host that reads the parameter back inside the
  // callback gets the new one.
  setParameter(index, value);
  hostCallback(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      if (value < numPrograms) {
        setProgram(static_cast<int32_t>(value));
      }
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName:
      if (ptr) {
        setProgramName(static_cast<char*>(ptr));
      }
      return 0;
    case effGetProgramName:
      if (ptr) {
        getProgramName(static_cast<char*>(ptr));
      }
      return 0;
    case effGetParamLabel:
      if (ptr) {
        getParameterLabel(index, static_cast<char*>(ptr));
      }
      return 0;
    case effGetParamDisplay:
      if (ptr) {
        getParameterDisplay(index, static_cast<char*>(ptr));
      }
      return 0;
    case effGetParamName:
      if (ptr) {
        getParameterName(index, static_cast<char*>(ptr));
      }
      return 0;
    // The rate arrives in opt, as the only float argument, while the block size below arrives in
    // value.
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      // A nonzero value switches processing on, zero switches it off.
      if (value) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effGetChunk:
      // ptr is where the effect stores the address of its data, and the result is the size in
      // bytes; a nonzero index asks for the current program alone, zero for the whole bank.
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
      return 0;
  }
}

// The record holds plain function pointers, which cannot point to member functions, hence this
// static entry and those below. Each makes a virtual call, so overrides in derived effects are
// reached.
VstIntPtr AudioEffect::DispatchEntry(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                     float opt) {
  return FromAeffect(effect)->dispatcher(opcode, index, value, ptr, opt);
}

float AudioEffect::GetParameterEntry(AEffect* effect, int32_t index) {
  return FromAeffect(effect)->getParameter(index);
}

void AudioEffect::SetParameterEntry(AEffect* effect, int32_t index, float value) {
  FromAeffect(effect)->setParameter(index, value);
}

void AudioEffect::ProcessEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
  FromAeffect(effect)->process(inputs, outputs, sampleFrames);
}

void AudioEffect::ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames) {
  FromAeffect(effect)->processReplacing(inputs, outputs, sampleFrames);
}

void AudioEffect::ProcessDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs,
                                              int32_t sampleFrames) {
  FromAeffect(effect)->processDoubleReplacing(inputs, outputs, sampleFrames);
}

// Answers the opcodes of the extended interface and leaves the others to the base class. Methods
// that return bool are turned into the 1 or 0 the host expects, and a null ptr gives 0 where the
// method would have to fill or read it.
VstIntPtr AudioEffectX::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
      // The category travels in value and the program index in index, so the two change places in
      // the call.
      return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
      return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
      // This opcode carries two pointers: the input arrangement comes as an integer in value, the
      // output arrangement in ptr. Both must be present.
      return ptr && value && setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                                    static_cast<VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
      return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
      return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      return canDo(static_cast<char*>(ptr));
    case effGetTailSize:
      return getGetTailSize();
    case effIdle:
      return fxIdle();
    case effGetParameterProperties:
      return 0;
    case effKeysRequired:
      return keysRequired();
    case effGetVstVersion:
      return getVstVersion();
    case effGetSpeakerArrangement:
      return ptr && value &&
                     getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                           static_cast<VstSpeakerArrangement**>(ptr))
                 ? 1
                 : 0;
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

void AudioEffectX::resume() {
  // A writable array, because canDo takes a non-const char pointer. Only the answer 1 counts as
  // yes, so the default answer 0 asks for no MIDI.
  char text[] = "receiveVstMidiEvent";
  if (hasFlag(effFlagsIsSynth) || canDo(text) == 1) {
    // Not one of the notices above, so it reaches the host at once even inside a host call. An
    // override of resume must call this one to keep the request.
    hostCallback(audioMasterWantMidi, 0, 1);
  }
}
