/*
 * Gives a document node a selected preset and the operations on it: listing, applying, stepping,
 * importing, saving, renaming and deleting. Presets are addressed by one index that runs through
 * the factory list and then the user list, with index 0 reserved for the initial settings, which
 * have no file. The selection is stored as name and library, so its index is searched again
 * whenever it is needed. Operations that change the user's files finish by marking the cached list
 * stale and broadcasting, which makes nodes of the same type announce a new list. File and
 * selection operations belong on the GUI thread.
 */
#include "model/devices/PresetDocumentNode.h"

#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/core/WeakPtr.h"
#include "base/desktop/FileDialogs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/TextOrdering.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/DocumentTypeRegistry.h"
#include "document/NamingRules.h"
#include "model/devices/PresetFileCache.h"
#include "model/devices/PresetLibraries.h"
#include "model/devices/PresetListChangedBroadcast.h"
#include "model/devices/PresetNaming.h"
#include "model/hooks/FileHandlerHook.h"

#include <utility>

namespace {

constexpr int kPresetErrorSeverity = 2;
// Undo steps of preset operations never merge; the interval only completes the naming.
constexpr float kPresetManeuverMergeInterval = 2000.0f;
constexpr int kPresetAnswerYes = 1;
constexpr int kPresetAnswerNo = 0;

const char16_t kInvalidPresetNameText[] =
    u"A preset name must not contain the letters '/\\|*?<>:\"'\nPlease use a different name.";

void ShowPresetError(const TString& text) { ShowStatusMessage(ExpandProductPlaceholders(text), kPresetErrorSeverity); }

void ShowPresetError(const char16_t* messageTemplate, const TString& argument) {
  ShowStatusMessage(FormatWithString(TString(messageTemplate), argument), kPresetErrorSeverity);
}

// The extension of a file pattern: "*.xkdp" gives ".xkdp".
TString PresetPatternExtension(const TString& pattern) {
  TString extension = pattern;
  extension.RemoveAll(TString(u"*"));
  return extension;
}

// Removes a member for the lifetime of the scope and registers it again, under the same name
// and flags, at its end (also when saving throws).
class TRemovedPresetMemberScope {
public:
  TRemovedPresetMemberScope(TDocumentNode& node, TSerializable& member)
      : mNode(node), mMember(member), mRegistration(node.RemoveObservableMember(member)) {}
  ~TRemovedPresetMemberScope() {
    // Zero flags mean that the member was not registered when the scope began, so nothing is added
    // at its end.
    if (mRegistration.mFlags != 0) {
      mNode.AddObservableMember(mMember, mRegistration.mElementName, mRegistration.mFlags);
    }
  }
  TRemovedPresetMemberScope(const TRemovedPresetMemberScope&) = delete;
  TRemovedPresetMemberScope& operator=(const TRemovedPresetMemberScope&) = delete;

private:
  TDocumentNode& mNode;
  TSerializable& mMember;
  TDocumentNode::TMemberRegistration mRegistration;
};

}  // namespace

TPresetDocumentNode::TPresetDocumentNode()
    : mSelectedPresetName(GetInitPresetName()),
      mSelectedPresetLibrary(GetFactoryContentLibraryName()),
      mSelectedPresetIsModified(false) {
  const int flags = kXmlReadWrite | kUndoable;
  AddObservableMember(mSelectedPresetName, LUMBO_MEMBER_ELEMENT_NAME(mSelectedPresetName), flags);
  AddObservableMember(mSelectedPresetLibrary, LUMBO_MEMBER_ELEMENT_NAME(mSelectedPresetLibrary), flags);
  AddObservableMember(mSelectedPresetIsModified, LUMBO_MEMBER_ELEMENT_NAME(mSelectedPresetIsModified),
                      flags);
  // There may be no broadcast, in which case the node works but hears nothing of other nodes'
  // changes. Delivery is asked for in the observer's role, since a change can be announced from
  // elsewhere.
  if (TPresetListChangedBroadcast* broadcast = PresetListChangedBroadcast()) {
    broadcast->AddNotifier(this, &TPresetDocumentNode::OnPresetListBroadcast, TObservable::kDeliverInObserverRole);
  }
  InitTypeName();
}

