/*
 * Answers a host's questions about the plug-in's single class and makes instances of it. The host
 * gets one shared, reference-counted factory from CreateVst3Factory, reads the class records from
 * it and then calls createInstance, which checks the request before it builds a shell through
 * Vst3ShellCreateInstance. The shell's own release comes back here at zero and ends the instance
 * through Vst3ShellReleaseInstance. One mutex guards the factory pointer, while a separate atomic
 * counts live instances.
 */
#include "shell/vst3/Vst3Factory.h"

#include "base/globals/GlobalStorage.h"
#include "base/startup/ProcessStartUp.h"
#include "base/threads/ThreadManager.h"
#include "shell/instance/LumboPluginDocument.h"
#include "shell/instance/PluginInstanceFactory.h"
#include "shell/vst3/Vst3PluginShell.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#ifndef LUMBO_MAKER_WEB_ADDRESS
#define LUMBO_MAKER_WEB_ADDRESS "https://www.korvane.com"
#endif
#ifndef LUMBO_MAKER_SUPPORT_EMAIL
#define LUMBO_MAKER_SUPPORT_EMAIL "support@korvane.com"
#endif

using namespace Steinberg;

namespace {

constexpr const char* kVst3FactoryVendor = "Korvane";
constexpr const char* kVst3EffectName = "Korvane Lumbo";
constexpr const char* kVst3SubCategories = "Instrument|Sampler";
constexpr const char* kVst3SdkVersion = "VST 3.6.13";

// Passed by reference to CreateHostInstance and ReleaseHostInstance; no code here changes it
// directly.
std::atomic<int> gVst3InstanceCount{0};

// The class information, built once per process.
struct TVst3ClassInfo {
  FUID mClassId;
  std::string mVersion;
};

const TVst3ClassInfo& Vst3ClassInfo() {
  static const TVst3ClassInfo info = [] {
    const int version = TLumboPluginDocument::kPluginVersion;
    char text[32];
    // The version is packed as major, minor and patch, with one byte each for the last two:
    // 0x010404 gives "1.4.4".
    std::snprintf(text, sizeof(text), "%d.%d.%d", version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    return TVst3ClassInfo{MakeVst3ClassId(TLumboPluginDocument::kPluginUniqueId, kVst3EffectName), text};
  }();
  return info;
}

template <std::size_t N>
void Vst3Put(char8 (&buffer)[N], const std::string& text) {
  std::snprintf(buffer, N, "%s", text.c_str());
}

// Widens byte by byte without decoding UTF-8, so only ASCII text comes out right. Text that is too
// long is cut to N - 1 characters.
template <std::size_t N>
void Vst3Put(char16 (&buffer)[N], const std::string& text) {
  std::size_t length = 0;
  for (; length + 1 < N && length < text.size(); ++length) {
    // Without the unsigned step a byte above 0x7F could be sign-extended: 0xE9 would become 0xFFE9
    // instead of 0x00E9.
    buffer[length] = static_cast<char16>(static_cast<unsigned char>(text[length]));
  }
  buffer[length] = 0;
}

// The one class in any of the three records (the basic one has no flags, vendor or versions).
template <class TInfo>
tresult Vst3ClassInfoInto(int32 index, TInfo* info) {
  if (index != 0 || !info) {
    return kInvalidArgument;
  }
  std::memset(info, 0, sizeof(*info));
  Vst3ClassInfo().mClassId.toTUID(info->cid);
  info->cardinality = PClassInfo::kManyInstances;
  Vst3Put(info->category, kVstAudioEffectClass);
  Vst3Put(info->name, kVst3EffectName);
  // Has to be decided at compile time, because PClassInfo has none of these members and the block
  // would not compile for it.
  if constexpr (!std::is_same_v<TInfo, PClassInfo>) {
    info->classFlags = Vst::kSimpleModeSupported;
    Vst3Put(info->subCategories, kVst3SubCategories);
    Vst3Put(info->vendor, kVst3FactoryVendor);
    Vst3Put(info->version, Vst3ClassInfo().mVersion);
    Vst3Put(info->sdkVersion, kVst3SdkVersion);
  }
  return kResultOk;
}

// The interfaces an instance answers; createInstance refuses every other before creating.
bool Vst3InstanceOffers(const TUID iid) {
  // An interface that the shell learns to answer must be added here too, or createInstance goes on
  // refusing it.
  const FUID* offered[] = {&FUnknown::iid,           &IPluginBase::iid,          &Vst::IComponent::iid,
                           &Vst::IAudioProcessor::iid, &Vst::IEditController::iid, &Vst::IEditController2::iid,
                           &Vst::IUnitInfo::iid,      &Vst::IConnectionPoint::iid, &Vst::IMidiMapping::iid};
  const FUID asked = FUID::fromTUID(iid);
  for (const FUID* candidate : offered) {
    if (asked == *candidate) {
      return true;
    }
  }
  return false;
}

class TVst3PluginFactory;

std::mutex gVst3FactoryLock;
// Holds no reference of its own; the factory's release clears it when the count reaches zero.
TVst3PluginFactory* gVst3Factory = nullptr;

class TVst3PluginFactory final : public IPluginFactory3 {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** object) override {
    // On a match the macro adds a reference, stores the cast pointer and returns, so the lines
    // after the last one run only for an unknown id.
    QUERY_INTERFACE(iid, object, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE(iid, object, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, object, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, object, IPluginFactory3::iid, IPluginFactory3)
    *object = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++mReferenceCount); }
  uint32 PLUGIN_API release() override {
    // Taken before the count drops, so that CreateVst3Factory can't pick up a factory whose count
    // has just reached zero. The mutex is a global, so it outlives the delete below.
    const std::lock_guard<std::mutex> lock(gVst3FactoryLock);
    const int count = --mReferenceCount;
    if (count == 0) {
      if (gVst3Factory == this) {
        gVst3Factory = nullptr;
      }
      delete this;
    }
    return static_cast<uint32>(count);
  }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    if (!info) {
      return kInvalidArgument;
    }
    std::memset(info, 0, sizeof(*info));
    Vst3Put(info->vendor, kVst3FactoryVendor);
    Vst3Put(info->url, LUMBO_MAKER_WEB_ADDRESS);
    Vst3Put(info->email, LUMBO_MAKER_SUPPORT_EMAIL);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return 1; }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override { return Vst3ClassInfoInto(index, info); }
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override { return Vst3ClassInfoInto(index, info); }
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    return Vst3ClassInfoInto(index, info);
  }
  tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }

  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** object) override {
    if (!object) {
      return kInvalidArgument;
    }
    *object = nullptr;
    if (!cid || !iid) {
      return kInvalidArgument;
    }
    TUID classId;
    Vst3ClassInfo().mClassId.toTUID(classId);
    // The class id is compared as 16 raw bytes, not as text. Both refusals come before anything is
    // created, so they leave the instance count alone.
    if (!FUnknownPrivate::iidEqual(cid, classId) || !Vst3InstanceOffers(iid)) {
      return kNoInterface;
    }
    TVst3PluginShell* shell = Vst3ShellCreateInstance(nullptr);
    if (!shell) {
      return kResultFalse;
    }
    auto* processor = static_cast<Vst::IAudioProcessor*>(shell);
    const tresult result = processor->queryInterface(iid, object);
    // Gives up the creation reference. After a successful query the host's reference is the one
    // left; after a failed one this was the last, and the instance ends here.
    processor->release();
    return result;
  }

