// The product's preference document, its repair after loading and the change channel that
// keeps the instances' preferences in step.

#include "shell/prefs/LumboPrefs.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "audio_io/audio/AudioIO.h"
#include "audio_io/midi/MidiIO.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/ReadableException.h"
#include "base/threads/HostCallGate.h"
#include "base/threads/ThreadManager.h"
#include "devices/native/KorvaneTrackDspsPrefs.h"
#include "document/NamingRules.h"
#include "gui/core/BaseViewsPrefs.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/NodeListPreset.h"
#include "model/devices/PresetLibraries.h"
#include "model/prefs/PlayerPrefs.h"
#include "views/browser/DiskBrowserPreferences.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/prefs/KorvaneSongViewsPrefs.h"
#include "views/prefs/PatternEditorPrefs.h"
#include "views/prefs/SampleEditorPrefs.h"

#include <algorithm>
#include <new>

namespace {

// Process-wide; changed only while instances are created and released, which never overlap.
TObservableBaseType<unsigned long long>* gPreferencesChangeChannel = nullptr;
// The number of AddPreferencesUser calls not yet matched by ReleasePreferences. The change channel
// exists exactly while this is above 0.
int gPreferencesUserCount = 0;

// The smallest window a loaded file may ask for; OnAfterLoading applies it to each side
// separately.
constexpr int kMinimumWindowWidth = 1080;
constexpr int kMinimumWindowHeight = 600;

// The constructor creates the missing ones in the user library. Each name is appended to the
// library's path as it stands and ends in '/' itself.
const char16_t* const kUserLibraryFolders[] = {
    u"Effect Chains/", u"Effect Presets/", u"Instruments/",    u"Modulation Sets/",
    u"Multi-Samples/", u"Phrases/",        u"Phrase Scripts/", u"Samples/",
};

// The element name in the file is derived from the member's name given as text, so changing that
// text also changes the name under which the value is stored.
TString PrefsElement(const char16_t* memberName) { return MemberNameToElementName(TString(memberName)); }

// The folder's path up to and including its second-to-last '/': the parent of ".../a/b/" is
// ".../a/"; a path with fewer than two separators stays.
TString ParentFolderPathOf(const TString& folder) {
  // The scan runs from the end, so the trailing '/' counts as the first separator. In "/x/y/" the
  // second one is at index 2, which gives "/x/".
  int separators = 0;
  for (int at = folder.Length() - 1; at >= 0; --at) {
    if (folder[at] == u'/' && ++separators == 2) {
      return folder.SubString(0, at + 1);
    }
  }
  return folder;
}

// A stored tree whose unfolded root is named `rootName`, with the selected name.
TPtr<TNodeListPreset> NewBrowsedFolderEntry(const TString& rootName, const TString& selectedName) {
  const TPtr<TNodeListViewNode> root(new TNodeListViewNode(rootName));
  root->SetFolded(false);
  return TPtr<TNodeListPreset>(new TNodeListPreset(root, selectedName));
}

// Removes from the end and appends new nodes until the list holds `count`.
template <class TNode, class TMake>
void FitDocumentList(TDocumentList<TNode>& list, int count, TMake make) {
  // At most one of the two loops does anything. With a count of 4, a list of 5 loses its last
  // entry and a list of 2 gets two new ones; the entries that stay keep their places and values.
  while (list.Count() > count) {
    list.RemoveAt(list.Count() - 1);
  }
  while (list.Count() < count) {
    list.AppendNode(make().Get());
  }
}

// The same fitting for lists of observables. One pad value serves for all the missing places,
// whereas FitDocumentList has to make a new node for each.
template <class TElement, class TPad>
void FitObservableList(TObservableList<TElement>& list, int count, const TPad& pad) {
  while (list.Count() > count) {
    list.RemoveAt(list.Count() - 1);
  }
  while (list.Count() < count) {
    list.Append(pad);
  }
}

// The sizes are compared first because std::equal in this form reads the second range as far as
// the first one reaches, which would run past the end of a shorter second list.
bool SameLines(const TStringDeque& first, const TStringDeque& second) {
  return first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin());
}

}  // namespace

// ---- the document

