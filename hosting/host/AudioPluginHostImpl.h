#pragma once

// TAudioPluginHostImpl: the back end of one plug-in architecture (VST2, VST3) in the plug-in
// host. It knows the architecture's files: what identifies a plug-in file, whether it needs the
// 32-bit bridge, where to search and how to make an in-process instance. The host owns one per
// architecture while plug-in hosting is switched on; the back ends register their creators in
// the process-wide back-end registry below.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/ReferenceCountable.h"
#include "base/files/Directory.h"
#include "base/text/String.h"

#include <functional>
#include <vector>

class TAudioPlugin;
class TAudioPluginCache;

class TAudioPluginHostImpl : public TReferenceCountable {
public:
  explicit TAudioPluginHostImpl(int pluginType) : mPluginType(pluginType) {}
  ~TAudioPluginHostImpl() override;

  int PluginType() const { return mPluginType; }

  // The file name part of a plug-in's file identifier.
  virtual TString PluginNameFromPath(const TString& path, TAudioPluginCache* cache) = 0;
  // True when the file has no image for the running processor (x86_64) but one for i386; the
  // processor types come from the cache's file table or are read from the file and stored.
  virtual bool NeedsBridge(const TString& path, TAudioPluginCache* cache, std::vector<TString>* cpuTypes) = 0;
  virtual bool PluginExists(const TString& path) = 0;
  virtual bool CapabilityA() const { return true; }
  virtual bool CapabilityB() const { return true; }
  // Identifiers compare with letter case.
  virtual bool IsCaseSensitive() const { return false; }
  // 0 files, 1 folders, 2 both.
  virtual int ScanMode() const { return 0; }
  // A new in-process instance of the architecture.
  virtual TPtr<TAudioPlugin> CreateLocalPlugin() = 0;
  // The architecture is switched on in the host's preferences.
  virtual bool IsEnabled() const = 0;
  // Rescans the architecture's folders (collects them and calls SearchPluginFiles).
  virtual bool ScanPlugins() = 0;

  // Walks the folders for files (and, by ScanMode, folders) matching the patterns that the
  // filter accepts, and scans each with the host, grouped by file name. False when the user
  // cancelled with Escape (after the current file).
  bool SearchPluginFiles(const std::vector<TDirectory>& folders, const TStringDeque& patterns,
                         const std::function<bool(const TString&)>& filter = {});
  // In process unless sandboxing is "Always" or the file needs the bridge; out-of-process
  // plug-ins fall back to in process while the plug-in server client is missing.
  TPtr<TAudioPlugin> CreatePlugin(const TString& path, TAudioPluginCache* cache);

private:
  int mPluginType;
};

// ---- the process-wide plug-in-hosting switch and back-end registry

// On by default; the plug-in product's start-up turns it off before it makes the host, which
// then creates no back ends, opens no caches and runs no scan.
void SetPluginHostingEnabled(bool enabled);
bool IsPluginHostingEnabled();

// The creator of an architecture's back end (architecture 0 .. 4); null removes it. A host made
// while hosting is switched on asks every registered creator once; without a creator for
// architecture 1 it makes the VST2 back end (TVstHost), without one for architecture 2 the
// VST3 back end (TVst3Host).
using TAudioPluginHostImplCreator = std::function<TPtr<TAudioPluginHostImpl>()>;
void RegisterAudioPluginHostBackend(int pluginType, TAudioPluginHostImplCreator creator);
TPtr<TAudioPluginHostImpl> CreateAudioPluginHostBackend(int pluginType);
// The back end the layer builds in for an architecture: TVstHost for 1, TVst3Host for 2, null
// for the others. Defined beside the back ends (hosting/AudioPluginHostBackends.cpp), so that
// the host's folder names none of them.
TPtr<TAudioPluginHostImpl> MakeBuiltInAudioPluginHostBackend(int pluginType);
