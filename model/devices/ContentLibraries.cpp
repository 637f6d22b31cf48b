#include "model/devices/ContentLibraries.h"

#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"
#include "formats/zip/ZipArchive.h"
#include "model/devices/LibraryFolders.h"
#include "model/devices/PresetFileCache.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

TString LogCategory() { return TString(u"Content Libraries"); }
const char16_t kManifestFileName[] = u"manifest.xml";

// The published list. A scan replaces the pointer whole; readers keep the snapshot they got.
std::mutex gInstalledLibrariesLock;
std::shared_ptr<const TContentLibraryList> gInstalledLibraries;

std::shared_ptr<const TContentLibraryList> EmptyContentLibraryList() {
  return std::make_shared<const TContentLibraryList>();
}

void PublishInstalledLibraries(std::shared_ptr<const TContentLibraryList> libraries) {
  std::shared_ptr<const TContentLibraryList> previous;
  {
    const std::lock_guard<std::mutex> lock(gInstalledLibrariesLock);
    previous = std::move(gInstalledLibraries);
    gInstalledLibraries = std::move(libraries);
  }
  // The old snapshot dies outside the lock (its libraries may be the last references).
}

void Fail(const char16_t* messageTemplate, const TString& argument) {
  throw TReadableException(FormatWithString(TString(messageTemplate), argument));
}

// A damaged central directory reads as an archive that cannot be opened.
void OpenBundle(TZipArchive& archive, const TString& path) {
  bool opened = false;
  try {
    opened = archive.Open(TZipArchive::kModeRead);
  } catch (const TReadableException&) {
  }
  if (!opened) {
    Fail(u"Failed to open the library zip archive '%s' for reading.", path);
  }
}

// Three non-empty parts around exactly two dots, each of characters a file name may hold:
// "..", "a..b" or ".a.b" never become a folder name.
bool HasLibraryIdForm(const TString& id) {
  const TStringDeque parts = id.SplitAtChar(u'.');
  if (parts.size() != 3) {
    return false;
  }
  return std::all_of(parts.begin(), parts.end(), [](const TString& part) { return !part.IsEmpty(); }) &&
         IsValidFileName(id, false);
}

// The last folder name of the path ("" for an empty folder).
TString LastFolderName(const TDirectory& folder) {
  const TStringDeque components = folder.PathComponents(TDirectory());
  return components.empty() ? TString() : components.back();
}

// Sub-folder names in the order of the names: listings on disk come in no defined order.
TStringDeque SortedSubFolderNames(const TDirectory& folder) {
  TStringDeque names = folder.SubDirectoryNames(TString(u"*"), nullptr);
  std::sort(names.begin(), names.end(), [](const TString& a, const TString& b) { return CompareStrings(a, b) < 0; });
  return names;
}

TString InstallationCaption() { return ExpandProductPlaceholders(TString(u"Library installation")); }

void ShowInstallationError(const TString& error) {
  ShowErrorMessage(FormatWithString(ExpandProductPlaceholders(TString(u"%s\n\nLibrary installation failed.")), error),
                   InstallationCaption());
}

// "Library 'x.xkvl' was successfully installed.", and which kinds of presets the library
// brought: "It contains Instrument, Multi-Sample (Keyzone) and Phrase presets."
TString InstallationMessage(const TString& bundlePath, const TDirectory& libraryFolder) {
  TString message =
      FormatWithString(TString(u"Library '%s' was successfully installed."), ExtractFileName(bundlePath));
  const TStringDeque names = SortedSubFolderNames(libraryFolder);
  if (names.empty()) {
    return message;
  }
  message.Append(TString(u"\nIt contains "));
  for (std::size_t i = 0; i < names.size(); ++i) {
    TString kind = names[i];
    if (kind.EndsWithChar(u's')) {
      kind = kind.SubString(0, kind.Length() - 1);
    }
    if (kind == TString(u"Multi-Sample")) {
      kind.Append(TString(u" (Keyzone)"));
    }
    message.Append(kind);
    const std::size_t following = names.size() - 1 - i;
    if (following == 1) {
      message.Append(TString(u" and "));
    } else if (following >= 2) {
      message.Append(TString(u", "));
    }
  }
  message.Append(TString(u" presets."));
  return message;
}