class TLumboPrefs::TChangeChannelListener : public TObserver {
public:
  // Acts for the GUI role. The owner is a plain pointer that the document's destructor sets to
  // null, and a notification that finds null does nothing.
  explicit TChangeChannelListener(TLumboPrefs* owner) : TObserver(kThreadRoleGui), mOwner(owner) {}
  void OnChannelChanged(TObservable*, int code) {
    if (mOwner) {
      mOwner->OnPreferencesFileChanged(code);
    }
  }
  TLumboPrefs* mOwner;
};

// The disk browsers' stored folders, answered from the lists of this document.
class TLumboPrefs::TBrowserPreferences : public TDiskBrowserPreferences {
public:
  explicit TBrowserPreferences(TLumboPrefs& owner) : mOwner(owner) {}

  // A mode or index outside the stored lists answers null, as do the other lookups by mode below,
  // so callers have to check the result.
  TNodeListPreset* FolderPreset(int mode, int index) override {
    TDocumentList<TDocumentList<TNodeListPreset>>& modes = mOwner.DirectoryPresets();
    if (mode < 0 || mode >= modes.Count()) {
      return nullptr;
    }
    TDocumentList<TNodeListPreset>& presets = *modes.At(mode);
    return index >= 0 && index < presets.Count() ? presets.At(index) : nullptr;
  }
  TNodeListPreset* LastBrowsedFolder(int mode) override {
    TDocumentList<TNodeListPreset>& folders = mOwner.LastBrowsedDirectories();
    return mode >= 0 && mode < folders.Count() ? folders.At(mode) : nullptr;
  }
  TDocumentList<TNodeListPreset>* FolderPresets(int mode) override {
    TDocumentList<TDocumentList<TNodeListPreset>>& modes = mOwner.DirectoryPresets();
    return mode >= 0 && mode < modes.Count() ? modes.At(mode) : nullptr;
  }
  TObservableEnum<TDiskBrowserView::TSortOption>* SortOption(int mode) override {
    return EntryOf(mOwner.mFileListSortOptions, mode);
  }
  TObservableBaseType<bool>* ShowAllFiles(int mode) override { return EntryOf(mOwner.mFileListShowAllOptions, mode); }
  TObservableBaseType<bool>* ShowSize(int mode) override { return EntryOf(mOwner.mFileListShowSize, mode); }
  TObservableBaseType<bool>* ShowModificationDate(int mode) override {
    return EntryOf(mOwner.mFileListShowModificationDate, mode);
  }
  TObservableBaseType<bool>* ShowSearchField(int mode) override {
    return EntryOf(mOwner.mFileListShowSearchFieldOptions, mode);
  }
  TObservableBaseType<TString>* SearchText(int mode) override {
    return EntryOf(mOwner.mFileListSearchFieldStrings, mode);
  }
  TObservable& Reloaded() override { return mOwner.LoadedObservable(); }
  // A save of the document itself, which tells the other instances.
  void SavePreferences() override { mOwner.TApplicationPreferences::Save(); }

private:
  template <class TEntry>
  static TEntry* EntryOf(TObservableList<TEntry>& list, int mode) {
    // The pointer leads to the entry inside the document's list. A repair after loading may
    // shorten that list, so the pointer should not be kept across a load.
    return mode >= 0 && mode < list.Count() ? list.At(mode) : nullptr;
  }

  // A plain reference is enough: the document owns this object and uninstalls it in its
  // destructor.
  TLumboPrefs& mOwner;
};

