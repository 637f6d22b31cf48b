/*
 * Finds special folders from the environment, the dynamic loader, the user database and the XDG
 * configuration. Lookups that go through Cached are stored in their FolderCache cell once they
 * give a folder. The answers build on each other: the module folder leads to the development check
 * and the resource folder, and the home folder to the configuration, desktop, documents and
 * plug-in folders. Environment paths count only when absolute, since a relative one would change
 * its meaning with the host's working folder.
 */
#include "base/folders/KnownFolders.h"

#include "base/core/LogEntry.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/FolderCache.h"
#include "base/platform/NativePath.h"
#include "base/system/NarrowText.h"
#include "base/text/Formatting.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// -1 unknown, 0 false, 1 true.
std::atomic<int> gDevelopmentEnvironment{-1};

TString FromNative(const std::string& path) { return TString(path.c_str(), TString::kEncodingSystem); }

std::string ReadLinkText(const char* path) {
  char buffer[PATH_MAX];
  // The call writes no closing zero, so the returned length marks the end of the text. A failure
  // gives an empty string.
  const ssize_t length = ::readlink(path, buffer, sizeof(buffer) - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

// A folder from an environment variable: only an absolute path counts.
TDirectory DirectoryFromVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') {
    return TDirectory();
  }
  return TDirectory(FromNative(value));
}

// A cached answer, or the lookup's, which is cached when it is not empty.
template <class TLookup>
TDirectory Cached(EFolderCache which, TLookup lookup) {
  TDirectory directory;
  if (FolderCache(which).Get(directory)) {
    return directory;
  }
  // No cache lock is held during the lookup, so it may ask for other cached folders, as the
  // desktop lookup does for the home folder.
  directory = lookup();
  if (!directory.IsEmpty()) {
    FolderCache(which).Set(directory);
  }
  return directory;
}

TDirectory HomeRelative(const char* relative) {
  TDirectory home = HomeDirectory();
  // Without a home the empty answer is passed on, so that the relative name is never taken for a
  // folder of its own.
  if (home.IsEmpty()) {
    return home;
  }
  return home.Append(TString(relative));
}

// The folders of a ':' separated variable (absolute ones only), then the standard ones, each
// once.
std::vector<TDirectory> PluginSearchDirectories(const char* variable, const char* homeFolder,
                                                std::initializer_list<const char*> systemFolders) {
  std::vector<TDirectory> folders;
  // The first place of a folder counts: with VST_PATH set to "/usr/lib/vst/:/opt/vst/" these two
  // come first, then the one in the home folder, and "/usr/lib/vst/" is not listed again. The
  // empty folder that HomeRelative gives without a home is dropped here.
  const auto add = [&folders](const TDirectory& folder) {
    if (folder.IsEmpty()) {
      return;
    }
    for (const TDirectory& known : folders) {
      if (known == folder) {
        return;
      }
    }
    folders.push_back(folder);
  };
  if (const char* value = std::getenv(variable)) {
    for (const std::string& entry : SplitNarrowText(value, ':')) {
      if (!entry.empty() && entry[0] == '/') {
        add(TDirectory(FromNative(entry)));
      }
    }
  }
  add(HomeRelative(homeFolder));
  for (const char* folder : systemFolders) {
    add(TDirectory(TString(folder)));
  }
  return folders;
}

}  // namespace

void ForgetKnownFolderCaches() {
  for (TFolderCache& cache : gFolderCaches) {
    cache.Forget();
  }
  // The development answer was derived from the module folder, so it has to be forgotten along
  // with it.
  gDevelopmentEnvironment.store(-1);
  UserSettingsMigrationStarted().store(false);
}

// ---- the library

TString ModuleFilePath(bool ofLibrary) {
  std::string path;
  if (ofLibrary) {
    Dl_info info;
    link_map* map = nullptr;
    // The address of a function in this library leads the loader to the library's own entry,
    // whatever program has loaded it.
    if (::dladdr1(reinterpret_cast<void*>(&ModuleFilePath), &info, reinterpret_cast<void**>(&map),
                  RTLD_DL_LINKMAP) != 0 &&
        map) {
      if (map->l_name && map->l_name[0] != 0) {
        char resolved[PATH_MAX];
        // Resolving links makes later lookups search beside the real file and not beside a link to
        // it. If that fails, the loader's name is used as it stands.
        path = ::realpath(map->l_name, resolved) ? resolved : map->l_name;
      } else {
        // The main program itself (the test programs link the layers statically).
        path = ReadLinkText("/proc/self/exe");
      }
    }
  } else {
    path = ReadLinkText("/proc/self/exe");
  }
  return FromNative(path);
}

