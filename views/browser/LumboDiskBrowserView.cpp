/*
 * Browses instruments, samples and other files in three categories, loads what is activated and
 * saves the selected instrument or sample. A hidden folder tree holds the current folder:
 * navigation applies a preset to it, and its selection listener passes the folder on to the
 * visible file list. Options, search text and last folder are weak links into the preferences, one
 * set per category, with the base's options and records of the view's own standing in when there
 * are none. A category switch has to store the old search text first, then change the category,
 * then rebind the tree. Loading ends by choosing the editor page for the loaded kind, at once or
 * when a threaded sample read reports success.
 */
#include "views/browser/LumboDiskBrowserView.h"

#include "app/application/BusyCursor.h"
#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/keyboard/KeyboardKey.h"
#include "app/windows/Window.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserKeyBindings.h"
#include "views/browser/DiskBrowserPreferences.h"
#include "views/browser/DiskBrowserToolbars.h"
#include "views/browser/FileListView.h"
#include "views/browser/OwnKindFileNodes.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/files/FileHandler.h"

#include <functional>
#include <optional>

namespace {

// Asks about each of the targets that exists, one after the other, and saves once each was
// answered Yes. Inside a host each box is shown without a loop of its own, so that the host's
// call returns while the user reads it.
void LumboDiskBrowserAskOverwriteThenSave(TStringDeque targets, std::function<void()> save) {
  // Targets that do not exist need no question, so they are dropped up to the first one that does.
  while (!targets.empty() && !FileExists(targets.front())) {
    targets.pop_front();
  }
  if (targets.empty()) {
    save();
    return;
  }
  // With "Kick.wav" and "Kick.flac" both present, the first box asks about the former, its Yes
  // calls this function again with the latter alone, and the second Yes saves.
  const TString target = targets.front();
  targets.pop_front();
  AskYesNoAsync(FormatWithString(ExpandProductPlaceholders(TString(
                                     u"The file '%s' already exists. Would you like to overwrite it?")),
                                 ExtractFileName(target)),
                ExpandProductPlaceholders(TString(u"Overwrite File")),
                [targets = std::move(targets), save = std::move(save)](int answer) {
                  // Another answer ends the chain, so nothing is saved even if earlier targets
                  // were confirmed.
                  if (answer == 1) {
                    LumboDiskBrowserAskOverwriteThenSave(targets, save);
                  }
                });
}

// The note column of the player's prehear voice.
constexpr int kPrehearNoteColumn = 11;

// The position in this array is the category number, which is also the button's index in the
// category field, so both arrays have to keep the same order.
constexpr const char16_t* kCategoryTexts[] = {u"Instr.", u"Samples", u"Other"};
// The empty last entry makes the library's own root the folder of that category.
constexpr const char16_t* kCategoryFolders[] = {u"Instruments/", u"Samples/", u""};

// May be null, as may the player preferences below. Callers check for it and fall back to a
// default or do nothing.
TDiskBrowserPreferences* BrowserPreferences() { return InstalledDiskBrowserPreferences(); }

TPlayerPrefs* PlayerPrefs() { return TPlayerPrefs::Instance(); }

// A library sub-folder, made when missing; the fallback when it cannot be made.
TDirectory LibraryFolder(const TDirectory& library, int category, const TDirectory& fallback) {
  // For a library at "/lib/", category 1 gives "/lib/Samples/". The category is used as an index
  // unchecked, so callers pass a valid one.
  const TDirectory folder(library.Path() + TString(kCategoryFolders[category]));
  if (folder.Exists() || folder.Create(true)) {
    return folder;
  }
  return fallback;
}

TLengthPolicy* Flexible(int minimum) { return new TDynamicLength(minimum, -1); }

// The first kind whose patterns name the file; -1 for none.
int KindOfName(const TFileHandler& handler, const TString& name) {
  // The kinds are tried in rising order, so a name that fits the patterns of two kinds gets the
  // lower one. The song and skin kinds have to stay the ends of the range.
  for (int kind = TFileHandlerHook::kFileKindSong; kind <= TFileHandlerHook::kFileKindSkin; ++kind) {
    if (MatchesFilePatterns(name, handler.FileExtensions(kind))) {
      return kind;
    }
  }
  return -1;
}

// "/a/b/.." names "/a/".
TDirectory FolderOfActivatedPath(const TString& path) {
  // Cutting two characters turns "/a/b/.." into "/a/b/", whose parent is then "/a/". Other paths
  // are taken as folders as they stand, and the caller checks whether they exist.
  if (path.EndsWith(TString(u"/.."))) {
    TDirectory folder(path.SubString(0, path.Length() - 2));
    return ParentDirectory(folder);
  }
  return TDirectory(path);
}

template <class TValueType>
void Attach(const TWeakPtr<TValueType>& value, TLumboDiskBrowserView* view,
            void (TLumboDiskBrowserView::*notifier)(TObservable*, int)) {
  // A category without this preference has an empty link, which is passed over.
  if (TValueType* target = value.Get()) {
    target->AddNotifier(view, notifier);
  }
}

template <class TValueType>
void Detach(const TWeakPtr<TValueType>& value, TLumboDiskBrowserView* view,
            void (TLumboDiskBrowserView::*notifier)(TObservable*, int)) {
  // The entry may have gone since it was attached, and its list of notifiers with it.
  if (TValueType* target = value.Get()) {
    target->RemoveNotifier(view, notifier);
  }
}

// The player preference's value for the time of a load, restored afterwards.
class TPrehearSuspension {
public:
  // keepOn can preserve the preference but not switch it on: an option that was off stays off
  // during the load, whatever the argument.
  explicit TPrehearSuspension(bool keepOn) {
    if (TPlayerPrefs* prefs = PlayerPrefs()) {
      mPrevious = prefs->mPrehearSampleFiles.Value();
      prefs->mPrehearSampleFiles.SetValue(mPrevious && keepOn);
    }
  }
  ~TPrehearSuspension() {
    if (TPlayerPrefs* prefs = PlayerPrefs()) {
      prefs->mPrehearSampleFiles.SetValue(mPrevious);
    }
  }
  // A copy would write the old value back a second time, at the end of its own life.
  TPrehearSuspension(const TPrehearSuspension&) = delete;
  TPrehearSuspension& operator=(const TPrehearSuspension&) = delete;

private:
  bool mPrevious = false;
};

}  // namespace