// Picks up the other subsystems' preferences as they are now, so those must exist before this
// document; one made later does not become part of it. The instance's own global storage must be
// current as well, since its index is kept here for reloads that other instances set off.
TLumboPrefs::TLumboPrefs()
    : mpAudioIO(TAudioIO::Instance()),
      mpMidiIO(TMidiIO::Instance()),
      mpBaseViewsPrefs(TBaseViewsPrefs::Instance()),
      mpPlayerPrefs(TPlayerPrefs::Instance()),
      mpPatternEditorPrefs(TPatternEditorPrefs::Instance()),
      mpSampleEditorPrefs(TSampleEditorPrefs::Instance()),
      mpInstrumentEditorPrefs(TInstrumentEditorPrefs::Instance()),
      mpKorvaneTrackDspsPrefs(TKorvaneTrackDspsPrefs::Instance()),
      mpSongViewsPrefs(TKorvaneSongViewsPrefs::Instance()),
      mpSkinColors(TSkinColors::Instance()),
      mpDirectoryPresets(new TDocumentList<TDocumentList<TNodeListPreset>>()),
      mpLastBrowsedDirectories(new TDocumentList<TNodeListPreset>()),
      mGlobalStorageIndex(CurrentGlobalStorageIndex()) {
  // These are starting values, set before a file is read. A loaded file may replace them, apart
  // from the few that OnAfterLoading sets again.
  ApplyProductValues();

  // Preferences another subsystem did not make are left out of the file rather than lost
  // from it: nothing here stands in for them.
  const auto adopt = [this](TDocumentNode* child, const char16_t* memberName) {
    if (child) {
      AddNodeMember(child, PrefsElement(memberName), kXmlReadWrite);
    }
  };
  AddXmlComment(TString(u"External Prefs"));
  adopt(mpAudioIO.Get(), u"mpAudioIO");
  adopt(mpMidiIO.Get(), u"mpMidiIO");
  adopt(mpBaseViewsPrefs.Get(), u"mpBaseViewsPrefs");
  adopt(mpPlayerPrefs.Get(), u"mpPlayerPrefs");
  adopt(mpPatternEditorPrefs.Get(), u"mpPatternEditorPrefs");
  adopt(mpSampleEditorPrefs.Get(), u"mpSampleEditorPrefs");
  adopt(mpInstrumentEditorPrefs.Get(), u"mpInstrumentEditorPrefs");
  adopt(mpKorvaneTrackDspsPrefs.Get(), u"mpKorvaneTrackDspsPrefs");
  adopt(mpSongViewsPrefs.Get(), u"mpSongViewsPrefs");
  AddXmlComment(TString(u"Skin Colors"));
  adopt(mpSkinColors.Get(), u"mpSkinColors");
  AddXmlComment(TString(u"Disk Browser"));
  // The document makes these two lists itself, so unlike the adopted preferences they need no null
  // check.
  AddNodeMember(mpDirectoryPresets.Get(), PrefsElement(u"mpDirectoryPresets"), kXmlReadWrite);
  AddNodeMember(mpLastBrowsedDirectories.Get(), PrefsElement(u"mpLastBrowsedDirectories"), kXmlReadWrite);
  AddObservableListMember(mFileListShowAllOptions, PrefsElement(u"mFileListShowAllOptions"), kXmlReadWrite);
  AddObservableListMember(mFileListShowSearchFieldOptions, PrefsElement(u"mFileListShowSearchFieldOptions"),
                          kXmlReadWrite);
  AddObservableListMember(mFileListSearchFieldStrings, PrefsElement(u"mFileListSearchFieldStrings"), kXmlReadWrite);
  AddObservableListMember(mFileListSortOptions, PrefsElement(u"mFileListSortOptions"), kXmlReadWrite);
  AddObservableListMember(mFileListShowSize, PrefsElement(u"mFileListShowSize"), kXmlReadWrite);
  AddObservableListMember(mFileListShowModificationDate, PrefsElement(u"mFileListShowModificationDate"),
                          kXmlReadWrite);
  AddXmlComment(TString(u"Version Checks"));
  AddObservableMember(mAutomaticallyCheckForUpdates, PrefsElement(u"mAutomaticallyCheckForUpdates"), kXmlReadWrite);
  AddObservableMember(mLastIgnoredVersionUpdate, PrefsElement(u"mLastIgnoredVersionUpdate"), kXmlReadWrite);
  AddXmlComment(TString(u"Views"));
  AddObservableMember(mDiskBrowserIsVisible, PrefsElement(u"mDiskBrowserIsVisible"), kXmlReadWrite);
  AddObservableMember(mDiskBrowserWidth, PrefsElement(u"mDiskBrowserWidth"), kXmlReadWrite);
  AddObservableMember(mSampleNavigatorWidth, PrefsElement(u"mSampleNavigatorWidth"), kXmlReadWrite);
  AddObservableMember(mAlwaysStartInCompactMode, PrefsElement(u"mAlwaysStartInCompactMode"), kXmlReadWrite);
  // OnPreferencesFileChanged takes this registration out for the length of a reload and puts it
  // back afterwards.
  AddObservableMember(mEditorIsVisible, PrefsElement(u"mEditorIsVisible"), kXmlReadWrite);
  InitTypeName();

  // Starting from an empty outer list, the repair also does the first filling: kBrowserModeCount
  // inner lists with kDirectoryPresetsPerMode presets each.
  RepairDirectoryPresets();
  // Each list gets one entry per browser mode, and the same position means the same mode in all of
  // them. A list left shorter would make its lookup answer null for the last modes.
  for (int mode = 0; mode < kBrowserModeCount; ++mode) {
    const TString folder = DefaultLibraryFolderForBrowserMode(mode).Path();
    // The default folder is the selection and its parent the root of the tree: for a folder ending
    // in "Library/Samples/" the root ends in "Library/".
    mpLastBrowsedDirectories->AppendNode(NewBrowsedFolderEntry(ParentFolderPathOf(folder), folder).Get());
    mFileListSortOptions.Append(TObservableEnum<TDiskBrowserView::TSortOption>(TDiskBrowserView::kSortAlphabetic));
    mFileListShowSize.Append(TObservableBaseType<bool>(false));
    mFileListShowModificationDate.Append(TObservableBaseType<bool>(false));
    mFileListShowAllOptions.Append(TObservableBaseType<bool>(false));
    mFileListShowSearchFieldOptions.Append(TObservableBaseType<bool>(false));
    mFileListSearchFieldStrings.Append(TObservableBaseType<TString>(TString()));
  }

  // The result of Create is not looked at: when it answers false the folder stays missing and
  // construction goes on.
  const TDirectory library = GetUserLibraryPath();
  for (const char16_t* folder : kUserLibraryFolders) {
    const TDirectory subFolder(library.Path() + TString(folder));
    if (!subFolder.Exists()) {
      subFolder.Create(true);
    }
  }

  // The channel must have been made by AddPreferencesUser before this point. Without it the
  // document is not attached later either, and does not hear of the other instances' saves.
  if (gPreferencesChangeChannel) {
    mpChannelListener = new TChangeChannelListener(this);
    // Direct delivery is required: OnAfterSaving sets the channel back to 0 right after notifying,
    // so a posted call would no longer find out who saved.
    gPreferencesChangeChannel->AddNotifier(mpChannelListener.Get(), &TChangeChannelListener::OnChannelChanged,
                                           TObservable::kDeliverDirect);
  }
  // Installed at the end, when the lists that this object answers from are filled.
  mpBrowserPreferences = std::make_unique<TBrowserPreferences>(*this);
  InstallDiskBrowserPreferences(mpBrowserPreferences.get());
}

