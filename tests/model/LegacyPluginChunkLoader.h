#pragma once

// The hosted plug-in device's chunk of the old binary formats as the tests and the fuzz target
// read it: a plug-in that records every call the reader makes, a device that hosts it, and
// the loader case whose seeds are the four layouts.

#include "model/devices/AudioPlugin.h"
#include "model/devices/AudioPluginDevice.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyWriter.h"

#include <cstdio>
#include <string>
#include <vector>

// A plug-in of `programs` programs and `parameters` parameters that writes down what it is
// told, one text a call ("select 1", "begin", "rename Lead", "apply 0 0.25", "end",
// "chunk 3").
class TLegacyRecordingPlugin : public TAudioPlugin {
public:
  TLegacyRecordingPlugin(int programs, int parameters, bool usesChunks)
      : mPrograms(programs), mParameters(parameters), mUsesChunks(usesChunks) {}

  TString PluginName() const override { return TString(u"Recorder"); }
  int ParameterCount() const override { return mParameters; }
  void ApplyParameterValue(int index, float value) override {
    char text[48];
    std::snprintf(text, sizeof text, "apply %d %g", index, static_cast<double>(value));
    mCalls.emplace_back(text);
  }
  int ProgramCount() const override { return mPrograms; }
  int CurrentProgram() const override { return mProgram; }
  void SetCurrentProgram(int program) override {
    mProgram = program;
    mCalls.push_back("select " + std::to_string(program));
  }
  // Never the name a program is given, so that every rename reaches the plug-in.
  TString CurrentProgramName() const override { return TString(u"(unnamed)"); }
  void SetCurrentProgramName(const TString& name) override {
    mCalls.push_back("rename " + name.ToStdString(TString::kEncodingUtf8));
  }
  void BeginSetProgram() override { mCalls.emplace_back("begin"); }
  void EndSetProgram() override { mCalls.emplace_back("end"); }
  bool UsesChunks() const override { return mUsesChunks; }
  void SetStateChunk(const std::vector<uint8_t>& chunk) override {
    mCalls.push_back("chunk " + std::to_string(chunk.size()));
  }

  void Process(float* const*, float* const*, int) override {}

  std::vector<std::string> mCalls;

private:
  int mPrograms;
  int mParameters;
  bool mUsesChunks;
  int mProgram = 0;
};

// A device hosting a recording plug-in (null: no instance).
inline TPtr<TAudioPluginDevice> NewLegacyPluginDevice(TLegacyRecordingPlugin* plugin) {
  const TPtr<TAudioPluginDevice> device(new TAudioPluginDevice());
  if (plugin) {
    device->SetPluginInstance(plugin);
  }
  return device;
}

inline std::vector<TLegacySeed> LegacyPluginChunkSeeds() {
  const std::vector<TLegacyPluginProgram> programs = {{"Lead", {0.25f, 0.5f}}, {"Pad", {1.0f}}, {"Bass", {}}};
  return {{"vst02-programs.bin", LegacyPluginChunkVst02Programs(true, 7, 1, programs).Data()},
          {"vst02-chunk.bin", LegacyPluginChunkVst02Chunk(true, 7, 0, 3, {1, 2, 3}).Data()},
          {"vst01.bin", LegacyPluginChunkVst0x(true, false, kLegacyPausingPluginId, {0.1f, 0.2f}, 1).Data()},
          {"vst01-chunk.bin", LegacyPluginChunkVst0x(true, true, 7, {0.1f}, 0, 2, {9, 9}).Data()},
          {"vst00.bin", LegacyPluginChunkVst0x(false, true, 7, {0.1f, 0.2f}, 0).Data()},
          {"unversioned.bin", LegacyPluginChunkUnversioned(7, {0.5f, 0.75f}, 1).Data()}};
}

inline const TLegacyLoaderCase kLegacyPluginChunkLoader{"LegacyPluginChunk", &LegacyPluginChunkSeeds, [](TFile& file) {
                                                          const TPtr<TAudioPluginDevice> device =
                                                              NewLegacyPluginDevice(new TLegacyRecordingPlugin(2, 2, true));
                                                          device->ReadLegacyExtrasChunk(file);
                                                        }};
