#pragma once

// AudioEffect and AudioEffectX: the effect side of the VST 2.4 interface as the VST2 shell
// needs it, in the shape of the classic effect base classes: the effect record filled with the
// static entries that reach the virtual operations, the dispatcher that maps the host's
// opcodes to them, and wrappers of the host callback. Defaults where a derived effect says
// nothing: VST version 2400, category 2 (synth) with the synth flag else 0, tail size 0,
// every parameter automatable, no bypass, no parameter properties, and on resume the request
// for MIDI (host opcode 6) from a synth or an effect that answers "receiveVstMidiEvent".
//
// Threads: whatever thread the host calls on; nothing here locks. The host callback's
// notifications (automation, edit gestures, display updates, I/O changes, resizes) made inside a
// host call go to the host when the call returned (base/threads/HostCallGate.h).

#include "hosting/vst2/Vst2Interface.h"

class AudioEffect {
public:
  AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
  // Drops the notifications to the host still queued for it (AudioEffectX.cpp).
  virtual ~AudioEffect();
  AudioEffect(const AudioEffect&) = delete;
  AudioEffect& operator=(const AudioEffect&) = delete;

  AEffect* getAeffect() { return &cEffect; }
  // The effect object behind a record that this class filled.
  static AudioEffect* FromAeffect(AEffect* effect) { return static_cast<AudioEffect*>(effect->object); }

  virtual VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt);

  virtual void open() {}
  virtual void close() {}
  virtual void setProgram(int32_t program) { curProgram = program; }
  virtual int32_t getProgram() { return curProgram; }
  virtual void setProgramName(char* name) {}
  virtual void getProgramName(char* name) { name[0] = 0; }
  virtual void getParameterLabel(int32_t index, char* label) { label[0] = 0; }
  virtual void getParameterDisplay(int32_t index, char* text) { text[0] = 0; }
  virtual void getParameterName(int32_t index, char* text) { text[0] = 0; }
  virtual void setSampleRate(float rate) { sampleRate = rate; }
  virtual void setBlockSize(int32_t frames) { blockSize = frames; }
  virtual void suspend() {}
  virtual void resume() {}
  virtual VstIntPtr getChunk(void** data, bool isPreset) { return 0; }
  virtual VstIntPtr setChunk(void* data, int32_t byteSize, bool isPreset) { return 0; }
  virtual void setParameter(int32_t index, float value) {}
  virtual float getParameter(int32_t index) { return 0.0f; }
  virtual void process(float** inputs, float** outputs, int32_t sampleFrames) {}
  virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {}
  virtual void processDoubleReplacing(double** inputs, double** outputs, int32_t sampleFrames) {}

  // Sets the value and tells the host (host opcode 0).
  virtual void setParameterAutomated(int32_t index, float value);

  // ---- the record
  void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
  void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
  void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
  void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
  void setFlag(int32_t flag, bool on) { cEffect.flags = on ? (cEffect.flags | flag) : (cEffect.flags & ~flag); }
  bool hasFlag(int32_t flag) const { return (cEffect.flags & flag) != 0; }
  void isSynth(bool on = true) { setFlag(effFlagsIsSynth, on); }
  void canProcessReplacing(bool on = true) { setFlag(effFlagsCanReplacing, on); }
  void programsAreChunks(bool on = true) { setFlag(effFlagsProgramChunks, on); }

  // ---- the host callback; 0 without one
  VstIntPtr hostCallback(int32_t opcode, int32_t index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                         float opt = 0.0f);
  audioMasterCallback getAudioMaster() const { return audioMaster; }

protected:
  audioMasterCallback audioMaster;
  float sampleRate = 44100.0f;
  int32_t blockSize = 1024;
  int32_t numPrograms;
  int32_t numParams;
  int32_t curProgram = 0;
  AEffect cEffect;

private:
  static VstIntPtr DispatchEntry(AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                                 float opt);
  static float GetParameterEntry(AEffect* effect, int32_t index);
  static void SetParameterEntry(AEffect* effect, int32_t index, float value);
  static void ProcessEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
  static void ProcessReplacingEntry(AEffect* effect, float** inputs, float** outputs, int32_t sampleFrames);
  static void ProcessDoubleReplacingEntry(AEffect* effect, double** inputs, double** outputs, int32_t sampleFrames);
};

class AudioEffectX : public AudioEffect {
public:
  using AudioEffect::AudioEffect;

  VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) override;
  // Asks the host for MIDI (host opcode 6) as a synth, or as an effect that takes MIDI.
  void resume() override;

  virtual int32_t processEvents(VstEvents* events) { return 0; }
  virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text) { return false; }
  virtual bool getInputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual bool getOutputProperties(int32_t index, VstPinProperties* properties) { return false; }
  virtual int32_t getPlugCategory() { return hasFlag(effFlagsIsSynth) ? kPlugCategSynth : 0; }
  virtual bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) { return false; }
  virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) {
    return false;
  }
  virtual bool getEffectName(char* name) { return false; }
  virtual bool getVendorString(char* text) { return false; }
  virtual bool getProductString(char* text) { return false; }
  virtual int32_t getVendorVersion() { return 0; }
  virtual VstIntPtr vendorSpecific(int32_t index, VstIntPtr value, void* ptr, float opt) { return 0; }
  virtual int32_t canDo(char* text) { return 0; }
  virtual int32_t getGetTailSize() { return 0; }
  virtual int32_t fxIdle() { return 0; }
  virtual int32_t getVstVersion() { return 2400; }
  virtual bool canParameterBeAutomated(int32_t index) { return true; }
  virtual bool setBypass(bool on) { return false; }
  virtual int32_t keysRequired() { return 0; }
  virtual bool string2parameter(int32_t index, char* text) { return false; }

  // ---- host callback wrappers
  bool sendVstEventsToHost(VstEvents* events) { return hostCallback(audioMasterProcessEvents, 0, 0, events) == 1; }
  bool updateDisplay() { return hostCallback(audioMasterUpdateDisplay) != 0; }
  bool ioChanged() { return hostCallback(audioMasterIOChanged) != 0; }
  bool beginEdit(int32_t index) { return hostCallback(audioMasterBeginEdit, index) != 0; }
  bool endEdit(int32_t index) { return hostCallback(audioMasterEndEdit, index) != 0; }
  bool sizeWindow(int32_t width, int32_t height) { return hostCallback(audioMasterSizeWindow, width, height) != 0; }
  VstTimeInfo* getTimeInfo(int32_t filter) {
    return reinterpret_cast<VstTimeInfo*>(hostCallback(audioMasterGetTime, 0, filter));
  }
  int32_t getCurrentProcessLevel() { return static_cast<int32_t>(hostCallback(audioMasterGetCurrentProcessLevel)); }
};