// The observer base detaches from the broadcast.
TPresetDocumentNode::~TPresetDocumentNode() = default;

// ---- the subclass's defaults

TPresetKind TPresetDocumentNode::PresetKind() const { return {}; }

TString TPresetDocumentNode::PresetTypeName() const { return PresetKind().typeName; }

std::vector<TPresetFolder> TPresetDocumentNode::PresetFolderNames() const {
  const TPresetKind kind = PresetKind();
  // A kind without a folder has no preset files at all, so the library functions are not asked
  // with an empty name.
  if (kind.folder.IsEmpty()) {
    return {};
  }
  switch (kind.factoryFolders) {
    case TPresetKind::kFactoryAndInstalledLibraries:
      return GetLibraryPresetFolders(kind.folder, kind.subFolder);
    case TPresetKind::kUserAndInstalledLibraries:
      return GetUserAndInstalledLibraryFolders(kind.folder);
    case TPresetKind::kFactoryLibrary:
      break;
  }
  return GetFactoryLibraryFolders(kind.folder, kind.subFolder);
}

TDirectory TPresetDocumentNode::PresetFolderName() const {
  const TPresetKind kind = PresetKind();
  return kind.folder.IsEmpty() ? TDirectory() : GetUserLibraryFolder(kind.folder, kind.subFolder);
}

TString TPresetDocumentNode::PresetFileFilter() const { return PresetKind().fileFilter; }

TStringDeque TPresetDocumentNode::PresetFileExtensions() const {
  TPresetKind kind = PresetKind();
  // A file handler kind of 0 or more takes precedence over the kind's own filter; a negative one
  // means that there is no handler. With neither, the list of patterns is empty.
  if (kind.fileHandlerKind >= 0) {
    return FileHandlerExtensions(kind.fileHandlerKind);
  }
  if (kind.fileFilter.IsEmpty()) {
    return {};
  }
  return {std::move(kind.fileFilter)};
}

TDirectory TPresetDocumentNode::PresetImportFolder() const { return TDirectory(); }

TDirectory TPresetDocumentNode::PresetSaveFolder() const { return PresetFolderName(); }

bool TPresetDocumentNode::HasPresetComments() const { return false; }

TStringDeque TPresetDocumentNode::PresetComments() const { return {}; }

TStringDeque TPresetDocumentNode::PresetFileComments(const TString&) const { return {}; }

TObservableBang& TPresetDocumentNode::PresetChangedObservable() { return mPresetChanged; }

// ---- the modified flag

void TPresetDocumentNode::OnModified() {
  // While a preset is being applied its parameter changes arrive here too, and they must not mark
  // the fresh selection as modified. The scope below covers the write of the flag itself, which
  // can report a modification in turn and would otherwise re-enter this method.
  if (mApplying) {
    return;
  }
  const TApplyingScope applying(*this);
  mSelectedPresetIsModified = true;
}

void TPresetDocumentNode::OnBeforeLoading() {
  // Whatever is loaded next brings its own selection or none, so the old name must not survive
  // beside new settings. LoadPresetKeepingSelection undoes this when the load fails.
  mSelectedPresetName = TString();
  mSelectedPresetLibrary = TString();
}

void TPresetDocumentNode::MarkPresetModified() {
  // Unlike OnModified this does not look at mApplying first, so the flag is set even in the middle
  // of an apply.
  const TApplyingScope applying(*this);
  mSelectedPresetIsModified = true;
}

void TPresetDocumentNode::ClearPresetModified() {
  const TApplyingScope applying(*this);
  mSelectedPresetIsModified = false;
}

// ---- lists