// Puts the freshly extracted folder in the place of the library folder: an installed version
// is moved aside first and removed only once the new one stands in its place, so that nothing
// is lost when a move fails.
void ReplaceLibraryFolder(const TDirectory& extracted, const TDirectory& target, const TString& bundlePath) {
  const TString targetPath = target.Path().SubString(0, target.Path().Length() - 1);
  const TString extractedPath = extracted.Path().SubString(0, extracted.Path().Length() - 1);
  TDirectory previous;
  if (target.Exists()) {
    TDirectory root = target;
    previous = CreateUniqueTempDirectory(ParentDirectory(root));
    previous.Remove();
    if (!MoveFileOrFolder(targetPath, previous.Path().SubString(0, previous.Path().Length() - 1))) {
      Fail(u"Failed to extract library archive contents from '%s'.", bundlePath);
    }
  }
  if (!MoveFileOrFolder(extractedPath, targetPath)) {
    if (!previous.IsEmpty()) {
      MoveFileOrFolder(previous.Path().SubString(0, previous.Path().Length() - 1), targetPath);
    }
    Fail(u"Failed to extract library archive contents from '%s'.", bundlePath);
  }
  if (!previous.IsEmpty()) {
    previous.Remove();
  }
}

void MarkLibraryPresetListsStaleOnGui() {
  if (TPresetFileCache* cache = TPresetFileCache::Instance()) {
    cache->MarkStaleBelow(GetFactoryLibraryPath());
    // Installed libraries change folders wholesale: lists cached for a replaced library name
    // files that are gone.
    cache->MarkStaleBelow(GetInstalledLibrariesPath());
  }
}

// The preset file cache lives on the GUI thread; a scan after an installation runs on the
// installing worker and leaves the cache to the GUI's next drain.
void MarkLibraryPresetListsStale() {
  if (CurrentThreadRole() == kThreadRoleGui) {
    MarkLibraryPresetListsStaleOnGui();
  } else if (TThreadCommunicator* communicator = TThreadCommunicator::Instance()) {
    communicator->PostFunction(kThreadRoleGui, &MarkLibraryPresetListsStaleOnGui);
  }
}

}  // namespace

// ---- the manifest

TKorvaneContentLibrary::TKorvaneContentLibrary(const TDirectory& libraryFolder) : mLibraryFolder(libraryFolder) {
  AddObservableMember(mId, MemberNameToElementName(TString(u"mId")), kXmlReadWrite);
  AddObservableMember(mName, MemberNameToElementName(TString(u"mName")), kXmlReadWrite);
  AddObservableMember(mAuthor, MemberNameToElementName(TString(u"mAuthor")), kXmlReadWrite);
  AddObservableMember(mVersion, MemberNameToElementName(TString(u"mVersion")), kXmlReadWrite);
  AddObservableMember(mDescription, MemberNameToElementName(TString(u"mDescription")), kXmlReadWrite);
  InitTypeName();
}

double TKorvaneContentLibrary::Validate() const {
  const TString& id = mId.Value();
  if (id.IsEmpty()) {
    throw TReadableException(TString(u"Expected a non empty 'Id' text field in the manifest.xml file."));
  }
  if (!HasLibraryIdForm(id)) {
    throw TReadableException(
        TString(u"Expected a 'Id' text field value in the form 'abc.def.ghi' e.g. 'com.yourname.drumkits' in the "
                u"manifest.xml file."));
  }
  if (!mLibraryFolder.IsEmpty() && LastFolderName(mLibraryFolder) != id) {
    throw TReadableException(
        TString(u"Expected the 'Id' text field in the manifest.xml file to match the library folder name."));
  }
  if (mName.Value().IsEmpty()) {
    throw TReadableException(TString(u"Expected a non empty 'Name' text field in the manifest.xml file."));
  }
  if (mAuthor.Value().IsEmpty()) {
    throw TReadableException(TString(u"Expected a non empty 'Author' text field in the manifest.xml file."));
  }
  // Also refuses a NaN version.
  if (!(mVersion.Value() > 0.0)) {
    throw TReadableException(TString(u"Expected a 'Version' field > 0 (floating point) in the manifest.xml file."));
  }
  return mVersion.Value();
}

