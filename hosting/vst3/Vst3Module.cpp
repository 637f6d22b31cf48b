/*
 * Opens the shared object of a plug-in, runs its entry function and keeps the factory it returns.
 * Load fills a TVst3Module step by step, and the destructor undoes just the steps that were
 * reached, so a failed Load cleans up by dropping its pointer. SetHostContext and ClassInfos then
 * use the factory without a null check, which holds because Load hands out no module without one.
 */
#include "hosting/vst3/Vst3Module.h"

#include "hosting/vst3/Vst3Host.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

using namespace Steinberg;

namespace {

using TVst3ModuleEntry = bool (*)(void*);
using TVst3ModuleExit = bool (*)();
using TVst3GetFactory = IPluginFactory* (*)();

// The factory's text fields are fixed-size arrays, so the scan also stops at `size`: "Fx" and a
// zero in a 64-byte field gives 2 characters, a field with no zero gives all 64.
std::string Vst3ModuleText(const char8* text, size_t size) {
  size_t length = 0;
  while (length < size && text[length] != 0) {
    ++length;
  }
  return std::string(text, length);
}

}  // namespace

std::shared_ptr<TVst3Module> TVst3Module::Load(const TString& path, TString& error) {
  const TString modulePath = Vst3ModulePath(path);
  if (modulePath.IsEmpty()) {
    error = TString(u"The bundle holds no module for x86_64-linux");
    return nullptr;
  }
  // The constructor is private, which rules out make_shared.
  std::shared_ptr<TVst3Module> module(new TVst3Module());
  module->mModulePath = modulePath;
  // RTLD_NOW resolves every function reference here, so a missing one fails the load and not a
  // later call. RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded after it.
  module->mHandle = ::dlopen(modulePath.CString(TString::kEncodingUtf8), RTLD_NOW | RTLD_LOCAL);
  if (module->mHandle == nullptr) {
    const char* reason = ::dlerror();
    error = TString(reason != nullptr ? reason : "dlopen failed", TString::kEncodingUtf8);
    return nullptr;
  }
  auto entry = reinterpret_cast<TVst3ModuleEntry>(::dlsym(module->mHandle, "ModuleEntry"));
  auto getFactory = reinterpret_cast<TVst3GetFactory>(::dlsym(module->mHandle, "GetPluginFactory"));
  if (getFactory == nullptr) {
    error = TString(u"The module exports no 'GetPluginFactory'");
    return nullptr;
  }
  // A module without ModuleEntry is accepted. One whose entry fails leaves mEntered false, so the
  // destructor closes the file without calling ModuleExit.
  if (entry != nullptr) {
    if (!entry(module->mHandle)) {
      error = TString(u"The module's 'ModuleEntry' failed");
      return nullptr;
    }
    module->mEntered = true;
  }
  module->mFactory = getFactory();
  if (module->mFactory == nullptr) {
    error = TString(u"The module's 'GetPluginFactory' answered no factory");
    return nullptr;
  }
  return module;
}

TVst3Module::~TVst3Module() {
  // The factory's code lives in the library, so it is released before ModuleExit and dlclose.
  if (mFactory != nullptr) {
    mFactory->release();
  }
  if (mHandle != nullptr) {
    if (mEntered) {
      if (auto exit = reinterpret_cast<TVst3ModuleExit>(::dlsym(mHandle, "ModuleExit"))) {
        exit();
      }
    }
    ::dlclose(mHandle);
  }
}

void TVst3Module::SetHostContext(FUnknown* context) {
  IPluginFactory3* factory3 = nullptr;
  if (mFactory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3)) == kResultOk &&
      factory3 != nullptr) {
    factory3->setHostContext(context);
    factory3->release();
  }
}

std::vector<TVst3ClassInfo> TVst3Module::ClassInfos() const {
  std::vector<TVst3ClassInfo> infos;
  PFactoryInfo factoryInfo{};
  const std::string factoryVendor = mFactory->getFactoryInfo(&factoryInfo) == kResultOk
                                        ? Vst3ModuleText(factoryInfo.vendor, sizeof(factoryInfo.vendor))
                                        : std::string();
  IPluginFactory2* factory2 = nullptr;
  // Null from here on means that the factory has no version 2 interface, whatever a failed query
  // left in the pointer.
  if (mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2)) != kResultOk) {
    factory2 = nullptr;
  }
  const int32 count = mFactory->countClasses();
  for (int32 index = 0; index < count; ++index) {
    TVst3ClassInfo info;
    PClassInfo2 info2{};
    PClassInfo info1{};
    // The version 2 record is preferred because it also carries vendor and subcategories; a
    // failure for one class falls back to the basic record for that class alone.
    if (factory2 != nullptr && factory2->getClassInfo2(index, &info2) == kResultOk) {
      std::copy(std::begin(info2.cid), std::end(info2.cid), std::begin(info.mClassId));
      info.mCategory = Vst3ModuleText(info2.category, sizeof(info2.category));
      info.mName = Vst3ModuleText(info2.name, sizeof(info2.name));
      info.mVendor = Vst3ModuleText(info2.vendor, sizeof(info2.vendor));
      info.mSubCategories = Vst3ModuleText(info2.subCategories, sizeof(info2.subCategories));
    } else if (mFactory->getClassInfo(index, &info1) == kResultOk) {
      std::copy(std::begin(info1.cid), std::end(info1.cid), std::begin(info.mClassId));
      info.mCategory = Vst3ModuleText(info1.category, sizeof(info1.category));
      info.mName = Vst3ModuleText(info1.name, sizeof(info1.name));
    } else {
      // A class that answers neither call is left out, so positions in the result can differ from
      // the factory's indexes.
      continue;
    }
    if (info.mVendor.empty()) {
      info.mVendor = factoryVendor;
    }
    infos.push_back(std::move(info));
  }
  if (factory2 != nullptr) {
    factory2->release();
  }
  return infos;
}