namespace {

// The instance's cached list of the key; without a cache (outside an instance) the list is
// read from the disk into `uncached` now.
template <class TSource>
const std::vector<TPresetInfo>& CachedPresetList(const TDirectory& key, TSource& source,
                                                 std::vector<TPresetInfo>& uncached) {
  // The result refers either to the cache's list or to `uncached`. Callers therefore pass a member
  // for the latter; a local list would be gone when they return the reference.
  if (TPresetFileCache* cache = TPresetFileCache::Instance()) {
    return cache->GetPresetsFrom(key, source);
  }
  std::vector<TPresetFolder> folders;
  TStringDeque patterns;
  std::vector<TPresetInfo> initialEntries;
  source(folders, patterns, initialEntries);
  uncached = TPresetFileCache::BuildPresetList(folders, patterns, initialEntries);
  return uncached;
}

}  // namespace

const std::vector<TPresetInfo>& TPresetDocumentNode::FactoryPresets() {
  std::vector<TPresetFolder> factoryFolders = PresetFolderNames();
  // The first folder alone identifies the list in the cache. The key is copied before the source
  // runs, because the source moves the folders away and can therefore fill a list only once per
  // call.
  const TDirectory key = factoryFolders.empty() ? TDirectory() : factoryFolders.front().folder;
  // Patterns and the "Init" entry are made only when the list is looked at again.
  auto source = [&](std::vector<TPresetFolder>& folders, TStringDeque& patterns,
                    std::vector<TPresetInfo>& initialEntries) {
    folders = std::move(factoryFolders);
    patterns = PresetFileExtensions();
    // The initial entry has no path, which marks it as a preset without a file. FindPresetIndex
    // and ApplyPresetAt count on it being entry 0 of the list.
    initialEntries.push_back({GetFactoryContentLibraryName(), GetInitPresetName(), TString()});
  };
  return CachedPresetList(key, source, mUncachedFactoryPresets);
}

const std::vector<TPresetInfo>& TPresetDocumentNode::UserPresets() {
  const TDirectory key = PresetFolderName();
  auto source = [&](std::vector<TPresetFolder>& folders, TStringDeque& patterns, std::vector<TPresetInfo>&) {
    // One folder with one library name, and no initial entry: that belongs to the factory list
    // alone.
    folders.push_back({key, GetUserLibraryName()});
    patterns = PresetFileExtensions();
  };
  return CachedPresetList(key, source, mUncachedUserPresets);
}

int TPresetDocumentNode::PresetCount() {
  const int factoryCount = static_cast<int>(FactoryPresets().size());
  return factoryCount + static_cast<int>(UserPresets().size());
}

std::vector<TPresetInfo> TPresetDocumentNode::AllPresets() {
  // A copy, so that the user entries can be appended without touching the cached factory list. The
  // resulting order is the one that preset indices refer to.
  std::vector<TPresetInfo> presets = FactoryPresets();
  const std::vector<TPresetInfo>& user = UserPresets();
  presets.insert(presets.end(), user.begin(), user.end());
  return presets;
}

TPresetInfo TPresetDocumentNode::PresetAt(int index) {
  if (index < 0) {
    return {};
  }
  const std::vector<TPresetInfo>& factory = FactoryPresets();
  if (index < static_cast<int>(factory.size())) {
    return factory[static_cast<std::size_t>(index)];
  }
  // The factory count is taken before UserPresets is called, so the factory reference is not used
  // after a second list may have been loaded. With 10 factory entries, index 12 is user entry 2.
  // An index past both lists gives an empty info.
  const int factoryCount = static_cast<int>(factory.size());
  const std::vector<TPresetInfo>& user = UserPresets();
  const int userIndex = index - factoryCount;
  return userIndex < static_cast<int>(user.size()) ? user[static_cast<std::size_t>(userIndex)] : TPresetInfo{};
}