TLumboDiskBrowserView::TLumboDiskBrowserView(TKorvaneSong* song,
                                             const TDoor<TEnginePreviewNotes>& previewNotes,
                                             const TDoor<TFileHandlerHook>& fileKinds)
    : mpSong(song), mPreviewNotes(previewNotes), mFiles(fileKinds) {
  // These records stand in wherever the preferences have none for a category, so CurrentRecord has
  // something to return from here on.
  for (int category = 0; category < kCategoryCount; ++category) {
    const TDirectory folder = LibraryFolder(GetFactoryLibraryPath(), category, ModuleDirectory());
    mOwnRecords[size_t(category)] = new TNodeListPreset(nullptr, folder.Path());
  }
  // Links only: the option handlers work on the file list, which does not exist yet. The second
  // call, further down, attaches them.
  LinkPreferences(false);

  mpFileList = new TFileListView(this);
  mpFileList->SetRowHeight(kRowHeight);
  mpFileList->mFoldersShown = 1;
  mpFileList->SearchText().AddDidChangeNotifier<&TLumboDiskBrowserView::OnSearchTextChanged>(this);

  // The tree is bound to the record from the start, which is why the records and links are set up
  // before it.
  mpDirectoryList = TDirectoryListView::Create(this, CurrentRecord());
  mpDirectoryList->SetRowHeight(kRowHeight);
  // Kept for the folder state only: the browser navigates through the file list's folder rows,
  // the address bar and the Up button.
  mpDirectoryList->SetVisible(false);
  InsertChild(mpDirectoryList.Get(), ChildCount());
  TWeakPtr<TFileListView> files(mpFileList.Get());
  // This is the way a folder reaches the file list: code elsewhere applies a preset to the tree
  // and relies on this listener to show the rows. The weak pointer keeps the tree's listener from
  // owning the list.
  mpDirectoryList->AddSelectionListener([files](const TDirectory& folder) {
    if (TFileListView* list = files.Get()) {
      list->SetDirectory(folder);
    }
  });

  // Needs both lists, since it inserts the file list into a row and hands the tree to the address
  // bar.
  BuildLayout();
  ReloadFileList(true);
  ShowCategorySearchField();

  // Set after the layout, so that the Save button exists and is enabled or disabled to match.
  SetSaveFileName(CurrentDefaultSaveName());
  mpDefaultSaveName = new TConstLinkedViewValue<TString>(this, {this, &TLumboDiskBrowserView::CurrentDefaultSaveName});
  mpDefaultSaveName->AddDidChangeNotifier<&TLumboDiskBrowserView::OnDefaultSaveNameChanged>(this);

  if (TPlayerPrefs* prefs = PlayerPrefs()) {
    prefs->mPrehearSampleFiles.AddNotifier(this, &TLumboDiskBrowserView::OnPrehearOptionChanged);
  }
  // Everything the handlers touch is built by now. The links set above carried no notifiers, so
  // none is attached twice.
  LinkPreferences(true);
  if (TDiskBrowserPreferences* preferences = BrowserPreferences()) {
    preferences->Reloaded().AddDidChangeNotifier<&TLumboDiskBrowserView::RebindPreferences>(this);
  }
  if (TFileHandler* handler = TFileHandler::Instance()) {
    handler->SampleLoadSucceeded().AddNotifier(this, &TLumboDiskBrowserView::OnSampleLoadSucceeded);
  }
}

// The preferences and the file handler are shared objects that may outlive this view, so each
// notifier added to them is taken off again. Each instance is looked up anew and may already be
// gone.
TLumboDiskBrowserView::~TLumboDiskBrowserView() {
  if (TFileHandler* handler = TFileHandler::Instance()) {
    handler->SampleLoadSucceeded().RemoveNotifier(this, &TLumboDiskBrowserView::OnSampleLoadSucceeded);
  }
  if (TDiskBrowserPreferences* preferences = BrowserPreferences()) {
    preferences->Reloaded().RemoveDidChangeNotifier<&TLumboDiskBrowserView::RebindPreferences>(this);
  }
  if (TPlayerPrefs* prefs = PlayerPrefs()) {
    prefs->mPrehearSampleFiles.RemoveNotifier(this, &TLumboDiskBrowserView::OnPrehearOptionChanged);
  }
  UnlinkPreferences();
  mpFileList->SearchText().RemoveDidChangeNotifier<&TLumboDiskBrowserView::OnSearchTextChanged>(this);
}

