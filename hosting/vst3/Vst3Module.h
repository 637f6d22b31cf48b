#pragma once

// A loaded VST3 module: the shared object of a ".vst3" bundle for this platform
// ("Name.vst3/Contents/x86_64-linux/Name.so") or a single-file ".vst3", opened with dlopen,
// entered with its ModuleEntry and asked for its plug-in factory and class infos. The last
// reference to the module releases the factory, calls ModuleExit and unloads the file, so its
// holders drop it only after every object made from it was released.

#include "base/text/String.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <memory>
#include <string>
#include <vector>

struct TVst3ClassInfo {
  Steinberg::TUID mClassId{};
  std::string mCategory;
  std::string mName;  // UTF-8
  std::string mVendor;
  std::string mSubCategories;
};

class TVst3Module {
public:
  // Null with the reason in `error` when the file cannot be loaded or is no VST3 module.
  static std::shared_ptr<TVst3Module> Load(const TString& path, TString& error);

  ~TVst3Module();
  TVst3Module(const TVst3Module&) = delete;
  TVst3Module& operator=(const TVst3Module&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  // Hands the factory the host context (factories of version 3 only).
  void SetHostContext(Steinberg::FUnknown* context);
  // Every class of the factory, in its order.
  std::vector<TVst3ClassInfo> ClassInfos() const;
  const TString& ModulePath() const { return mModulePath; }

private:
  TVst3Module() = default;

  void* mHandle = nullptr;
  bool mEntered = false;
  Steinberg::IPluginFactory* mFactory = nullptr;
  TString mModulePath;
};