TLumboPrefs::~TLumboPrefs() {
  // Another document may have installed its own object in the meantime. Only this document's is
  // withdrawn, as the installed pointer would otherwise outlive the object.
  if (InstalledDiskBrowserPreferences() == mpBrowserPreferences.get()) {
    InstallDiskBrowserPreferences(nullptr);
  }
  if (mpChannelListener) {
    // The listener is reference counted and may outlive the document, so it loses its owner before
    // it is detached.
    mpChannelListener->mOwner = nullptr;
    if (gPreferencesChangeChannel) {
      gPreferencesChangeChannel->RemoveNotifier(mpChannelListener.Get(), &TChangeChannelListener::OnChannelChanged);
    }
  }
  // The adopted nodes were not made by this document, so they are taken out of it before it goes,
  // in the reverse of the order in which the constructor added them. A null one was never added.
  for (TDocumentNode* child :
       {static_cast<TDocumentNode*>(mpSkinColors.Get()), static_cast<TDocumentNode*>(mpSongViewsPrefs.Get()),
        static_cast<TDocumentNode*>(mpKorvaneTrackDspsPrefs.Get()),
        static_cast<TDocumentNode*>(mpInstrumentEditorPrefs.Get()),
        static_cast<TDocumentNode*>(mpSampleEditorPrefs.Get()),
        static_cast<TDocumentNode*>(mpPatternEditorPrefs.Get()), static_cast<TDocumentNode*>(mpPlayerPrefs.Get()),
        static_cast<TDocumentNode*>(mpBaseViewsPrefs.Get()), static_cast<TDocumentNode*>(mpMidiIO.Get()),
        static_cast<TDocumentNode*>(mpAudioIO.Get())}) {
    if (child) {
      RemoveNodeMember(child);
    }
  }
}