// ---- checking and installing bundles

namespace {

// The size as the refusals give it: megabytes with one decimal.
TString LibraryMegabytesText(int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return TString(text);
}

// What the entries unpack to (the reader never writes more than an entry declares) against
// the bundle limit and the free space of the installed libraries' disk.
void CheckLibraryContentFits(const TZipArchive& archive, const TString& path, const TDirectory& root,
                             const TContentLibraryInstallState& install) {
  int64_t total = 0;
  for (int i = 0; i < archive.EntryCount(); ++i) {
    total += archive.EntryInfo(i).mUncompressedSize;
  }
  if (total > install.mMaximumContentBytes) {
    throw TReadableException(FormatWithStrings3(
        TString(u"The library archive '%s' unpacks to %s, more than the %s a library may take. Nothing was installed."),
        path, LibraryMegabytesText(total), LibraryMegabytesText(install.mMaximumContentBytes)));
  }
  const int64_t available = root.AvailableBytes();
  if (available >= 0 && (available < install.mKeptFreeBytes || total > available - install.mKeptFreeBytes)) {
    throw TReadableException(FormatWithStrings3(
        TString(u"There is not enough free disk space to install the library archive '%s': it unpacks to %s, and %s "
                u"are free. Nothing was installed."),
        path, LibraryMegabytesText(total), LibraryMegabytesText(available)));
  }
}

}  // namespace

TContentLibraryInstallState& DefaultContentLibraryInstallState() {
  static TContentLibraryInstallState state;
  return state;
}

bool CheckContentLibraryFile(const TString& path, TString* id, TString* error) {
  if (id) {
    *id = TString();
  }
  if (error) {
    *error = TString();
  }
  if (!WildcardMatch(ExtractFileName(path), TString(u"*.xkvl"), true)) {
    if (error) {
      *error = FormatWithString(TString(u"The file '%s' is not a library file."), path);
    }
    return false;
  }
  if (!id) {
    return true;
  }
  if (!TFile(path).Exists()) {
    if (error) {
      *error = FormatWithString(TString(u"The file '%s' (no longer?) exists."), path);
    }
    return false;
  }
  // A folder of its own for every check: two checks never share the extracted manifest.
  TDirectory manifestFolder;
  try {
    TZipArchive archive(path);
    OpenBundle(archive, path);
    const int manifestEntry = archive.FindEntry(TString(kManifestFileName));
    if (manifestEntry < 0) {
      Fail(u"No manifest.xml file present in the library zip archive '%s'.", path);
    }
    manifestFolder = CreateUniqueTempDirectory(TemporaryDirectory());
    bool extracted = false;
    try {
      extracted = archive.ExtractEntry(manifestEntry, manifestFolder.Path(), true);
    } catch (const TReadableException&) {
    }
    if (!extracted) {
      throw TReadableException(TString(u"Failed to extract manifest.xml to the temp dir."));
    }
    const TPtr<TKorvaneContentLibrary> library(new TKorvaneContentLibrary());
    library->LoadFromXmlFile(manifestFolder.Path() + TString(kManifestFileName));
    library->Validate();
    *id = library->mId.Value();
    manifestFolder.Remove();
    return true;
  } catch (const TReadableException& exception) {
    if (!manifestFolder.IsEmpty()) {
      manifestFolder.Remove();
    }
    if (error) {
      *error = exception.Message();
    }
    return false;
  }
}