// Stacks the category buttons, the toolbar row, the file list and the save area from top to
// bottom. The list's row alone has a flexible height; the other parts and their gaps take 18 + 4 +
// 18 + 2 + 22 = 64, and the list gets what is left.
void TLumboDiskBrowserView::BuildLayout() {
  mpMainColumn = new TDynamicColumnLayoutView();
  InsertChild(mpMainColumn.Get(), ChildCount());

  mpCategoryRow = new TDynamicRowLayoutView();
  // The field keeps no category of its own: it reads the current one through the first function
  // and a click goes through the second into SwitchCategory.
  mpCategoryField = new TSwitchButtonField<int>(
      new TLinkedViewValue<int>(this, {this, &TLumboDiskBrowserView::CategoryIndex},
                                {this, &TLumboDiskBrowserView::SetCategoryIndex}),
      kCategoryCount, false);
  std::vector<TString> texts;
  for (const char16_t* text : kCategoryTexts) {
    texts.push_back(ExpandProductPlaceholders(TString(text)));
  }
  mpCategoryField->SetButtonTexts(texts);
  mpCategoryField->mAcceptsDrops = true;
  // A right click changes the category but stays in the folder shown, where a left click goes to
  // the new category's last folder.
  mpCategoryField->mRightClickCallback = [this](int index) { SwitchCategoryKeepingFolder(index); };
  mpCategoryField->SetLengthPolicies(Flexible(36), new TFixedLength(18));
  mpCategoryRow->InsertChild(mpCategoryField.Get(), 0);
  mpCategoryRow->SetLengthPolicies(Flexible(36), new TFixedLength(18));
  mpMainColumn->InsertChild(mpCategoryRow.Get(), mpMainColumn->ChildCount());
  mpMainColumn->AddEmptyView({4, 4});

  TPtr<TDynamicRowLayoutView> toolbarRow = new TDynamicRowLayoutView();
  mpFileListToolbar = new TFileListToolbarView(this);
  mpFileListToolbar->SetLengthPolicies(new TFixedLength(54), new TFixedLength(18));
  toolbarRow->InsertChild(mpFileListToolbar.Get(), 0);
  toolbarRow->AddEmptyView({2, 2});
  mpAddressBar = new TDirectoryListAddressBarView(mpDirectoryList.Get());
  mpAddressBar->SetLengthPolicies(Flexible(0), new TFixedLength(18));
  toolbarRow->InsertChild(mpAddressBar.Get(), toolbarRow->ChildCount());
  toolbarRow->AddEmptyView({4, 4});
  // Stays null when there is no bitmap cache, and the button is then made without a picture.
  TBitmap* upwards = nullptr;
  if (TBitmapCache* cache = TBitmapCache::Instance()) {
    upwards = cache->RecolorableBitmapInSlot(typeid(TLumboDiskBrowserView).name(),
                                             TString(u"Icons/Browser_Upwards.bmp"), 0);
  }
  mpUpButton = toolbarRow->AddBitmapButton({0, 0}, {18, 18}, upwards, upwards, [this] { GoToParentFolder(); }, {});
  mpUpButton->SetLengthPolicies(new TFixedLength(18), new TFixedLength(18));
  toolbarRow->SetLengthPolicies(Flexible(0), new TFixedLength(18));
  mpMainColumn->InsertChild(toolbarRow.Get(), mpMainColumn->ChildCount());
  mpMainColumn->AddEmptyView({2, 2});

  TPtr<TDynamicRowLayoutView> listRow = new TDynamicRowLayoutView();
  listRow->SetMargins(3, 3, 3, 3);
  listRow->SetBackgroundStyle(2);
  mpFileList->SetLengthPolicies(Flexible(0), Flexible(0));
  listRow->InsertChild(mpFileList.Get(), 0);
  listRow->SetLengthPolicies(Flexible(0), Flexible(0));
  mpMainColumn->InsertChild(listRow.Get(), mpMainColumn->ChildCount());

  mpSaveArea = new TDynamicColumnLayoutView();
  mpSaveArea->AddEmptyView({4, 4});
  TPtr<TDynamicRowLayoutView> saveRow = new TDynamicRowLayoutView();
  // Typing goes through SetSaveNameText, so the Save button follows the text, being disabled while
  // it is empty.
  mpSaveNameField = new TTextField(new TLinkedViewValue<TString>(this, {this, &TLumboDiskBrowserView::SaveNameText},
                                                                 {this, &TLumboDiskBrowserView::SetSaveNameText}),
                                   2);
  mpSaveNameField->SetLengthPolicies(Flexible(0), new TFixedLength(18));
  saveRow->InsertChild(mpSaveNameField.Get(), 0);
  mpSaveButton = saveRow->AddTextButton({0, 0}, {46, 18}, ExpandProductPlaceholders(TString(u"Save")),
                                        [this] { SaveCurrentFile(); }, [] {});
  mpSaveButton->SetLengthPolicies(new TFixedLength(46), new TFixedLength(18));
  mpSaveButton->SetTooltip(ExpandProductPlaceholders(
      TString(u"Enter a filename, then click to save the current category's (instrument or sample) file.")));
  saveRow->SetLengthPolicies(Flexible(0), new TFixedLength(18));
  mpSaveArea->InsertChild(saveRow.Get(), mpSaveArea->ChildCount());
  // The 4 is the gap above the row and belongs to the save area, so that it is hidden together
  // with the field and the button.
  mpSaveArea->SetLengthPolicies(Flexible(0), new TFixedLength(4 + 18));
  mpMainColumn->InsertChild(mpSaveArea.Get(), mpMainColumn->ChildCount());
  // Comes last, when the area exists, and hides it if the starting category has nothing to save.
  UpdateSaveArea();
}

void TLumboDiskBrowserView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The main column is the one child placed here. It lays out the rest, while the hidden tree
  // needs no place.
  mpMainColumn->SetPosition(0, 0);
  mpMainColumn->SetSize(Width(), Height());
}

TView& TLumboDiskBrowserView::SaveArea() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Valid from the end of the constructor on, as BuildLayout makes the area and nothing here
  // replaces it.
  return *mpSaveArea;
}

// ---- the base's questions

TFileListView* TLumboDiskBrowserView::FileListView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpFileList.Get();
}

TDirectoryListView* TLumboDiskBrowserView::DirectoryListView() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpDirectoryList.Get();
}

TDirectory TLumboDiskBrowserView::BundledContentDirectory() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Asking may create the category's folder in the library. When that fails the module's folder is
  // returned, so the caller gets a place to go to either way.
  return LibraryFolder(GetFactoryLibraryPath(), CurrentCategory(), ModuleDirectory());
}

TDirectory TLumboDiskBrowserView::UserLibraryDirectory() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The same for the user's library, with the desktop as the fallback.
  return LibraryFolder(GetUserLibraryPath(), CurrentCategory(), DesktopDirectory());
}

TPtr<TFileListViewNode> TLumboDiskBrowserView::CreateFileNode(const TDirectory& folder, TFileProperties* properties) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return CreateOwnKindFileNode(folder, properties, mFiles);
}

TStringDeque TLumboDiskBrowserView::FilePatterns() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFileHandler* handler = TFileHandler::Instance();
  if (!handler) {
    return {};
  }
  switch (CurrentCategory()) {
    case kCategoryInstrument:
      return handler->FileExtensions(TFileHandlerHook::kFileKindInstrument);
    case kCategorySample:
      return handler->FileExtensions(TFileHandlerHook::kFileKindSample);
    default:
      // The last category lists the patterns of every kind, which leaves OtherFilePatterns nothing
      // to return for it.
      return handler->AllFileExtensions();
  }
}