// The product's values for the other subsystems' preferences, before anything is loaded.
void TLumboPrefs::ApplyProductValues() {
  if (mpPlayerPrefs) {
    mpPlayerPrefs->mNumberOfConcurrentAudioThreads = 1;
    mpPlayerPrefs->mAutoPanicIsOn = false;
  }
  if (mpBaseViewsPrefs) {
    mpBaseViewsPrefs->mLockFocusToMiddleFrame = false;
    mpBaseViewsPrefs->mPresetChooserDialogAutoClose = false;
  }
  if (TGraphPortPrefs* graphPort = GraphPortPrefs()) {
    graphPort->mUseRightSideModifiersAsMappableKeys = true;
    graphPort->mWindowedModePosition = TPointT<int>(-1, -1);
    graphPort->mWindowedModeSize = TPointT<int>(1320, 720);
    graphPort->mWindowedModeIsMaximized = false;
  }
  if (mpPatternEditorPrefs) {
    mpPatternEditorPrefs->mPatternHSpacing = 2;
    mpPatternEditorPrefs->mPatternVSpacing = 2;
    mpPatternEditorPrefs->mPatternFont.SetEnumValue(kPatternFontNormal);
  }
  if (mpSampleEditorPrefs) {
    mpSampleEditorPrefs->mRenderSampleFxUseTrackDsps = false;
  }
}

// Saves without telling the other instances. The disk browser's SavePreferences names the base
// class's Save explicitly and so passes this by; its saves are announced.
void TLumboPrefs::Save() {
  // The earlier value is put back rather than false, so that a nested call does not end an outer
  // suppression. The catch does the same for a save that throws; otherwise the flag would stay set
  // and later saves would go unannounced.
  const bool wasSuppressed = mSuppressChangeBroadcast;
  mSuppressChangeBroadcast = true;
  try {
    TApplicationPreferences::Save();
  } catch (...) {
    mSuppressChangeBroadcast = wasSuppressed;
    throw;
  }
  mSuppressChangeBroadcast = wasSuppressed;
}

// Runs whatever the outcome of the read: a file that failed part-way is repaired as well.
void TLumboPrefs::OnAfterLoading(bool succeeded) {
  TApplicationPreferences::OnAfterLoading(succeeded);
  // In compact mode the editor starts hidden, whatever the file says. During a reload set off by
  // another instance the member is not registered, so this test fails and an open editor keeps its
  // state.
  if (mAlwaysStartInCompactMode.Value() && HasObservableMember(mEditorIsVisible)) {
    mEditorIsVisible = false;
  }
  if (mpBaseViewsPrefs) {
    // The file may hold other values for these settings, so the product's values are set again
    // after each load.
    mpBaseViewsPrefs->mLockFocusToMiddleFrame = false;
  }
  if (mpPlayerPrefs) {
    mpPlayerPrefs->mNumberOfConcurrentAudioThreads = 1;
    mpPlayerPrefs->mAutoPanicIsOn = false;
  }
  if (TGraphPortPrefs* graphPort = GraphPortPrefs()) {
    // Each side is raised on its own: 800 by 700 becomes 1080 by 700, while 1320 by 720 stays as
    // it is.
    const TPointT<int> size = graphPort->mWindowedModeSize.Value();
    graphPort->mWindowedModeSize =
        TPointT<int>(std::max(size.mX, kMinimumWindowWidth), std::max(size.mY, kMinimumWindowHeight));
  }
  // The repair comes before the bang, so that whoever is told of the load finds an entry for each
  // browser mode.
  RepairDiskBrowserLists();
  mLoadedBang.Notify(TObservable::kDidChange);
  // Remembers the file's text as the base for the comparison in OnAfterSaving. After a reload this
  // instance therefore does not announce again what another one has just written.
  mConfigFileLines = ReadConfigFileLines();
}

// A new inner list joins the outer one before it gets presets: only then does it know the
// element name of its items.
void TLumboPrefs::RepairDirectoryPresets() {
  FitDocumentList(*mpDirectoryPresets, kBrowserModeCount,
                  [] { return TPtr<TDocumentList<TNodeListPreset>>(new TDocumentList<TNodeListPreset>()); });
  for (int mode = 0; mode < kBrowserModeCount; ++mode) {
    // The inner lists are fitted too, including those that came from the file, as their lengths
    // may be off even when the outer count is right.
    FitDocumentList(*mpDirectoryPresets->At(mode), kDirectoryPresetsPerMode,
                    [] { return TPtr<TNodeListPreset>(new TNodeListPreset()); });
  }
}