private:
  // Starts at one, the reference of the CreateVst3Factory caller that made the factory.
  std::atomic<int> mReferenceCount{1};
};

}  // namespace

IPluginFactory* CreateVst3Factory() {
  const std::lock_guard<std::mutex> lock(gVst3FactoryLock);
  if (gVst3Factory) {
    gVst3Factory->addRef();
    return gVst3Factory;
  }
  Vst3ClassInfo();
  gVst3Factory = new TVst3PluginFactory();
  return gVst3Factory;
}

// 6 + 8 + 18 hex digits make the 32 of a 16-byte id. An effect name "Ab" contributes 6162 and
// seven times 00. Hosts find the class by this id, so a new unique id or a change in the name's
// first nine bytes, other than in case, makes it a different plug-in to them.
FUID MakeVst3ClassId(int32_t uniqueId, const char* effectName) {
  char text[40];
  // The unsigned cast keeps a negative id at eight digits: -1 prints as FFFFFFFF.
  int at = std::snprintf(text, sizeof(text), "%06X%08X", 0x565354u, static_cast<uint32_t>(uniqueId));
  const std::size_t length = effectName ? std::strlen(effectName) : 0;
  for (std::size_t position = 0; position < 9; ++position) {
    const unsigned char byte =
        position < length ? static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(effectName[position])))
                          : 0;
    at += std::snprintf(text + at, sizeof(text) - static_cast<std::size_t>(at), "%02X", byte);
  }
  FUID id;
  id.fromString(text);
  return id;
}

int Vst3InstanceCount() { return gVst3InstanceCount.load(std::memory_order_acquire); }

TVst3PluginShell* Vst3ShellCreateInstance(FUnknown*) {
  void* made = CreateHostInstance(
      [](void*) -> void* { return CreatePluginShellInstance(EPluginShellKind::kVst3, nullptr); }, nullptr,
      gVst3InstanceCount);
  // Goes through TAudioPluginShell first so that the compiler can adjust the address to the
  // derived class; a direct cast from void* would skip that.
  return static_cast<TVst3PluginShell*>(static_cast<TAudioPluginShell*>(made));
}

void Vst3ShellReleaseInstance(TVst3PluginShell* shell) {
  try {
    ReleaseHostInstance(shell, nullptr, gVst3InstanceCount);
  } catch (...) {
    // Nothing may leave into the host.
  }
}

// An instance ends with its last reference, through the count of live instances.
uint32 PLUGIN_API TVst3PluginShell::release() {
  // The thread that drops the last reference must see the other threads' writes before it destroys
  // the shell, hence acquire and release together. The result is kept in a local because the
  // member may be gone after the call below.
  const int32_t count = mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (count == 0) {
    Vst3ShellReleaseInstance(this);
    return 0;
  }
  return static_cast<uint32>(count);
}
