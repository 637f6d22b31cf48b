#include "shell/vst2/AudioEffectX.h"

#include <cstring>

AudioEffect::AudioEffect(audioMasterCallback master, int32_t programs, int32_t parameters)
    : audioMaster(master), numPrograms(programs), numParams(parameters) {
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
  cEffect.flags = effFlagsCanReplacing;
  cEffect.ioRatio = 1.0f;
  cEffect.object = this;
  cEffect.uniqueID = 0x4E6F4E6D;  // 'NoEf': a placeholder the effect replaces
  cEffect.version = 1;
  cEffect.processReplacing = &ProcessReplacingEntry;
  cEffect.processDoubleReplacing = &ProcessDoubleReplacingEntry;
}

VstIntPtr AudioEffect::hostCallback(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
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
    case effSetSampleRate:
      setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      if (value) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effGetChunk:
      return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
      return 0;
  }
}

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

VstIntPtr AudioEffectX::dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      return ptr && string2parameter(index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
      return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index, static_cast<char*>(ptr)) ? 1 : 0;
    case effGetInputProperties:
      return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetSpeakerArrangement:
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
  char text[] = "receiveVstMidiEvent";
  if (hasFlag(effFlagsIsSynth) || canDo(text) == 1) {
    hostCallback(audioMasterWantMidi, 0, 1);
  }
}