TStringDeque TLumboDiskBrowserView::OtherFilePatterns() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TFileHandler* handler = TFileHandler::Instance();
  if (!handler) {
    return {};
  }
  // What remains of all patterns after taking out the current category's, in their original order.
  // The two lists therefore share no pattern.
  const TStringDeque listed = FilePatterns();
  TStringDeque others;
  for (const TString& pattern : handler->AllFileExtensions()) {
    if (std::find(listed.begin(), listed.end(), pattern) == listed.end()) {
      others.push_back(pattern);
    }
  }
  return others;
}

void TLumboDiskBrowserView::SavePreferences() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDiskBrowserPreferences* preferences = BrowserPreferences();
  if (!preferences) {
    return;
  }
  try {
    preferences->SavePreferences();
  } catch (const TReadableException& exception) {
    // A failed write is reported here and goes no further, so the code that asked for the save
    // carries on.
    ShowStatusMessage(exception.Message(), 2);
  }
}

TPtr<TNodeListPreset> TLumboDiskBrowserView::FolderPreset(int index) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDocumentList<TNodeListPreset>* presets = CategoryFolderPresets();
  if (!presets) {
    return TDiskBrowserView::FolderPreset(index);
  }
  // An index outside the list gives null. Only a category without a preset list falls back to the
  // base's presets.
  return index >= 0 && index < presets->Count() ? presets->At(index) : nullptr;
}

TDocumentList<TNodeListPreset>* TLumboDiskBrowserView::CategoryFolderPresets() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDiskBrowserPreferences* preferences = BrowserPreferences();
  return preferences ? preferences->FolderPresets(CurrentCategory()) : nullptr;
}

// The options: the current category's preference value, else the base's own.
#define LUMBO_BROWSER_OPTION(Getter, Setter, Link, Type)                   \
  Type TLumboDiskBrowserView::Getter() const {                              \
    const auto* value = mLinks[size_t(CurrentCategory())].Link.Get();       \
    return value ? Type(value->Value()) : TDiskBrowserView::Getter();      \
  }                                                                         \
  void TLumboDiskBrowserView::Setter(Type option) {                         \
    if (auto* value = mLinks[size_t(CurrentCategory())].Link.Get()) {       \
      value->SetValue(decltype(value->Value())(option));                   \
    } else {                                                                \
      TDiskBrowserView::Setter(option);                                     \
    }                                                                       \
  }
// A setter with a link just writes the preference. The list follows through the notifier: the sort
// order and the all-files option list the folder again, the two columns only redraw it.
LUMBO_BROWSER_OPTION(SortOption, SetSortOption, mSortOption, int)
LUMBO_BROWSER_OPTION(ShowSize, SetShowSize, mShowSize, bool)
LUMBO_BROWSER_OPTION(ShowModificationDate, SetShowModificationDate, mShowModificationDate, bool)
LUMBO_BROWSER_OPTION(ShowAllFiles, SetShowAllFiles, mShowAllFiles, bool)
#undef LUMBO_BROWSER_OPTION

bool TLumboDiskBrowserView::IsSearchFieldVisible() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // This pair is written out because its setter differs: without a preference it does nothing,
  // where the options above store the value in the base.
  if (const auto* value = mLinks[size_t(CurrentCategory())].mShowSearchField.Get()) {
    return value->Value();
  }
  return TDiskBrowserView::IsSearchFieldVisible();
}

void TLumboDiskBrowserView::SetSearchFieldVisible(bool visible) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (auto* value = mLinks[size_t(CurrentCategory())].mShowSearchField.Get()) {
    // The field is not shown or hidden here but by OnSearchFieldOptionChanged, which this write
    // sets off. A change made elsewhere in the preferences thus has the same effect.
    value->SetValue(visible);
  }
}

bool TLumboDiskBrowserView::IsPrehearEnabled() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = PlayerPrefs();
  // Without player preferences prehearing counts as off.
  return prefs && prefs->mPrehearSampleFiles.Value();
}

void TLumboDiskBrowserView::SetPrehearEnabled(bool enabled) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (TPlayerPrefs* prefs = PlayerPrefs()) {
    // Switching it off also stops a sound that is playing, through OnPrehearOptionChanged.
    prefs->mPrehearSampleFiles.SetValue(enabled);
  }
}

TString TLumboDiskBrowserView::SaveFileName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return TDiskBrowserView::SaveFileName();
}

void TLumboDiskBrowserView::SetSaveFileName(const TString& name) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDiskBrowserView::SetSaveFileName(name);
  // The button is missing until BuildLayout has run, and the name is then stored without it.
  if (mpSaveButton) {
    mpSaveButton->SetEnabled(!name.IsEmpty());
  }
}

// ---- preference links

void TLumboDiskBrowserView::LinkPreferences(bool attachNotifiers) {
  TDiskBrowserPreferences* preferences = BrowserPreferences();
  if (!preferences) {
    return;
  }
  for (int category = 0; category < kCategoryCount; ++category) {
    TCategoryLinks& links = mLinks[size_t(category)];
    // The last folder and the search text get no notifier: they are read when a category is shown
    // and written when they change here.
    links.mLastBrowsed = preferences->LastBrowsedFolder(category);
    // Without notifiers only the links are set (the constructor attaches them once built).
    const auto relink = [&](auto& link, auto* entry, void (TLumboDiskBrowserView::*notifier)(TObservable*, int)) {
      // The old entry is forgotten at this point, so its notifier has to be off already. That is
      // why RebindPreferences unlinks before it links.
      link = entry;
      if (attachNotifiers) {
        Attach(link, this, notifier);
      }
    };
    relink(links.mSortOption, preferences->SortOption(category), &TLumboDiskBrowserView::OnListOptionChanged);
    relink(links.mShowAllFiles, preferences->ShowAllFiles(category), &TLumboDiskBrowserView::OnListOptionChanged);
    relink(links.mShowSearchField, preferences->ShowSearchField(category),
           &TLumboDiskBrowserView::OnSearchFieldOptionChanged);
    relink(links.mShowSize, preferences->ShowSize(category), &TLumboDiskBrowserView::OnColumnOptionChanged);
    relink(links.mShowModificationDate, preferences->ShowModificationDate(category),
           &TLumboDiskBrowserView::OnColumnOptionChanged);
    links.mSearchText = preferences->SearchText(category);
  }
}

