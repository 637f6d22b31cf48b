#pragma once

// TVstPluginShell: the face one plug-in instance shows a VST 2.4 host. It is the instance's
// host shell (it holds the document, the engine and the editor view) and the VST 2.4 effect:
// the host's opcodes become calls on the parts, and the parts' wishes (MIDI out, automation,
// latency) become host callbacks.
//
// The effect record: 'VstP', the document's unique id ("KLBX"), version 144, the document's
// program and parameter counts, 2 inputs per input pair and 2 outputs per output pair of the
// engine, synth (for an instrument), replacing and program-chunk flags; the has-editor flag
// only with an editor view. Texts go to and come from the host as UTF-8, cut at whole
// characters to one byte less than the buffer and zero-terminated; out-of-range indices and
// null pointers answer 0 and change nothing.
//
// Threads: the dispatcher runs with the instance's storage current and the GUI role taken for
// the call (the entry point, VstEntry.cpp, does both); get and set parameter make the storage
// current themselves. While the effect is open the shells' idle timer (hosting/shell/) serves
// the instance's GUI role between host calls.

#include "hosting/shell/ShellIdleTimers.h"
#include "shell/instance/AudioPluginShell.h"
#include "shell/vst2/AudioEffectX.h"

#include <cstdint>
#include <string>
#include <vector>

class TVstPluginShell : public TAudioPluginShell, public AudioEffectX, public TShellIdleClient {
public:
  static constexpr int32_t kVstVersion = 144;
  // "SerP" and "sCeA", the first character in the lowest byte: the host announces that it
  // serialises parameters as texts.
  static constexpr int32_t kVendorSerializeIndex = 0x50726553;
  static constexpr VstIntPtr kVendorSerializeValue = 0x41654373;

  TVstPluginShell(audioMasterCallback audioMaster, TDocument* document, TEngine* engine, TGui* gui);
  ~TVstPluginShell() override;

  bool IsHostShell() const override { return true; }
  bool CanResizeEditor() const override { return true; }

  VstIntPtr dispatcher(int32_t opcode, int32_t index, VstIntPtr value, void* ptr, float opt) override;

  void open() override;
  void close() override;
  void setProgram(int32_t program) override;
  int32_t getProgram() override;
  void setProgramName(char* name) override;
  void getProgramName(char* name) override;
  void getParameterLabel(int32_t index, char* label) override;
  void getParameterDisplay(int32_t index, char* text) override;
  void getParameterName(int32_t index, char* text) override;
  void suspend() override;
  void resume() override;
  VstIntPtr getChunk(void** data, bool isPreset) override;
  VstIntPtr setChunk(void* data, int32_t byteSize, bool isPreset) override;
  void setParameter(int32_t index, float value) override;
  float getParameter(int32_t index) override;

  bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
  bool getInputProperties(int32_t index, VstPinProperties* properties) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
  bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
  bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return kVstVersion; }
  VstIntPtr vendorSpecific(int32_t index, VstIntPtr value, void* ptr, float opt) override;
  int32_t canDo(char* text) override;
  int32_t fxIdle() override;
  int32_t keysRequired() override;

  // The shells' idle timer (registered while the effect is open): the instance's storage, and
  // every tenth tick the application's idle step once the application runs.
  int32_t IdleStorageIndex() const override { return GlobalStorageIndex(); }
  void OnIdleTick() override;

  bool IsOpen() const { return mIsOpen; }
  bool IsResumed() const { return mIsResumed; }

  // The UTF-8 bytes of the text in a buffer of `size` bytes: cut at a whole character to at
  // most size - 1 bytes, zero-terminated.
  static void CopyText(const TString& text, char* buffer, int size);
  // At most `limit` bytes of a zero-terminated UTF-8 text.
  static TString ReadText(const char* text, int limit);

private:
  bool PinProperties(int pin, bool input, VstPinProperties* properties);
  int ActiveInputPairs() const;
  int ActiveOutputPairs() const;
  void SetActivePairs(int inputPairs, int outputPairs);

  bool mIsOpen = false;
  bool mIsResumed = false;
  // While the host's program change is applied, and while a chunk is restored.
  bool mHostSetsProgram = false;
  bool mLoadingChunk = false;
  // Set once the host asked "canSerializeParameters".
  bool mHostAskedSerialise = false;
  // The last state handed to the host; it must stay valid until the next request.
  std::vector<uint8_t> mChunk;
  VstSpeakerArrangement mInputArrangement{};
  VstSpeakerArrangement mOutputArrangement{};
};
