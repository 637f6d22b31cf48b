/*
 * Acts as the host application that plug-ins query and as the plug-in host's VST3 back end. A scan
 * walks the search folders with AcceptVst3ScanPath as its filter, NeedsBridge works out the
 * processor types from the cache or the disk, and Vst3ModulePath finds the library inside a
 * bundle. A plug-in may be a bundle folder or a single file, so several path functions first ask
 * which of the two they have.
 */
#include "hosting/vst3/Vst3Host.h"

#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "hosting/cache/AudioPluginCache.h"
#include "hosting/host/AudioPluginHostPrefs.h"
#include "hosting/vst3/Vst3Messages.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <sys/stat.h>

using namespace Steinberg;

namespace {

// Used both to build the module path and to detect x86_64 in a bundle, so the two answers agree on
// the folder.
const char16_t* const kVst3HostPlatformFolder = u"x86_64-linux";
const char16_t* const kVst3HostI386Folder = u"i386-linux";

// stat follows symbolic links, so a link to a bundle folder counts as a folder. A path that cannot
// be read counts as none.
bool Vst3HostIsFolder(const TString& path) {
  struct stat info {};
  return ::stat(path.CString(TString::kEncodingUtf8), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/p/A.vst3//" becomes "/p/A.vst3", which makes the bundle's name the last component. The length
// test keeps the root "/" from becoming empty.
TString Vst3HostWithoutTrailingSlash(const TString& path) {
  TString result = path;
  while (result.Length() > 1 && result.EndsWithChar(u'/')) {
    result = result.SubString(0, result.Length() - 1);
  }
  return result;
}

}  // namespace

TVst3Host::TVst3Host() : TVst3Host(ExtractFileBaseName(ModuleFilePath(true))) {}

TVst3Host::TVst3Host(const TString& hostName) : TAudioPluginHostImpl(kPluginType), mHostName(hostName) {}

TString TVst3Host::PluginNameFromPath(const TString& path, TAudioPluginCache*) {
  // A bundle's name is its folder's last component; a file's its file name. Both come out of
  // the path without its trailing slash.
  return ExtractFileName(Vst3HostWithoutTrailingSlash(path));
}

bool TVst3Host::PluginExists(const TString& path) { return Vst3HostIsFolder(path) || FileExists(path); }

bool TVst3Host::NeedsBridge(const TString& path, TAudioPluginCache* cache, std::vector<TString>* cpuTypes) {
  std::vector<TString> names;
  // Without a cache the types are read from disk on each call. With one, a miss is stored even
  // when the list is empty.
  if (!cache || !cache->FindLocalFileInfo(path, names)) {
    names = Vst3CpuTypeNames(Vst3CpuTypes(path));
    if (cache) {
      cache->StoreLocalFileInfo(path, names);
    }
  }
  // Cached and freshly read types both take the way through names, so they lead to the same
  // decision. It has to be made before the names are moved out to the caller.
  const bool bridge = CpuTypesNeedBridge(Vst3CpuTypesFromNames(names));
  if (cpuTypes) {
    *cpuTypes = std::move(names);
  }
  return bridge;
}

bool TVst3Host::IsEnabled() const {
  const TAudioPluginHostPrefs* prefs = TAudioPluginHostPrefs::Instance();
  return prefs && prefs->mUseVst3Plugs.Value();
}

bool TVst3Host::ScanPlugins() {
  // Switched off in the preferences: nothing is searched and nothing is loaded.
  if (!IsEnabled()) {
    // True because false stands for a search the user cancelled.
    return true;
  }
  // The earlier value is put back afterwards instead of false, so a caller that had set the flag
  // itself finds it still set.
  const bool wasScanning = mScanning;
  mScanning = true;
  const bool done = SearchPluginFiles(Vst3PluginSearchDirectories(), {TString(u"*.vst3")}, &AcceptVst3ScanPath);
  mScanning = wasScanning;
  return done;
}

tresult PLUGIN_API TVst3Host::queryInterface(const TUID iid, void** object) {
  if (object == nullptr) {
    return kInvalidArgument;
  }
  // The cast matters because the class has several bases: the void pointer must hold the address
  // of the IHostApplication part. No reference is added, since addRef counts nothing here.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid)) {
    *object = static_cast<Vst::IHostApplication*>(this);
    return kResultOk;
  }
  *object = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API TVst3Host::getName(Vst::String128 name) {
  if (name == nullptr) {
    return kInvalidArgument;
  }
  // The buffer has 128 units: at most 127 of the name and the terminator, so a name of 200 units
  // is cut to 127.
  const int units = std::min(mHostName.Length(), 127);
  std::copy_n(mHostName.Chars(), units, reinterpret_cast<char16_t*>(name));
  name[units] = 0;
  return kResultOk;
}

tresult PLUGIN_API TVst3Host::createInstance(TUID classId, TUID interfaceId, void** object) {
  if (object == nullptr) {
    return kInvalidArgument;
  }
  *object = nullptr;
  // Checked after the output was cleared, so each refusal from here on leaves a null object
  // behind.
  if (classId == nullptr || interfaceId == nullptr) {
    return kInvalidArgument;
  }
  if (!FUnknownPrivate::iidEqual(classId, interfaceId)) {
    return kInvalidArgument;
  }
  if (FUnknownPrivate::iidEqual(classId, Vst::IMessage::iid)) {
    *object = static_cast<Vst::IMessage*>(new TVst3Message());
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(classId, Vst::IAttributeList::iid)) {
    *object = static_cast<Vst::IAttributeList*>(new TVst3AttributeList());
    return kResultOk;
  }
  return kNotImplemented;
}

TString Vst3ClassIdString(const TUID classId) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  char16_t text[33];
  for (int i = 0; i < 16; ++i) {
    // TUID bytes are plain chars, which may be signed. Without the cast 0xAB could shift to a
    // negative index; with it the digits are 10 and 11, "AB".
    const auto byte = static_cast<uint8_t>(classId[i]);
    text[2 * i] = kDigits[byte >> 4];
    text[2 * i + 1] = kDigits[byte & 0xF];
  }
  text[32] = 0;
  return TString(text);
}

TString Vst3ModulePath(const TString& path) {
  // A path that is not a folder comes back as it is, even when nothing exists there.
  if (!Vst3HostIsFolder(path)) {
    return path;
  }
  const TString bundle = Vst3HostWithoutTrailingSlash(path);
  TString module = bundle;
  module += u"/Contents/";
  module += kVst3HostPlatformFolder;
  module += u"/";
  module += ExtractFileBaseName(bundle);
  module += u".so";
  // "/p/Foo.vst3/" gives "/p/Foo.vst3/Contents/x86_64-linux/Foo.so". A bundle with only an i386
  // folder ends up with the empty text.
  return FileExists(module) ? module : TString();
}

std::vector<TCpuType> Vst3CpuTypes(const TString& path) {
  std::vector<TCpuType> types;
  if (Vst3HostIsFolder(path)) {
    TString contents = Vst3HostWithoutTrailingSlash(path);
    contents += u"/Contents/";
    // Only the presence of the platform folders counts here; the modules in them are not opened. A
    // bundle with both yields i386 and then x86_64.
    if (Vst3HostIsFolder(contents + TString(kVst3HostI386Folder))) {
      types.push_back(TCpuType::kI386);
    }
    if (Vst3HostIsFolder(contents + TString(kVst3HostPlatformFolder))) {
      types.push_back(TCpuType::kX86_64);
    }
    return types;
  }
  if (!FileExists(path)) {
    return types;
  }
  try {
    types = ExecutableCpuTypes(path);
  } catch (const TReadableException&) {
    // A file that is no readable executable ends as an empty list instead of an exception, and
    // CpuTypesNeedBridge answers false for that.
    types.clear();
  }
  return types;
}

std::vector<TString> Vst3CpuTypeNames(const std::vector<TCpuType>& cpuTypes) {
  std::vector<TString> names;
  for (const TCpuType type : cpuTypes) {
    const TString name = CpuTypeName(type);
    names.push_back(name.IsEmpty() ? TString(u"-1") : name);
  }
  return names;
}

std::vector<TCpuType> Vst3CpuTypesFromNames(const std::vector<TString>& names) {
  std::vector<TCpuType> types;
  for (const TString& name : names) {
    // A name matching none of the five, such as "-1", stays kUnknown, so the result has one entry
    // for each name.
    TCpuType type = TCpuType::kUnknown;
    for (const TCpuType known : {TCpuType::kI386, TCpuType::kX86_64, TCpuType::kPpc, TCpuType::kArmhf,
                                 TCpuType::kArm64}) {
      if (name == CpuTypeName(known)) {
        type = known;
      }
    }
    types.push_back(type);
  }
  return types;
}

// {i386} needs the bridge; {i386, x86_64} does not, since the native module is preferred. An empty
// list or {arm64} gives false as well: a 32-bit server would not help.
bool CpuTypesNeedBridge(const std::vector<TCpuType>& cpuTypes) {
  const auto holds = [&](TCpuType type) { return std::find(cpuTypes.begin(), cpuTypes.end(), type) != cpuTypes.end(); };
  return !holds(TCpuType::kX86_64) && holds(TCpuType::kI386);
}

bool AcceptVst3ScanPath(const TString& path) {
  if (!FileExists(path)) {
    return true;
  }
  const TStringDeque components = ExtractDirectory(path).PathComponents(TDirectory());
  // Guards the indexing from the end below; a shallower path is accepted without a look at its
  // folders.
  if (components.size() < 4) {
    return true;
  }
  const size_t count = components.size();
  const TString& platform = components[count - 1];
  // The suffix test and the length of 8 together mean "equals Contents, case ignored". In
  // X.vst3/Contents/x86_64-win/X.vst3 the platform folder lacks "-linux", so that file is refused.
  if (components[count - 2].EndsWithNoCase(TString("Contents")) &&
      components[count - 2].Length() == 8 && components[count - 3].EndsWithNoCase(TString(".vst3"))) {
    return platform.EndsWithNoCase(TString("-linux"));
  }
  return true;
}

int64_t FileModificationTime(const TString& path) {
  // stat follows links, so a linked plug-in reports the time of its target.
  struct stat info {};
  if (::stat(path.CString(TString::kEncodingUtf8), &info) != 0) {
    return 0;
  }
  return static_cast<int64_t>(info.st_mtime);
}

TString MakeFileIdentifier(const TString& path, const TString& subPluginIdentifier) {
  if (subPluginIdentifier.IsEmpty()) {
    return path;
  }
  TString identifier = path;
  identifier += u"/";
  identifier += subPluginIdentifier;
  return identifier;
}

TFileIdentifier SplitFileIdentifier(const TString& identifier) {
  const int slash = identifier.FindChar(u'/', identifier.Length(), true);
  // "/p/A.vst3/0123" splits into "/p/A.vst3" and "0123". In a plain "/p/A.vst3" the text before
  // the slash is "/p", so the whole stays the path. Position 0 is left out because the path would
  // be empty.
  if (slash > 0) {
    const TString path = identifier.SubString(0, slash);
    if (path.EndsWithNoCase(TString(".vst3")) || path.EndsWithNoCase(TString(".so"))) {
      return TFileIdentifier{path, identifier.SubString(slash + 1)};
    }
  }
  return TFileIdentifier{identifier, TString()};
}