int TPresetDocumentNode::FindPresetIndex(const TString& name, const TString& library) {
  // The initial preset is answered without looking at the lists, so it is found even when they
  // would have to be read from disk.
  if (name == GetInitPresetName() && library == GetFactoryContentLibraryName()) {
    return 0;
  }
  const TString userLibrary = GetUserLibraryName();
  // An empty library means that the origin is unknown: user presets are searched first and win
  // over a factory preset of the same name. The user library's name limits the search to user
  // presets, and any other name to the factory list.
  if (library.IsEmpty() || library == userLibrary) {
    const std::vector<TPresetInfo>& user = UserPresets();
    for (std::size_t i = 0; i < user.size(); ++i) {
      if (user[i].name == name) {
        // User entries follow the factory ones: with 10 factory entries, user entry 2 has index
        // 12.
        return static_cast<int>(i + FactoryPresets().size());
      }
    }
  }
  if (!(library == userLibrary)) {
    const int factoryIndex = FindFactoryPresetIndex(name, library);
    if (factoryIndex != -1) {
      return factoryIndex;
    }
  }
  return -1;
}

int TPresetDocumentNode::FindFactoryPresetIndex(const TString& name, const TString& library) {
  const std::vector<TPresetInfo>& factory = FactoryPresets();
  for (std::size_t i = 0; i < factory.size(); ++i) {
    // Several installed libraries can hold the same name; with an empty library the first of them
    // in list order is taken.
    if (factory[i].name == name && (library.IsEmpty() || factory[i].library == library)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TStringDeque TPresetDocumentNode::PresetCommentsAt(int index) {
  const TPresetInfo info = PresetAt(index);
  // The initial preset and an index out of range both come back without a path, and there is no
  // file to read comments from.
  return info.path.IsEmpty() ? TStringDeque() : PresetFileComments(info.path);
}

// ---- the selection

int TPresetDocumentNode::SelectedPresetIndex() {
  return FindPresetIndex(mSelectedPresetName.Value(), mSelectedPresetLibrary.Value());
}

TPresetInfo TPresetDocumentNode::SelectedPresetInfo() {
  // Name and library are reported as stored even if no list has the preset any more. Only the path
  // depends on the search and stays empty then, so an empty path does not mean that nothing is
  // selected.
  TPresetInfo info{mSelectedPresetLibrary.Value(), mSelectedPresetName.Value(), TString()};
  const int index = SelectedPresetIndex();
  if (index != -1) {
    info.path = PresetAt(index).path;
  }
  return info;
}

TString TPresetDocumentNode::GetSelectedPresetName() { return SelectedPresetInfo().name; }
TString TPresetDocumentNode::GetSelectedPresetLibrary() { return SelectedPresetInfo().library; }
TString TPresetDocumentNode::GetSelectedPresetPath() { return SelectedPresetInfo().path; }

bool TPresetDocumentNode::IsUserPresetSelected() {
  // The library name alone is not enough: after the file was deleted elsewhere the selection still
  // names the user library, but the search no longer finds it.
  return mSelectedPresetLibrary.Value() == GetUserLibraryName() && SelectedPresetIndex() != -1;
}

void TPresetDocumentNode::SetSelectedPreset(const TString& name, const TString& library) {
  // Selecting the same preset again sends no change event.
  if (mSelectedPresetName.Value() == name && mSelectedPresetLibrary.Value() == library) {
    return;
  }
  // One pair of notifications encloses both writes, so a listener that waits for the did-change
  // code sees the new name together with its library, never one half of the pair.
  mPresetChanged.Notify(TObservable::kWillChange);
  mSelectedPresetName = name;
  mSelectedPresetLibrary = library;
  mPresetChanged.Notify(TObservable::kDidChange);
}

void TPresetDocumentNode::SelectUnmodified(const TString& name, const TString& library) {
  // The scope keeps OnModified out while name and library are written, and the flag is cleared
  // last, so the preset ends up selected and unmodified.
  const TApplyingScope applying(*this);
  SetSelectedPreset(name, library);
  mSelectedPresetIsModified = false;
}

// ---- applying and stepping

bool TPresetDocumentNode::LoadPresetKeepingSelection(const TString& path) {
  // All three values are copied before LoadPreset, which can clear them. After a successful load
  // they are not restored: the caller has to select what it loaded.
  const TString name = mSelectedPresetName.Value();
  const TString library = mSelectedPresetLibrary.Value();
  const bool modified = mSelectedPresetIsModified.Value();
  if (LoadPreset(path)) {
    return true;
  }
  // Reading the file began by clearing the selection (OnBeforeLoading): put it back.
  const TApplyingScope applying(*this);
  mSelectedPresetName = name;
  mSelectedPresetLibrary = library;
  mSelectedPresetIsModified = modified;
  return false;
}

bool TPresetDocumentNode::ApplyPresetAt(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Entry 0 has no file, so the node's defaults are its content, and this path cannot fail.
  if (index == 0) {
    ResetToDefaults();
    SelectUnmodified(GetInitPresetName(), GetFactoryContentLibraryName());
    return true;
  }
  // Held by value: the name and library are still needed after the load, when a reference into a
  // list might no longer be good.
  const TPresetInfo info = PresetAt(index);
  if (!LoadPresetKeepingSelection(info.path)) {
    return false;
  }
  SelectUnmodified(info.name, info.library);
  return true;
}

bool TPresetDocumentNode::ApplyPreset(int index) {
  // The undo step is named before anything changes, so that the parameter changes of the load fall
  // under it. ApplyPresetAt leaves the naming to its caller.
  SetManeuverName(TString(u"Apply Preset"), kPresetManeuverMergeInterval);
  return ApplyPresetAt(index);
}

bool TPresetDocumentNode::ApplyPresetByName(const TString& name, const TString& library) {
  const int index = FindPresetIndex(name, library);
  // Caught here because ApplyPreset would go on with -1 and try to load an empty path.
  if (index == -1) {
    ShowPresetError(u"Preset '%s' does not or no longer exist and thus can not be applied.", name);
    return false;
  }
  return ApplyPreset(index);
}

void TPresetDocumentNode::SelectPreviousPreset() {
  const int count = PresetCount();
  const int index = SelectedPresetIndex();
  if (index != -1) {
    // Adding count before the remainder keeps the number from going negative: with 5 presets,
    // index 0 gives (0 + 5 - 1) % 5 = 4, the last one, while -1 % 5 would stay -1.
    ApplyPreset((index + count - 1) % count);
  } else if (count > 0) {
    ApplyPreset(count - 1);
  }
}

void TPresetDocumentNode::SelectNextPreset() {
  const int count = PresetCount();
  const int index = SelectedPresetIndex();
  if (index != -1) {
    // With 5 presets, index 4 wraps to (4 + 1) % 5 = 0. A selection that is in no list starts at
    // 0, as stepping back starts at the last entry.
    ApplyPreset((index + 1) % count);
  } else if (count > 0) {
    ApplyPreset(0);
  }
}

void TPresetDocumentNode::InitParameters() {
  // The open step is named once: it stays "Init Parameters".
  SetManeuverName(TString(u"Init Parameters"), kPresetManeuverMergeInterval);
  ApplyPreset(0);
}

bool TPresetDocumentNode::LoadPresetFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(TString(u"Load Preset"), kPresetManeuverMergeInterval);
  if (!LoadPresetKeepingSelection(path)) {
    return false;
  }
  // The file may lie anywhere, so no library is recorded. A later search then goes by name alone,
  // user presets before factory ones.
  SelectUnmodified(ExtractFileBaseNameForPatterns(path, PresetFileExtensions()), TString());
  return true;
}

bool TPresetDocumentNode::ImportPresetFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SetManeuverName(TString(u"Import Preset"), kPresetManeuverMergeInterval);
  // The selection and the broadcast wait until the file has arrived in the user folder; listeners
  // that read the list earlier would not find it.
  if (!ImportPresetFiles(path)) {
    return false;
  }
  SelectUnmodified(ExtractFileBaseNameForPatterns(path, PresetFileExtensions()), GetUserLibraryName());
  NotifyPresetListChanged();
  return true;
}

bool TPresetDocumentNode::ImportPresetFiles(const TString& path) {
  // Loading comes first, so a file that the node cannot read is never copied into the user's
  // library.
  if (!LoadPresetKeepingSelection(path)) {
    return false;
  }
  const TDirectory folder = PresetFolderName();
  if (!folder.Exists() && !folder.Create(true)) {
    ShowPresetError(u"Failed to create the user preset directory at: '%s'", folder.Path());
    return false;
  }
  // The copy keeps the extension of its source, where a newly saved preset takes that of the file
  // filter. The folder's path is joined without a separator, so it has to end with one.
  const TString destination = folder.Path() + ExtractFileBaseNameForPatterns(path, PresetFileExtensions()) + u"." +
                              ExtractFileExtension(path);
  // A file imported from where it would be copied to is there already: copying it onto itself
  // would send it to the Trash first and lose it.
  if (destination == path) {
    return true;
  }
  if (FileExists(destination) &&
      AskYesNo(TString(u"Overwrite existing user preset?"), TString(u"Confirm overwrite")) != kPresetAnswerYes) {
    return false;
  }
  if (!CopyFileOrFolder(path, destination)) {
    ShowStatusMessage(FormatWithStrings2(TString(u"Failed to copy the file '%s' to '%s' (unknown reason)."),
                                         destination, folder.Path()),
                      kPresetErrorSeverity);
    return false;
  }
  return true;
}

void TPresetDocumentNode::ShowImportPresetDialog(TPresetDialogDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString title = FormatWithString(TString(u"Import %s Preset"), PresetTypeName());
  // The dialog answers later, when the node may be gone, so the callback holds it weakly. `done`
  // is still called then, and on a cancelled dialog too, with false in both cases.
  const TWeakPtr<TPresetDocumentNode> self(this);
  ShowOpenFileDialogAsync(PresetFileExtensions(), PresetImportFolder(), TString(), title,
                          [self, done = std::move(done)](const TString& path) {
                            // The maneuver of the click that opened the dialog is over.
                            TPresetDocumentNode* node = self.Get();
                            const TManeuverScope step(node ? node->GetDocumentRoot() : nullptr);
                            const bool imported = node && !path.IsEmpty() && node->ImportPresetFile(path);
                            if (done) {
                              done(imported);
                            }
                          });
}

// ---- saving

TString TPresetDocumentNode::UserPresetPath(const TString& name) const {
  // With the filter "*.xkdp" the name "Deep" gives "Deep.xkdp" directly behind the folder's path.
  return PresetFolderName().Path() + name + PresetPatternExtension(PresetFileFilter());
}

bool TPresetDocumentNode::SaveUserPresetAs(const TString& name, bool askBeforeOverwriting) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!IsValidPresetName(name)) {
    ShowPresetError(TString(kInvalidPresetNameText));
    return false;
  }
  TDirectory folder = PresetFolderName();
  // Adds the folder part that the name may carry, so that the directory in which the file will
  // really lie is created before saving.
  folder.Append(ExtractDirectory(name).Path());
  if (!folder.Exists() && !folder.Create(true)) {
    ShowPresetError(u"Failed to create preset directory: '%s'\n\nPlease make sure that the folder is not write protected.",
                    folder.Path());
    return false;
  }
  const TString path = UserPresetPath(name);
  // The question comes after the name and folder checks, so the user is not asked about a save
  // that could not happen anyway.
  if (askBeforeOverwriting && FileExists(path) &&
      AskYesNo(TString(u"Overwrite existing preset?"), TString(u"Confirm overwrite")) != kPresetAnswerYes) {
    return false;
  }
  return SavePresetFile(path);
}