void TLumboDiskBrowserView::UnlinkPreferences() {
  for (TCategoryLinks& links : mLinks) {
    // Has to name the same five links with the same handlers as LinkPreferences attaches. An
    // option added there needs its line here as well.
    Detach(links.mSortOption, this, &TLumboDiskBrowserView::OnListOptionChanged);
    Detach(links.mShowAllFiles, this, &TLumboDiskBrowserView::OnListOptionChanged);
    Detach(links.mShowSearchField, this, &TLumboDiskBrowserView::OnSearchFieldOptionChanged);
    Detach(links.mShowSize, this, &TLumboDiskBrowserView::OnColumnOptionChanged);
    Detach(links.mShowModificationDate, this, &TLumboDiskBrowserView::OnColumnOptionChanged);
  }
}

void TLumboDiskBrowserView::RebindPreferences() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Works on the links as they were before the reload, so it has to come before they are replaced.
  UnlinkPreferences();
  LinkPreferences(true);
  mpDirectoryList->SetBoundPreset(CurrentRecord());
  // Applying a preset runs the tree's listeners, and this reference keeps the view alive until
  // they are done.
  const TPtr<TView> keep = this;
  // When the preset was not applied, the tree is refreshed instead, so that it does not go on
  // showing the state from before the reload.
  if (!mpDirectoryList->ApplyPreset(*CurrentRecord())) {
    mpDirectoryList->RefreshTree(0);
  }
}

void TLumboDiskBrowserView::OnListOptionChanged(TObservable* sender, int code) {
  // The handler is attached for all categories, but only the one on show matters. A new sort order
  // for samples does nothing while instruments are listed and is picked up at the next switch.
  const TCategoryLinks& links = mLinks[size_t(CurrentCategory())];
  if (code == TObservable::kDidChange &&
      (sender == links.mSortOption.Get() || sender == links.mShowAllFiles.Get())) {
    ReloadFileList(true);
  }
}

void TLumboDiskBrowserView::OnSearchFieldOptionChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange || sender != mLinks[size_t(CurrentCategory())].mShowSearchField.Get()) {
    return;
  }
  if (mLinks[size_t(CurrentCategory())].mShowSearchField->Value()) {
    ShowCategorySearchField();
  } else {
    // Stored before the field goes, so that ShowCategorySearchField can bring the same text back
    // later.
    StoreSearchText(CurrentCategory());
    mpFileList->HideSearchField();
  }
}

void TLumboDiskBrowserView::OnColumnOptionChanged(TObservable*, int code) {
  // The columns are drawn from rows that are already there, so a redraw is enough. The sender is
  // not checked; for another category the redraw merely changes nothing.
  if (code == TObservable::kDidChange) {
    mpFileList->Invalidate();
  }
}

void TLumboDiskBrowserView::OnSearchTextChanged() {
  // Writes under the category current at this moment, so the field must not get another category's
  // text before the category itself has changed.
  StoreSearchText(CurrentCategory());
}

void TLumboDiskBrowserView::OnPrehearOptionChanged(TObservable*, int code) {
  const TPlayerPrefs* prefs = PlayerPrefs();
  TFileHandler* handler = TFileHandler::Instance();
  // Only switching off has an effect here. Switching on waits for the next selected file.
  if (code == TObservable::kDidChange && prefs && !prefs->mPrehearSampleFiles.Value() && handler &&
      handler->IsPrehearingSample()) {
    handler->AbortSamplePrehearing();
  }
}

// ---- categories

TNodeListPreset* TLumboDiskBrowserView::CurrentRecord() const {
  const size_t category = size_t(CurrentCategory());
  // The preference's record comes first and the view's own replaces it when the link is empty, so
  // callers use the result without a null check.
  TNodeListPreset* record = mLinks[category].mLastBrowsed.Get();
  return record ? record : mOwnRecords[category].Get();
}

void TLumboDiskBrowserView::StoreSearchText(int category) {
  if (auto* text = mLinks[size_t(category)].mSearchText.Get()) {
    text->SetValue(mpFileList->SearchText().Value());
  }
}

void TLumboDiskBrowserView::ShowCategorySearchField() {
  const TCategoryLinks& links = mLinks[size_t(CurrentCategory())];
  // Three cases: a true value shows the field, a false one hides it, and a missing preference
  // leaves it as it is.
  const TObservableBaseType<bool>* shown = links.mShowSearchField.Get();
  if (shown && shown->Value()) {
    if (const auto* text = links.mSearchText.Get()) {
      // The text goes in before the field appears. Its change notifier then stores it under the
      // category it has just come from.
      mpFileList->SearchText().SetValue(text->Value());
    }
    mpFileList->ShowSearchField();
  } else if (shown) {
    mpFileList->HideSearchField();
  }
}

void TLumboDiskBrowserView::UpdateSaveArea() {
  // May be called before the area has been built. The category for other files has no save format,
  // so it shows no area.
  if (mpSaveArea) {
    mpSaveArea->SetVisible(CurrentCategory() != kCategoryOther);
  }
}

int TLumboDiskBrowserView::CategoryIndex() { return CurrentCategory(); }

void TLumboDiskBrowserView::SetCategoryIndex(int category) { SwitchCategory(category); }

void TLumboDiskBrowserView::SwitchCategory(int category) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SwitchCategory(category, false);
}

void TLumboDiskBrowserView::SwitchCategoryKeepingFolder(int category) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  SwitchCategory(category, true);
}

