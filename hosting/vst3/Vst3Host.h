#pragma once

// The VST3 back end of the plug-in host and, at the same time, the host application every
// hosted VST3 plug-in receives as its context: it names the host, makes the messages and
// attribute lists plug-ins exchange, tells which processor types a ".vst3" bundle or file
// holds and which files of a scan are VST3 plug-ins. Beside it: the class-id text, the
// plug-in cache's file identifiers and modification times.

#include "base/globals/Singleton.h"
#include "base/system/ExecutableCpuTypes.h"
#include "base/text/String.h"
#include "hosting/host/HostingGlobalStorageSlots.h"
#include "hosting/host/AudioPluginHostImpl.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstdint>
#include <vector>

class TVst3Host : public TGloballyAccessible<TVst3Host>,
                  public TAudioPluginHostImpl,
                  public Steinberg::Vst::IHostApplication {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotVst3Host;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotVst3HostPrevious;
  static constexpr int32_t kPluginType = 2;

  // The host name is the base name of the library's own file.
  TVst3Host();
  explicit TVst3Host(const TString& hostName);

  // While set, new hosted instances show no fatal-error boxes.
  bool IsScanning() const { return mScanning; }
  void SetScanning(bool scanning) { mScanning = scanning; }

  // ---- the plug-in host's back end
  // A bundle's last folder name, else the file name.
  TString PluginNameFromPath(const TString& path, TAudioPluginCache* cache = nullptr) override;
  // The processor types of the path, from the cache's file table when it knows the unchanged
  // path, else read (Vst3CpuTypes) and stored there; true when only a 32-bit server can run
  // it: no x86_64 but i386.
  bool NeedsBridge(const TString& path, TAudioPluginCache* cache, std::vector<TString>* cpuTypes) override;
  bool PluginExists(const TString& path) override;
  // Bundle folders and single files.
  int ScanMode() const override { return 2; }
  TPtr<TAudioPlugin> CreateLocalPlugin() override;
  // The preferences' "use VST3" switch.
  bool IsEnabled() const override;
  // Searches Vst3PluginSearchDirectories for "*.vst3" (AcceptVst3ScanPath) while scanning is
  // set; false when the user cancelled. Searches nothing while VST3 is switched off.
  bool ScanPlugins() override;

  // ---- IHostApplication: lives as long as the back end, so addRef and release count nothing
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** object) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
  Steinberg::uint32 PLUGIN_API release() override { return 1000; }
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  // Messages and attribute lists, each with one reference owned by the caller; the class and
  // interface ids must be the same (kInvalidArgument otherwise), others kNotImplemented.
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID classId, Steinberg::TUID interfaceId,
                                               void** object) override;

private:
  TString mHostName;
  bool mScanning = false;
};

// The 32 upper-case hexadecimal digits of a class id, the one text by which classes are named
// (in the plug-in cache, documents and preset files). Linux TUIDs hold the id's four 32-bit
// groups most significant byte first, so the text is the bytes in order; it equals the COM
// text of the same id on Windows.
TString Vst3ClassIdString(const Steinberg::TUID classId);

// The bundle's module for this platform, "Name.vst3/Contents/x86_64-linux/Name.so", or the
// path itself for a single-file ".vst3"; empty when a bundle holds no such module.
TString Vst3ModulePath(const TString& path);

// A bundle folder: its "Contents" folder's "i386-linux" and "x86_64-linux" folders give i386
// and x86_64. A single file: its ELF machine (ExecutableCpuTypes); nothing when unreadable.
std::vector<TCpuType> Vst3CpuTypes(const TString& path);

// The processor type names the plug-in cache stores (CpuTypeName; "-1" for another machine)
// and back.
std::vector<TString> Vst3CpuTypeNames(const std::vector<TCpuType>& cpuTypes);
std::vector<TCpuType> Vst3CpuTypesFromNames(const std::vector<TString>& names);

// The common rule: no x86_64 but i386.
bool CpuTypesNeedBridge(const std::vector<TCpuType>& cpuTypes);

// Whether a path the scan found is a VST3 plug-in: bundle folders always; a ".vst3" file
// lying in a bundle's folder for one platform only when that platform is this one's (the
// folder's name ends with "-linux"); every other file.
bool AcceptVst3ScanPath(const TString& path);

// The folders the scan searches are Vst3PluginSearchDirectories (base/folders/KnownFolders.h).

// For the plug-in cache: a bundle folder's own last-write time, else the file's; seconds
// since 1970, 0 when unreadable.
int64_t FileModificationTime(const TString& path);
// path + "/" + identifier, or the path alone for an empty identifier.
TString MakeFileIdentifier(const TString& path, const TString& subPluginIdentifier);
// MakeFileIdentifier taken apart. Linux paths hold "/" themselves, so the identifier starts
// after the last "/" whose text before it ends with a plug-in file name (".vst3" or ".so",
// case ignored); without one the whole text is the path and the identifier is empty.
struct TFileIdentifier {
  TString mPath;
  TString mSubPluginIdentifier;
};
TFileIdentifier SplitFileIdentifier(const TString& identifier);