bool TPresetDocumentNode::SavePresetFile(const TString& path) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The inner block ends before the selection is updated, so that both members are registered with
  // the document again when their new values are written.
  bool saved = false;
  {
    // A preset file holds the sound, not which preset the node had selected.
    const TRemovedPresetMemberScope withoutName(*this, mSelectedPresetName);
    const TRemovedPresetMemberScope withoutModified(*this, mSelectedPresetIsModified);
    saved = SavePreset(path);
  }
  if (!saved) {
    return false;
  }
  const TDirectory userFolder = PresetFolderName();
  const TStringDeque patterns = PresetFileExtensions();
  // Only files below the user folder appear in the user list, so only they get its library name
  // and a broadcast. Their name is worked out from the user folder as well as the path. Files
  // elsewhere are selected by base name with an empty library.
  if (ExtractDirectory(path).IsSameOrSubDirectoryOf(userFolder)) {
    SelectUnmodified(PresetNameOfFile(path, userFolder, patterns), GetUserLibraryName());
    NotifyPresetListChanged();
  } else {
    const TApplyingScope applying(*this);
    SetSelectedPreset(ExtractFileBaseNameForPatterns(path, patterns), TString());
  }
  return true;
}

void TPresetDocumentNode::ShowSavePresetDialog(TPresetDialogDone done) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TString selectedPath = GetSelectedPresetPath();
  TString defaultName = ExtractFileBaseName(selectedPath);
  // Without a file, as for the initial preset, the selected name is suggested, with characters
  // that a file name cannot hold replaced.
  if (defaultName.IsEmpty()) {
    defaultName = ReplaceInvalidFileNameChars(GetSelectedPresetName(), false);
  }
  TDirectory folder = PresetSaveFolder();
  const TDirectory selectedFolder = ExtractDirectory(selectedPath);
  // A selected user preset opens the dialog in its own folder, sub-folders included. A factory
  // preset fails this test, so saving starts in the save folder and not inside the factory
  // content. The empty path is excluded explicitly.
  if (!selectedPath.IsEmpty() && selectedFolder.Path().StartsWithNoCase(PresetFolderName().Path())) {
    folder = selectedFolder;
  }
  // If the folder cannot be created the dialog still opens, with no starting folder given.
  if (!folder.IsEmpty() && !folder.Exists() && !folder.Create(true)) {
    folder = TDirectory();
  }
  const TString title = FormatWithString(TString(u"Save %s Preset"), PresetTypeName());
  const TWeakPtr<TPresetDocumentNode> self(this);
  ShowSaveFileDialogAsync({PresetFileFilter()}, folder, defaultName, title,
                          [self, done = std::move(done)](const TString& path) {
                            TPresetDocumentNode* node = self.Get();
                            const bool saved = node && !path.IsEmpty() && node->SavePresetFile(path);
                            if (done) {
                              done(saved);
                            }
                          });
}