bool InstallContentLibrary(const TString& path, TString* error, TString* message,
                           TContentLibraryInstallState* state) {
  TContentLibraryInstallState& install = state ? *state : DefaultContentLibraryInstallState();
  install.mProgress.store(-1.0f);
  install.mCancel.store(false);
  if (error) {
    *error = TString();
  }
  if (message) {
    *message = TString();
  }

  TString id;
  TString checkError;
  if (!CheckContentLibraryFile(path, &id, &checkError)) {
    if (error) {
      *error = checkError;
    } else {
      ShowInstallationError(checkError);
    }
    return false;
  }

  const TDirectory root = GetInstalledLibrariesPath();
  TDirectory target = root;
  target.Append(id);
  // Entries go into a fresh folder beside the target, which takes the target's place only
  // once the last entry is out.
  TDirectory staging;
  try {
    install.mProgress.store(0.0f);
    TZipArchive archive(path);
    OpenBundle(archive, path);
    if (!root.Create(true)) {
      Fail(u"Failed to extract library archive contents from '%s'.", path);
    }
    CheckLibraryContentFits(archive, path, root, install);
    staging = CreateUniqueTempDirectory(root);
    const int count = archive.EntryCount();
    for (int i = 0; i < count; ++i) {
      if (install.mCancel.load()) {
        staging.Remove();
        ScanInstalledContentLibraries();
        return false;
      }
      bool extracted = false;
      try {
        extracted = archive.ExtractEntry(i, staging.Path(), true);
      } catch (const TReadableException&) {
        // Names that climb out of the folder or are absolute are refused by the archive.
      }
      if (!extracted) {
        Fail(u"Failed to extract library archive contents from '%s'.", path);
      }
      install.mProgress.store(static_cast<float>(i) / static_cast<float>(count));
    }
    archive.Close(true);
    ReplaceLibraryFolder(staging, target, path);
    staging = TDirectory();
    install.mProgress.store(1.0f);
    ScanInstalledContentLibraries();

    const TString text = InstallationMessage(path, target);
    if (message) {
      *message = text;
    } else {
      ShowInfoMessage(text, InstallationCaption());
    }
    return true;
  } catch (const TReadableException& exception) {
    if (!staging.IsEmpty()) {
      staging.Remove();
    }
    ScanInstalledContentLibraries();
    if (error) {
      *error = exception.Message();
    } else {
      ShowInstallationError(exception.Message());
    }
    return false;
  }
}

// ---- the installed list

void ScanInstalledContentLibraries() {
  auto libraries = std::make_shared<TContentLibraryList>();
  const TDirectory root = GetInstalledLibrariesPath();
  if (root.Exists()) {
    for (const TString& name : SortedSubFolderNames(root)) {
      TDirectory folder = root;
      folder.Append(name);
      const TString manifestPath = folder.Path() + TString(kManifestFileName);
      if (!TFile(manifestPath).Exists()) {
        WriteLogEntry(LogCategory(), FormatWithString(TString(u"Ignoring library '%s' (no manifest.xml present)"), name));
        continue;
      }
      try {
        const TPtr<TKorvaneContentLibrary> library(new TKorvaneContentLibrary(folder));
        library->LoadFromXmlFile(manifestPath);
        library->Validate();
        WriteLogEntry(LogCategory(), FormatWithString(TString(u"Found library '%s'"), name));
        libraries->push_back(library);
      } catch (const TReadableException& exception) {
        WriteLogEntry(LogCategory(),
                      FormatWithStrings2(TString(u"Ignoring library '%s' (error: %s)"), name, exception.Message()));
      }
    }
  }
  PublishInstalledLibraries(std::move(libraries));
  MarkLibraryPresetListsStale();
}

void ReleaseInstalledContentLibraries() { PublishInstalledLibraries(nullptr); }

std::shared_ptr<const TContentLibraryList> InstalledContentLibraries() {
  {
    const std::lock_guard<std::mutex> lock(gInstalledLibrariesLock);
    if (gInstalledLibraries) {
      return gInstalledLibraries;
    }
  }
  return EmptyContentLibraryList();
}

std::vector<TPresetFolder> ContentLibraryPresetFolders(const TString& kindFolderName,
                                                       const TString& subFolder) {
  std::vector<TPresetFolder> folders;
  const std::shared_ptr<const TContentLibraryList> libraries = InstalledContentLibraries();
  for (const TPtr<TKorvaneContentLibrary>& library : *libraries) {
    TDirectory folder = library->LibraryFolder();
    folder.Append(kindFolderName).Append(subFolder);
    if (folder.Exists()) {
      folders.push_back({folder, library->mName.Value()});
    }
  }
  return folders;
}