// Shared by left and right clicks. The order matters: the old search text is stored while its
// category is current, and the new category is in force before the tree sets a folder, so that the
// folder is listed by the new patterns.
void TLumboDiskBrowserView::SwitchCategory(int category, bool keepFolder) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A click on the current category, right or left, changes nothing and does not list the folder
  // again.
  if (category < 0 || category >= kCategoryCount || category == CurrentCategory()) {
    return;
  }
  const TPtr<TView> keep = this;
  // The tree writes its state into the bound record as the user navigates: the old category's
  // record is up to date. A right click carries a copy of it over.
  TPtr<TNodeListPreset> carried;
  // The copy is needed because the tree is about to be bound to the new category's record. Going
  // through the string form copies the whole tree state without sharing it with the old record.
  if (keepFolder) {
    const TNodeListPreset* shown = mpDirectoryList->BoundPreset();
    carried = new TNodeListPreset();
    if (shown) {
      carried->mTreeInfo.FromString(shown->mTreeInfo.ToString());
      carried->mSelectedNodeName.SetValue(shown->mSelectedNodeName.Value());
    }
  }
  // The field still holds the old category's text here. After the category has changed, the same
  // text would be stored under the wrong one.
  StoreSearchText(CurrentCategory());
  // Remembered by value, to tell below whether the preset moved the list to another folder. If it
  // did not, setting the folder alone would leave the old category's rows in place.
  const TDirectory shownFolder = mpFileList->Directory();
  mCategory.SetValue(TFileCategory(category));
  ReloadFileList(false);
  // The new record is bound before a state is applied, so what the tree writes while navigating
  // goes to the new category and leaves the old record alone.
  mpDirectoryList->SetBoundPreset(CurrentRecord());
  if (!mpDirectoryList->ApplyPreset(carried ? *carried : *CurrentRecord())) {
    mpDirectoryList->RefreshTree(0);
  }
  // The same folder under other patterns: the rows are listed again.
  if (mpFileList->Directory() == shownFolder) {
    ReloadFileList(true);
  }
  const TObservableBaseType<bool>* searchShown = mLinks[size_t(category)].mShowSearchField.Get();
  if (searchShown && !searchShown->Value()) {
    mpFileList->HideSearchField();
  }
  ShowCategorySearchField();
  UpdateSaveArea();
  Invalidate();
}

// ---- saving

TString TLumboDiskBrowserView::DefaultSaveName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneSong* song = mpSong.Get();
  TString name;
  switch (CurrentCategory()) {
    case kCategoryInstrument: {
      const TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
      // An empty name is more than a blank field: it also disables the Save button, so nothing can
      // be saved without a selection.
      if (!instrument) {
        return TString();
      }
      name = instrument->mName.Value();
      break;
    }
    case kCategorySample: {
      const TSample* sample = song ? song->GetSelectedSample() : nullptr;
      if (!sample) {
        return TString();
      }
      name = sample->mName.Value();
      break;
    }
    default:
      return TString();
  }
  // Runs after the selection is known, so "Untitled" is given to an instrument or sample without a
  // usable name and not to a missing one.
  name = ReplaceInvalidFileNameChars(name, false);
  return name.IsEmpty() ? TString(u"Untitled") : name;
}

TString TLumboDiskBrowserView::CurrentDefaultSaveName() { return DefaultSaveName(); }

// The save field follows the selected instrument's or sample's name.
void TLumboDiskBrowserView::OnDefaultSaveNameChanged() {
  // Replaces whatever the user has typed whenever the selection or its name changes.
  SetSaveFileName(mpDefaultSaveName->Value());
}

TString TLumboDiskBrowserView::SaveNameText() { return SaveFileName(); }

void TLumboDiskBrowserView::SetSaveNameText(TString name) { SetSaveFileName(name); }

void TLumboDiskBrowserView::GoToParentFolder() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDirectory selected = mpDirectoryList->SelectedDirectory();
  const TString& path = selected.Path();
  // The path ends in a slash, so the root "/" counts one and has no parent to go to, while "/a/"
  // counts two and goes up to "/".
  int separators = 0;
  for (int i = 0; i < path.Length(); ++i) {
    separators += path[i] == u'/' ? 1 : 0;
  }
  if (separators < 2) {
    return;
  }
  // A copy, because ParentDirectory changes the folder it is given. Going through OnFilesActivated
  // rather than to the tree directly leaves the folder just left selected in the list.
  TDirectory parent = selected;
  OnFilesActivated({ParentDirectory(parent).Path()}, false, false);
}

void TLumboDiskBrowserView::SaveCurrentFile() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The name is checked before the content, so the user hears about one problem at a time, and no
  // overwrite question comes up until all checks have passed.
  const TString name = SaveFileName();
  const TString caption = ExpandProductPlaceholders(TString(u"Invalid Filename"));
  if (name.IsEmpty()) {
    ShowInfoMessage(ExpandProductPlaceholders(TString(u"Please enter a filename.")), caption);
    return;
  }
  if (!IsValidFileName(name, false)) {
    ShowInfoMessage(ExpandProductPlaceholders(TString(u"The filename must not contain the letters '/\\|*?<>:") +
                                              TString(u"\"") + TString(u"'\nPlease enter a new filename.")),
                    caption);
    return;
  }
  TKorvaneSong* song = mpSong.Get();
  const int category = CurrentCategory();
  if (category == kCategorySample) {
    const TSample* sample = song ? song->GetSelectedSample() : nullptr;
    if (!sample || !sample->HasSampleData()) {
      ShowInfoMessage(ExpandProductPlaceholders(TString(u"The selected sample is empty. There is nothing to save...")),
                      ExpandProductPlaceholders(TString(u"Nothing to save")));
      return;
    }
  }
  if (category == kCategoryOther || !song) {
    return;
  }
  // Taken now and not when the answer comes: the user may go to another folder while the question
  // is open, and the file should land where it was asked for.
  const TDirectory folder = mpFileList->Directory();
  // An extension of the current category is removed before the fixed one is added, so where
  // "*.wav" is among the patterns "Kick.wav" stays "Kick.wav" and does not become "Kick.wav.wav".
  const TString baseName = RemoveMatchingFileExtension(name, FilePatterns());
  TStringDeque targets{folder.Path() + baseName +
                       TString(category == kCategoryInstrument ? u".xkvi" : u".wav")};
  // A sample named ".flac" is written as FLAC when it can be: that file is asked about too.
  if (category == kCategorySample && name.EndsWithNoCase(TString(u".flac"))) {
    // "Kick.flac" is thus checked under both names it may be written to. Each that exists gets a
    // question of its own.
    targets.push_back(folder.Path() + name);
  }
  // The answer may come after the browser has closed, and a weak reference then turns the save
  // into nothing.
  const TWeakPtr<TLumboDiskBrowserView> self(this);
  LumboDiskBrowserAskOverwriteThenSave(targets, [self, category, folder, baseName, name] {
    TLumboDiskBrowserView* browser = self.Get();
    // The song is looked up again when the save runs, so what is written is the instrument or
    // sample selected at that time, under the name typed before.
    TKorvaneSong* current = browser ? browser->mpSong.Get() : nullptr;
    if (!current) {
      return;
    }
    if (category == kCategoryInstrument) {
      if (current->SelectedInstrument()) {
        SaveInstrumentFile(*current, folder, baseName);
      }
    } else {
      // Gets the name as typed, not the base name, since its extension decides between the two
      // formats.
      SaveSelectedSampleToFile(*current, folder, name);
    }
  });
}