// ---- renaming, deleting and moving

bool TPresetDocumentNode::RenamePreset(int index, const TString& newName) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index == -1) {
    ShowPresetError(TString(u"Can not rename a preset which was not (yet) saved."));
    return false;
  }
  // Factory entries come first in the index, so comparing with their count is enough: with 10 of
  // them, index 9 is refused and index 10 is the first user preset.
  if (index < static_cast<int>(FactoryPresets().size())) {
    ShowPresetError(TString(u"Can not rename factory presets!"));
    return false;
  }
  if (!IsValidPresetName(newName)) {
    ShowPresetError(TString(kInvalidPresetNameText));
    return false;
  }
  // The selection and the old path are read before the file moves, because afterwards the same
  // index can stand for another preset.
  const bool wasSelected = index == SelectedPresetIndex();
  const TString oldPath = PresetAt(index).path;
  const TString newPath = UserPresetPath(newName);
  if (FileExists(newPath) &&
      AskYesNo(TString(u"A preset with the given name already exists.\nDo you want to overwrite it?"),
               TString(u"Confirm overwrite")) == kPresetAnswerNo) {
    return false;
  }
  if (!MovePresetFile(oldPath, newPath)) {
    return false;
  }
  if (wasSelected) {
    const TApplyingScope applying(*this);
    // Only the name changes. The library and the modified flag stay, since renaming does not touch
    // the settings.
    SetSelectedPreset(newName, mSelectedPresetLibrary.Value());
  }
  NotifyPresetListChanged();
  return true;
}