TDirectory ModuleDirectory() {
  return Cached(EFolderCache::kModule, [] {
    const TDirectory folder = ExtractDirectory(ModuleFilePath(true));
    if (!folder.IsEmpty() && folder.Exists()) {
      return folder;
    }
    // This fallback is cached too, so a later change of the working folder does not alter the
    // answer.
    return CurrentWorkingDirectory();
  });
}

bool IsDevelopmentEnvironment() {
  const int known = gDevelopmentEnvironment.load(std::memory_order_acquire);
  if (known >= 0) {
    return known == 1;
  }
  bool development = false;
  const TDirectory module = ModuleDirectory();
  // Shallow folders are ruled out before the disk is asked: "/usr/lib/" has three separators,
  // while "/w/lumbo/build/x64/lib/" has six and goes on to the test of its root.
  if (module.Path().CountChar(kPathSeparatorChar) >= 5) {
    const TDirectory root = DevelopmentRootDirectory();
    development = root.Exists() && TDirectory(root).Append(TString(u".git")).Exists() &&
                  TDirectory(root).Append(TString(u"apps/XLumbo")).Exists();
  }
  gDevelopmentEnvironment.store(development ? 1 : 0, std::memory_order_release);
  if (development) {
    WriteLogEntry(TString(u"System"), TString(u"Running in dev environment..."));
  }
  return development;
}

TDirectory DevelopmentRootDirectory() {
  TDirectory root = ModuleDirectory();
  // Each call takes one level off, so "/w/lumbo/build/x64/lib/" becomes "/w/lumbo/".
  return ParentDirectory(ParentDirectory(ParentDirectory(root)));
}

TDirectory FindResourceBaseDirectory(const TDirectory& moduleDirectory, const TString& moduleFilePath) {
  const TDirectory named = TDirectory(moduleDirectory).Append(ExtractFileBaseName(moduleFilePath) + u".res");
  if (named.Exists()) {
    return named;
  }
  TDirectory bundle = moduleDirectory;
  // The calls shorten the folder in place, so their result is not needed:
  // "/p/Synth.vst3/Contents/x86_64-linux/" becomes "/p/Synth.vst3/".
  ParentDirectory(ParentDirectory(bundle));
  const TDirectory bundleResources = TDirectory(bundle).Append(TString(u"Contents/Resources"));
  // The test of the ending keeps a "Contents/Resources" that happens to lie two levels up from
  // being taken for a bundle's. Folder paths end with a separator, hence the slash in both
  // endings.
  if (bundleResources.Exists() &&
      (bundle.Path().EndsWithNoCase(TString(u".vst/")) || bundle.Path().EndsWithNoCase(TString(u".vst3/")))) {
    return bundleResources;
  }
  const TDirectory beside = TDirectory(moduleDirectory).Append(TString(u"Resources"));
  if (beside.Exists()) {
    return beside;
  }
  return moduleDirectory;
}

TDirectory ResourceBaseDirectory() {
  // Read on each call and before the cache, so that a change of the variable takes effect at once.
  // Whether the folder exists is not tested.
  const TDirectory overridden = DirectoryFromVariable(kResourceDirectoryVariable);
  if (!overridden.IsEmpty()) {
    return overridden;
  }
  TDirectory directory;
  if (FolderCache(EFolderCache::kResource).Get(directory)) {
    return directory;
  }
  if (IsDevelopmentEnvironment()) {
    directory = DevelopmentRootDirectory().Append(TString(u"apps/XLumbo")).Append(TString(u"Resources"));
  } else {
    directory = FindResourceBaseDirectory(ModuleDirectory(), ModuleFilePath(true));
  }
  // Later calls return from the cache above, so the log line goes with a fresh lookup only.
  FolderCache(EFolderCache::kResource).Set(directory);
  WriteLogEntry(TString(u"System"),
                FormatWithString(TString(u"Using '%s' as resource base directory..."), directory.Path()));
  return directory;
}

// ---- the user's folders