void TLumboPrefs::RepairDiskBrowserLists() {
  RepairDirectoryPresets();
  const TString moduleFolder = ModuleDirectory().Path();
  // Entries missing from the file start at the module folder without a selection. The loop below
  // takes the empty selection as unset and puts the library folder there.
  FitDocumentList(*mpLastBrowsedDirectories, kBrowserModeCount,
                  [&moduleFolder] { return NewBrowsedFolderEntry(moduleFolder, TString()); });
  FitObservableList(mFileListSortOptions, kBrowserModeCount,
                    TObservableEnum<TDiskBrowserView::TSortOption>(TDiskBrowserView::kSortAlphabetic));
  // The padding values are the ones the constructor uses, so a mode missing from the file behaves
  // as in a new document.
  for (TObservableList<TObservableBaseType<bool>>* list : {&mFileListShowSize, &mFileListShowModificationDate,
                                                            &mFileListShowAllOptions, &mFileListShowSearchFieldOptions}) {
    FitObservableList(*list, kBrowserModeCount, TObservableBaseType<bool>(false));
  }
  FitObservableList(mFileListSearchFieldStrings, kBrowserModeCount, TObservableBaseType<TString>(TString()));

  for (int mode = 0; mode < kBrowserModeCount; ++mode) {
    const TString folder = DefaultLibraryFolderForBrowserMode(mode).Path();
    TNodeListPreset& entry = *mpLastBrowsedDirectories->At(mode);
    const TString& selected = entry.mSelectedNodeName.Value();
    // An entry stays when it has a root and its selected folder still exists. If the folder was
    // deleted or renamed since, the entry goes back to the default. Without a default folder there
    // is nothing better to offer, and the entry stays as it is.
    if (folder.IsEmpty() || (entry.mTreeInfo.Root() && !selected.IsEmpty() && TDirectory(selected).Exists())) {
      continue;
    }
    const TPtr<TNodeListViewNode> root(new TNodeListViewNode(ParentFolderPathOf(folder)));
    root->SetFolded(false);
    // Root and selection are replaced together, so that the selected folder lies below the root
    // shown.
    entry.mTreeInfo.SetRoot(root);
    entry.mSelectedNodeName = folder;
  }
}

void TLumboPrefs::OnAfterSaving(bool succeeded) {
  TApplicationPreferences::OnAfterSaving(succeeded);
  // A suppressed save returns before mConfigFileLines is renewed. The next announced save
  // therefore still compares with the older text, and the other instances then get the quiet
  // save's changes too.
  if (!succeeded || mSuppressChangeBroadcast) {
    return;
  }
  TStringDeque lines = ReadConfigFileLines();
  // The text on disk decides, so saving unchanged preferences does not make the other instances
  // reload.
  if (SameLines(lines, mConfigFileLines)) {
    return;
  }
  mConfigFileLines = std::move(lines);
  if (gPreferencesChangeChannel) {
    // The value names the saver while the listeners run, which they do inside this call. The reset
    // is silent because a second notification would start another round of reloads.
    gPreferencesChangeChannel->SetValue(reinterpret_cast<uintptr_t>(this));
    gPreferencesChangeChannel->SetValueSilently(0);
  }
}

// Runs on the saver's thread, and the saver's own listener is called as well. It recognises its
// address in the channel and returns, as its values are already those in the file.
void TLumboPrefs::OnPreferencesFileChanged(int code) {
  if (code != TObservable::kDidChange || !gPreferencesChangeChannel ||
      gPreferencesChangeChannel->Value() == reinterpret_cast<uintptr_t>(this)) {
    return;
  }
  // Locals end in reverse order, so the thread role is given back first, then the gate, and this
  // instance's storage is left last.
  const TGlobalStorageScope instance(mGlobalStorageIndex);
  // The saving thread acts in this instance's GUI role only inside the process's GUI side
  // (HostCallGate.h): a host call of this instance on another thread may be in the middle of a
  // step, nested in the Audio role's place, and a timer run may act in the role. A saver in a
  // host call or a timer run owns the gate already; any other saver (a thread serving its
  // instance's GUI role for good) is in no instance's GUI side and waits for the gate.
  const TScopedHostCallGate gate;
  const TScopedThreadRole guiRole(kThreadRoleGui);
  const TString path = ConfigFilePath();
  // With no file to read, the current values stay and no load is attempted.
  if (!TFile(path).Exists()) {
    return;
  }
  // The editor's visibility is each instance's own: it is left out of the reload.
  const TMemberRegistration editorVisibility = RemoveObservableMember(mEditorIsVisible);
  try {
    // A read error ends here and does not reach the instance that saved. The lists are repaired by
    // OnAfterLoading even then, and execution goes on to the registration below.
    LoadFromXmlFile(path);
  } catch (const TReadableException&) {
  }
  // Registered again with its former name and flags; without this, later saves would leave the
  // editor's visibility out of the file.
  AddObservableMember(mEditorIsVisible, editorVisibility.mElementName, editorVisibility.mFlags);
}