bool TPresetDocumentNode::DeletePreset(int index, bool askForConfirmation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (index == -1) {
    ShowPresetError(TString(u"Can not delete a preset which was not (yet) saved."));
    return false;
  }
  if (index < static_cast<int>(FactoryPresets().size())) {
    ShowPresetError(TString(u"Can not delete factory presets!"));
    return false;
  }
  const TPresetInfo info = PresetAt(index);
  // The list can be older than the disk, so the file is looked up again before the user is asked
  // to confirm.
  if (info.path.IsEmpty() || !FileExists(info.path)) {
    ShowPresetError(TString(u"The preset does not or no longer exist!"));
    return false;
  }
  if (askForConfirmation &&
      AskYesNo(FormatWithString(TString(u"Are you sure that you want to delete the preset '%s'?"), info.path),
               TString(u"Confirm delete")) != kPresetAnswerYes) {
    return false;
  }
  // Determined before the removal, while the index still refers to this preset.
  const bool wasSelected = index == SelectedPresetIndex();
  if (!RemovePresetFile(info.path)) {
    ShowPresetError(u"Failed to remove the preset file (%s)!", info.path);
    return false;
  }
  if (wasSelected) {
    // The settings stay as they were and no longer match a preset.
    const TApplyingScope applying(*this);
    SetSelectedPreset(GetInitPresetName(), GetFactoryContentLibraryName());
    mSelectedPresetIsModified = true;
  }
  NotifyPresetListChanged();
  return true;
}