TDirectory HomeDirectory() {
  return Cached(EFolderCache::kHome, [] {
    TDirectory home = DirectoryFromVariable("HOME");
    if (!home.IsEmpty()) {
      return home;
    }
    passwd entry;
    passwd* found = nullptr;
    char buffer[4096];
    // A return value of 0 does not yet mean success: for a user without an entry the call also
    // gives 0 and leaves the result null. The folder text lies in the local buffer, so it is
    // turned into a TDirectory before the buffer goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
      home = TDirectory(FromNative(found->pw_dir));
    }
    return home;
  });
}

// The variable is read anew on each call, while the home folder behind the default may come from
// its cache.
TDirectory UserConfigurationHomeDirectory() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') {
    return TDirectory(TString(configHome, TString::kEncodingSystem));
  }
  TDirectory home = HomeDirectory();
  if (home.IsEmpty()) {
    return home;
  }
  return home.Append(TString(u".config"));
}

TDirectory XdgUserDirectory(const char* name) {
  const TDirectory configHome = UserConfigurationHomeDirectory();
  if (configHome.IsEmpty()) {
    return TDirectory();
  }
  // "DESKTOP" becomes "XDG_DESKTOP_DIR", which has to match the whole text before the equals sign.
  const std::string key = std::string("XDG_") + name + "_DIR";
  std::string value;
  for (const std::string& rawLine :
       SplitNarrowText(ReadNarrowTextFile(NativePath(configHome.Path() + u"user-dirs.dirs")), '\n')) {
    const std::string line = TrimNarrowText(rawLine);
    const std::size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos ||
        TrimNarrowText(line.substr(0, equals)) != key) {
      continue;
    }
    // Later lines win, as when the shell reads the file.
    value = TrimNarrowText(line.substr(equals + 1));
    // The length test keeps a lone quote, which is both first and last character, from passing as
    // a pair.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
  }
  // "$HOME/Docs" loses its first five characters and "/Docs" is appended to the home folder.
  // "$HOMEWORK" does not match, because a slash has to follow, and is refused below as not
  // absolute.
  if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
    const TDirectory home = HomeDirectory();
    if (home.IsEmpty()) {
      return TDirectory();
    }
    return TDirectory(home).Append(FromNative(value.substr(5)));
  }
  if (value.empty() || value[0] != '/') {
    return TDirectory();
  }
  return TDirectory(FromNative(value));
}

TDirectory DesktopDirectory() {
  return Cached(EFolderCache::kDesktop, [] {
    const TDirectory configured = XdgUserDirectory("DESKTOP");
    // The fallback is returned whether or not it exists. Without a home it is empty and therefore
    // not cached.
    return configured.IsEmpty() ? HomeRelative("Desktop") : configured;
  });
}

TDirectory DocumentsDirectory() {
  return Cached(EFolderCache::kDocuments, [] {
    const TDirectory configured = XdgUserDirectory("DOCUMENTS");
    return configured.IsEmpty() ? HomeRelative("Documents") : configured;
  });
}

// ---- shared and system folders

TDirectory CommonFilesDirectory() {
  return Cached(EFolderCache::kCommonFiles, [] { return TDirectory(TString(u"/usr/lib/")); });
}

TDirectory CommonFilesX86Directory() {
  return Cached(EFolderCache::kCommonFilesX86, [] { return TDirectory(TString(u"/usr/lib32/")); });
}

std::vector<TDirectory> VstPluginSearchDirectories() {
  return PluginSearchDirectories("VST_PATH", ".vst", {"/usr/lib/vst/", "/usr/local/lib/vst/"});
}

std::vector<TDirectory> Vst3PluginSearchDirectories() {
  return PluginSearchDirectories("VST3_PATH", ".vst3", {"/usr/lib/vst3/", "/usr/local/lib/vst3/"});
}

TDirectory RegistryVstPluginsDirectory() {
  return Cached(EFolderCache::kVstPlugins, [] {
    // The search order decides, so an existing folder from VST_PATH goes before the user's and the
    // system's.
    for (const TDirectory& folder : VstPluginSearchDirectories()) {
      if (folder.Exists()) {
        return folder;
      }
    }
    return TDirectory();
  });
}

// Without a known home the list still has one entry, an empty folder, which callers have to
// expect.
std::vector<TDirectory> UserHomeDirectories() { return {HomeDirectory()}; }

std::vector<TDirectory> ApplicationDirectories() { return {ModuleDirectory()}; }

std::vector<TDirectory> SystemDirectories() {
  return {TDirectory(TString(u"/proc/")), TDirectory(TString(u"/sys/")), TDirectory(TString(u"/dev/"))};
}