// ---- prehearing

void TLumboDiskBrowserView::OnFileSelected(const TDirectory& folder, const TString& fileName, bool force) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPlayerPrefs* prefs = PlayerPrefs();
  TFileHandler* handler = TFileHandler::Instance();
  // force overrides the preference but not the kind of file: a name that is no plain sample is
  // passed over in either case.
  if (!handler || (!force && !(prefs && prefs->mPrehearSampleFiles.Value())) || !handler->IsPlainSampleFile(fileName)) {
    return;
  }
  // A file that cannot be read costs a status message and no more, as the user has only selected
  // it.
  if (!handler->PrehearSampleFile(folder, fileName)) {
    ShowStatusMessage(FormatWithString(ExpandProductPlaceholders(
                                           TString(u"Failed to read the file '%s' for pre-listening!")),
                                       fileName),
                      0);
  }
}

void TLumboDiskBrowserView::AbortPrehearing() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TFileHandler* handler = TFileHandler::Instance();
  if (handler && handler->IsPrehearingSample()) {
    handler->AbortSamplePrehearing();
  }
}

void TLumboDiskBrowserView::ReleasePrehearSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Both the engine and the song are needed. A missing file handler, on the other hand, only means
  // that no prehearing can be running.
  const TEnginePreviewNotes* engine = mPreviewNotes.Open();
  const TFileHandler* handler = TFileHandler::Instance();
  TKorvaneSong* song = mpSong.Get();
  if (!engine || !song || (handler && handler->IsPrehearingSample())) {
    return;
  }
  // Prehearing plays on the track index just past the sequencer's own: with 8 sequencer tracks, 0
  // to 7, that is index 8. While its note sounds the data is still in use and must stay.
  if (engine->IsNotePlaying(song->GetSequencerTrackCount(), kPrehearNoteColumn)) {
    return;
  }
  // Index -1 is the song's prehear instrument, outside the list the user sees, and its first
  // sample holds the data of the last prehear.
  TKorvaneInstrument* prehear = song->GetInstrument(-1);
  TDocumentList<TSample>* samples = prehear ? &prehear->SampleGenerator().Samples() : nullptr;
  // Checked first so that a call with nothing to release does not touch the document.
  if (samples && samples->Count() > 0 && samples->At(0)->HasSampleData()) {
    samples->At(0)->Clear();
  }
}

// ---- loading