bool TPresetDocumentNode::MovePresetFile(const TString& oldPath, const TString& newPath) {
  const TDirectory oldFolder = ExtractDirectory(oldPath);
  const TDirectory newFolder = ExtractDirectory(newPath);
  // Within one folder a plain move does the renaming. The comparison ignores case, so a folder
  // spelled differently only in case is not treated as another one.
  if (CompareStringsNoCase(oldFolder.Path(), newFolder.Path()) == 0) {
    return MoveFileOrFolder(oldPath, newPath);
  }
  // The chain stops at the first failure, so the original goes to the recycle bin only once its
  // copy exists.
  if ((!newFolder.Exists() && !newFolder.Create(true)) || !CopyFileOrFolder(oldPath, newPath) ||
      !MoveToRecycleBin(oldPath)) {
    return false;
  }
  // A sub-folder emptied by the move goes too.
  if (oldFolder.IsSubDirectoryOf(PresetFolderName()) && !oldFolder.HasSubDirectories() &&
      oldFolder.FileNames({TString(u"*.*")}).empty()) {
    oldFolder.Remove();
  }
  return true;
}

bool TPresetDocumentNode::RemovePresetFile(const TString& path) { return MoveToRecycleBin(path); }

// ---- the preset-list broadcast

void TPresetDocumentNode::NotifyPresetListChanged() {
  if (TPresetFileCache* cache = TPresetFileCache::Instance()) {
    // The cache is marked before the broadcast, because listeners may ask for the list as soon as
    // they are told and would otherwise get the old one.
    cache->MarkStale(PresetFolderName());
  }
  if (TPresetListChangedBroadcast* broadcast = PresetListChangedBroadcast()) {
    // Sent even when the value is unchanged: two saves in a row by nodes of one type carry the
    // same type name, and the second has to be heard as well.
    broadcast->SetValueAlways(DynamicTypeNameOf(this));
  }
}

void TPresetDocumentNode::OnPresetListBroadcast(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  // The value names the type whose presets changed, and an empty one concerns all types. The cast
  // relies on this handler being registered with the preset-list broadcast alone. The node that
  // sent the change passes the test too, so its own listeners are told the same way.
  const TString& className = static_cast<TPresetListChangedBroadcast*>(sender)->Value();
  if (className.IsEmpty() || className == DynamicTypeNameOf(this)) {
    mPresetListChanged.Notify(TObservable::kDidChange);
  }
}
