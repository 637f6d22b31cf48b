#pragma once

// TVstHost: the back end of architecture 1 ("VST") in the plug-in host, and the host side of
// the VST 2.4 interface: AudioMaster answers every call a hosted VST2 plug-in makes back into
// the host (identity, transport, capabilities, gestures, sizes, folders, file selectors).
//
// The callback comes from outside code on any thread the plug-in uses; every pointer it passes
// is checked before use, unknown requests answer 0, and texts written into plug-in buffers stay
// within the interface's limits. It reaches AudioMaster through TVstEffectRouting
// (VstEffectRouting.h), which finds the instance it is for.

#include "base/text/String.h"
#include "hosting/host/AudioPluginHostImpl.h"
#include "hosting/vst2/Vst2Interface.h"

#include <string>

class TVstPlug;

class TVstHost : public TAudioPluginHostImpl {
public:
  static constexpr const char* kHostName = "Korvane Lumbo";

  TVstHost();
  ~TVstHost() override;

  TString PluginNameFromPath(const TString& path, TAudioPluginCache* cache) override;
  bool NeedsBridge(const TString& path, TAudioPluginCache* cache, std::vector<TString>* cpuTypes) override;
  bool PluginExists(const TString& path) override;
  TPtr<TAudioPlugin> CreateLocalPlugin() override;
  bool IsEnabled() const override;
  bool ScanPlugins() override;
  bool IsScanning() const { return mScanning; }
  // The folders ScanPlugins searches, in order, each once (compared ignoring case).
  static std::vector<TDirectory> PluginFolders();

  // The callback of one instance (null: answers 0).
  VstIntPtr AudioMaster(TVstPlug* plug, AEffect* effect, int32_t opcode, int32_t index, VstIntPtr value, void* ptr,
                        float opt);
  static VstIntPtr CanDo(const TVstPlug& plug, const char* text);
  // Fills the instance's prepared record from its transport record.
  static void BuildTimeInfo(TVstPlug& plug);
  static VstIntPtr OpenFileSelector(VstFileSelect* select);
  static VstIntPtr CloseFileSelector(VstFileSelect* select);

private:
  static VstIntPtr PinConnected(const TVstPlug& plug, int32_t index, VstIntPtr isOutput);
  VstIntPtr PluginDirectory(const TVstPlug& plug);

  std::string mReplyBuffer;
  bool mScanning = false;
};

// 0 or 1 for modes other than 2; mode 2 (files or folders) becomes 1 when the path names an
// existing folder, else 0.
int ResolveScanMode(int scanMode, const TString& path);