void TLumboDiskBrowserView::OnFilesActivated(const std::vector<TString>& paths, bool optionsFromControlKey,
                                             bool withOptions) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TPtr<TView> keep = this;
  // Only a single path can mean navigation. Folders among several paths are skipped in the loop
  // below.
  if (paths.size() == 1) {
    const TDirectory folder = FolderOfActivatedPath(paths[0]);
    if (folder.Exists()) {
      // The folder shown now: going up to one of its parents leaves it selected there.
      const TDirectory remembered = mpDirectoryList->SelectedDirectory();
      // A record for this one call, so the tree takes on the folder while its bound record stays
      // bound.
      const TPtr<TNodeListPreset> record = new TNodeListPreset(nullptr, folder.Path());
      mpDirectoryList->ApplyPreset(*record);
      if (remembered != folder && remembered.IsSameOrSubDirectoryOf(folder)) {
        // The parent's own path first, then the names below it: the first is the row to select.
        const TStringDeque components = remembered.PathComponents(folder);
        // Going from "/a/b/c/" up to "/a/" selects the row of "b", the branch the user came from.
        // The same folder or an unrelated one selects nothing.
        if (components.size() >= 2) {
          mpFileList->SelectNamed(components[1]);
        }
      }
      return;
    }
  }
  TFileHandler* handler = TFileHandler::Instance();
  TKorvaneSong* song = mpSong.Get();
  if (!handler || !song || paths.empty()) {
    return;
  }
  const TBusyCursor busy;
  // The key is read here, at the time of loading, and replaces the caller's withOptions.
  if (optionsFromControlKey) {
    withOptions = (CurrentModifierState() & TKeyboardKey::kControlModifier) != 0;
  }
  // Several files are loaded with default options, or each of them would open a dialog.
  const bool askForOptions = withOptions && paths.size() == 1;
  const bool singleSample = paths.size() == 1 && MatchesFilePatterns(ExtractFileName(paths[0]),
                                                                     handler->FileExtensions(TFileHandlerHook::kFileKindSample));
  // A single sample may sound as it is loaded if the user has prehearing on. For other files it is
  // off until this function returns.
  const TPrehearSuspension prehear(singleSample);
  TKorvaneInstrument* instrument = song->SelectedInstrument();
  // Read before the loop, because loading an instrument changes what is selected and the editor's
  // state is to be carried over to it.
  const bool phraseEditorWasVisible = instrument && instrument->mPhraseEditorVisible.Value();
  const bool batch = paths.size() > 1;
  // Forgets a page still waiting for an earlier sample, which would otherwise be opened over the
  // result of this load.
  mPendingPageKind = -1;
  bool drumKit = false;
  // Many samples dropped at once lay the keyzones out and list the rows once, after the last.
  std::optional<TSampleSplitMap::TBatch> keyzones;
  if (batch && instrument) {
    keyzones.emplace(instrument->SampleGenerator().SplitMap());
  }
  // The heap's free memory goes back once, after the last file: trimming a large heap after
  // each of a thousand files would cost every file in proportion to all that was loaded.
  const TLoadMemoryHandBack handBack;
  for (size_t index = 0; index < paths.size(); ++index) {
    const TString& path = paths[index];
    if (TDirectory(path).Exists()) {
      continue;
    }
    // Looked at between files, so the one in progress is finished and those already loaded stay.
    if (TWindow::IsEscapeKeyDown()) {
      ShowStatusMessage(ExpandProductPlaceholders(TString(u"Import was canceled.")), 0);
      break;
    }
    TDirectory folder(path);
    // Changes the folder in place, from the file's own path to the folder that holds it.
    ParentDirectory(folder);
    const TString name = ExtractFileName(path);
    // Goes by position and not by success, so it holds for the final path even when earlier ones
    // failed.
    const bool last = index + 1 == paths.size();
    bool loaded = false;
    int kind = -1;
    {
      // One undo step per file. It ends with this block, before the layout step below begins.
      const TManeuverScope step(song);
      try {
        loaded = handler->LoadFile(folder, name, -1,
                                   askForOptions ? TFileHandler::kAskForOptions : TFileHandler::kDefaultOptions, last,
                                   false);
      } catch (const TReadableException& exception) {
        // An exception leaves loaded false, so the loop goes on with the next file rather than
        // ending the whole drop.
        ShowStatusMessage(exception.Message(), 2);
      }
    }
    if (!loaded) {
      continue;
    }
    kind = KindOfName(*handler, name);
    {
      // A step of its own: the load closed its own.
      const TManeuverScope layout(song);
      TKorvaneInstrument* target = song->SelectedInstrument();
      // Each sample but the last makes an empty place behind itself and selects it for the next
      // file. Starting at index 0, three samples end up at 0, 1 and 2, and none is added after the
      // third.
      if (kind == TFileHandlerHook::kFileKindSample && !last && target) {
        TInstrumentSampleGenerator& generator = target->SampleGenerator();
        const int position = song->SelectedSampleIndex() + 1;
        generator.InsertSample(position);
        generator.SelectSample(position);
        drumKit = true;
      }
      // The flag stays set once two samples follow each other, so the last one is mapped too
      // although it adds no place. The split map's batch above gathers these repeated layouts into
      // one.
      if (drumKit && target) {
        if (const TPlayerPrefs* prefs = PlayerPrefs()) {
          target->SampleGenerator().SplitMap().GenerateDrumkitSampleMap(
              prefs->mGenerateDrumKitStartNote.Value(), prefs->mGenerateDrumKitWhiteKeysOnly.Value(),
              prefs->mGenerateDrumKitFirstOctaveTranspose.Value());
        }
      }
    }
    if (kind == TFileHandlerHook::kFileKindInstrument) {
      if (TKorvaneInstrument* loadedInstrument = song->SelectedInstrument()) {
        // The selected instrument is now the loaded one, and it takes over whether the phrase
        // editor was open.
        loadedInstrument->mPhraseEditorVisible.SetValue(phraseEditorWasVisible);
      }
    }
    // A sample read that runs on its own thread may still fail: the page follows its success.
    if (kind == TFileHandlerHook::kFileKindSample && last && handler->IsLoadingSample()) {
      // Remembers the page for OnSampleLoadSucceeded. If the read fails, that handler is not
      // called for it and the user stays on the present page.
      mPendingPageKind = kind;
      mPendingBatch = batch;
      break;
    }
    // An instrument or a multi-sample ends the loop, so files that follow it in the same drop are
    // not loaded into it.
    if (!FollowLoadedKind(kind, batch)) {
      break;
    }
  }
}

void TLumboDiskBrowserView::OnSampleLoadSucceeded(TObservable*, int code) {
  if (code != TObservable::kDidChange || mPendingPageKind < 0) {
    return;
  }
  const int kind = mPendingPageKind;
  // Cleared first, so that a later successful load from another place does not switch the page
  // again.
  mPendingPageKind = -1;
  FollowLoadedKind(kind, mPendingBatch);
}

// Opens the editor page that fits the loaded kind and tells the caller whether to go on with
// further files. The answer is the same without a page switcher; only the page change is left out
// then.
bool TLumboDiskBrowserView::FollowLoadedKind(int kind, bool batch) {
  const TKorvaneSong* song = mpSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  const bool phraseEditorVisible = instrument && instrument->mPhraseEditorVisible.Value();
  // An open phrase editor is not left for another page. The kinds that end a drop still end it.
  if (phraseEditorVisible) {
    return kind != TFileHandlerHook::kFileKindInstrument && kind != TFileHandlerHook::kFileKindMultiSample;
  }
  TEditorPageSwitcher* pages = TEditorPageSwitcher::Instance();
  switch (kind) {
    case TFileHandlerHook::kFileKindInstrument:
      return false;
    case TFileHandlerHook::kFileKindMultiSample:
      if (pages) {
        pages->ShowKeyzoneEditorUnfocused();
      }
      return false;
    case TFileHandlerHook::kFileKindEffectChain:
    case TFileHandlerHook::kFileKindEffectPreset:
      if (pages) {
        pages->ShowSampleEditorPageUnfocused(TEditorPageSwitcher::kEffectsTab);
      }
      return true;
    case TFileHandlerHook::kFileKindModulationSet:
      if (pages) {
        pages->ShowSampleEditorPageUnfocused(TEditorPageSwitcher::kModulationTab);
      }
      return true;
    case TFileHandlerHook::kFileKindPhrase:
      if (instrument) {
        // From here on the phrase editor is open, so later files of the same drop take the branch
        // above and leave the page alone.
        instrument->mPhraseEditorVisible.SetValue(true);
      }
      return true;
    case TFileHandlerHook::kFileKindSample:
      // Several samples are shown by their keyzones, a single one by its waveform.
      if (pages && batch) {
        pages->ShowKeyzoneEditorUnfocused();
      } else if (pages) {
        pages->ShowSampleEditorPageUnfocused(TEditorPageSwitcher::kWaveformTab);
      }
      return true;
    // Kinds without a page here, and a name that fits no kind, change nothing and let the loop go
    // on.
    default:
      return true;
  }
}

void RegisterLumboDiskBrowserKeyBindings(TKeyboardBindings& bindings) {
  // The shared disk browser bindings are registered under this view's type.
  RegisterDiskBrowserKeyBindings(bindings, typeid(TLumboDiskBrowserView));
}