// ---- the preferences of the process's instances

void AddPreferencesUser() {
  // Only the step from 0 to 1 makes the channel. Its starting value 0 stands for no saver, as no
  // document has that address. An instance calls this before its preferences are created, or their
  // constructor finds no channel to listen to.
  if (gPreferencesUserCount++ == 0) {
    gPreferencesChangeChannel = new TObservableBaseType<unsigned long long>(0);
  }
}

int PreferencesUserCount() { return gPreferencesUserCount; }

// Null while there are no users. The pointer must not be kept past the last ReleasePreferences,
// which deletes the channel.
TObservableBaseType<unsigned long long>* PreferencesChangeChannel() { return gPreferencesChangeChannel; }

// Only running out of memory is turned into null; other exceptions reach the caller.
TApplicationPreferences* CreateLumboPrefs() {
  try {
    return new TLumboPrefs();
  } catch (const TOutOfMemoryException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The storage slot holds a reference of its own, which ReleaseApplicationPreferences gives back.
// When the creator answers null, the slot is set to null too and the caller gets null.
TApplicationPreferences* CreateApplicationPreferencesSingleton(TApplicationPreferences* (*creator)()) {
  TApplicationPreferences* preferences = creator();
  if (preferences) {
    preferences->AddReference();
  }
  // The cast picks the address of the TSingleton base, which need not equal that of the whole
  // object.
  SetGlobalStorageSlot(TApplicationPreferences::kGlobalStorageSlot,
                       preferences ? static_cast<TSingleton<TApplicationPreferences>*>(preferences) : nullptr);
  return preferences;
}

TApplicationPreferences* GetApplicationPreferences() { return TApplicationPreferences::Instance(); }

void ReleaseApplicationPreferences() {
  TApplicationPreferences* preferences = TApplicationPreferences::Instance();
  if (!preferences) {
    return;
  }
  // The save comes first, while the document can still be found through the slot. The slot is
  // emptied before the reference is given up, so that it does not point to a destroyed document.
  preferences->Save();
  SetGlobalStorageSlot(TApplicationPreferences::kGlobalStorageSlot, nullptr);
  preferences->Release();
}

// The document goes before the channel, because its destructor still detaches the listener from
// it. The test for a count above 0 keeps a surplus call from making it negative.
void ReleasePreferences() {
  ReleaseApplicationPreferences();
  if (gPreferencesUserCount > 0 && --gPreferencesUserCount == 0) {
    delete gPreferencesChangeChannel;
    gPreferencesChangeChannel = nullptr;
  }
}

// Serves to compare the file's text before and after a save. A file that cannot be opened gives no
// lines, and one that fails part-way is treated alike, so a half-read text is not taken for the
// content.
TStringDeque ReadConfigFileLines() {
  TStringDeque lines;
  TFile file(ConfigFilePath());
  try {
    if (file.Open(TFile::kModeRead)) {
      file.ReadLines(lines, TString(u"UTF-8"));
    }
  } catch (const TReadableException&) {
    lines.clear();
  }
  return lines;
}

// Mode 0 gives "Library/Instruments/", mode 1 "Library/Samples/" and any other value "Library/"
// itself, all below the resource folder.
TDirectory DefaultLibraryFolderForBrowserMode(int mode) {
  TString path = ResourceBaseDirectory().Path() + TString(u"Library/");
  if (mode == 0) {
    path += TString(u"Instruments/");
  } else if (mode == 1) {
    path += TString(u"Samples/");
  }
  const TDirectory folder(path);
  // A missing folder is created here, so merely asking for the default may write to the disk. If
  // it cannot be created, the module's folder is the answer.
  if (folder.Exists() || folder.Create(true)) {
    return folder;
  }
  return ModuleDirectory();
}
