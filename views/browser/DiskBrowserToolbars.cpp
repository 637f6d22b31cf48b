/*
 * Turns clicks, wheel steps and typed paths into calls on a disk browser or its folder tree, and
 * shows their state on buttons and in a path field. The drives column builds its buttons anew on a
 * resize or scroll step and maps a click back to its entry through the same scroll offset. The
 * file list toggles read and write the browser's settings through linked values. The preset
 * buttons act through the browser but draw themselves from the preset list they are pointed at.
 * The address bar follows the tree's selection and hands a finished edit back to the tree as a
 * preset.
 */
#include "views/browser/DiskBrowserToolbars.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/AssignIfChanged.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/NodeListPreset.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButton.h"
#include "views/browser/DirectoryListView.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FileListView.h"
#include "views/browser/WeakOwnerCalls.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A function-local static is constructed on first use, whatever the order in which other static
// objects are initialised. It starts empty, which makes DriveRoots read the system's list.
std::function<std::vector<TString>()>& DriveRootsSource() {
  static std::function<std::vector<TString>()> source;
  return source;
}

// /proc/self/mounts writes blanks and other special characters of a path as octal escapes.
std::string UnescapedMountPath(const std::string& text) {
  // For example "/mnt/My\040Disk" becomes "/mnt/My Disk", since octal 040 is 32, a blank.
  std::string path;
  for (size_t i = 0; i < text.size(); ++i) {
    // The three digits must lie within the text: with the backslash at i, the last of them is at i
    // + 3. A backslash without three octal digits behind it is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string digits = text.substr(i + 1, 3);
      if (digits.size() == 3 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        path += static_cast<char>(std::stoi(digits, nullptr, 8));
        // Steps over the digits; the loop's own increment steps over the backslash.
        i += 3;
        continue;
      }
    }
    path += text[i];
  }
  return path;
}

// Answers null when there is no bitmap cache; the callers hand the result straight on to their
// buttons.
TBitmap* ToolbarBitmap(const char* owner, const TString& path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  return cache ? cache->RecolorableBitmapInSlot(owner, path, 0) : nullptr;
}

}  // namespace

std::vector<TString> DriveRoots() {
  // An installed source replaces the whole list, "/" included.
  if (const auto& source = DriveRootsSource()) {
    return source();
  }
  // "/" is put in before the mounts are read, so it is still offered when the mounts file cannot
  // be opened and the loop below does not run.
  std::vector<TString> roots{TString(u"/")};
  std::ifstream mounts("/proc/self/mounts");
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string device, point;
    // The first two fields of a line are the device and the mount point; a line with fewer is
    // skipped.
    if (!(fields >> device >> point)) {
      continue;
    }
    // Unescaped only after the line is split: a blank restored earlier would cut the mount point
    // in two.
    const std::string path = UnescapedMountPath(point);
    // The test counts the slashes behind the parent: "/media/user/disk" leaves "user/disk" with
    // one and is offered, "/mnt/a/b/c" leaves "a/b/c" with two and is not.
    for (const char* parent : {"/media/", "/mnt/", "/run/media/"}) {
      const size_t length = std::char_traits<char>::length(parent);
      // Removable media mount as "/media/<user>/<label>" or "/mnt/<name>"; deeper mount points
      // are the system's own (sandboxes, bind mounts), not drives to offer.
      const bool drive = path.size() > length && path.starts_with(parent) &&
                         std::count(path.begin() + long(length), path.end(), '/') <= 1;
      if (drive) {
        const TString root = TString(path.c_str());
        // The same mount point can stand on several lines of the mounts file; it gets one button,
        // at its first position.
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) {
          roots.push_back(root);
        }
        break;
      }
    }
  }
  return roots;
}

void SetDriveRootsSource(std::function<std::vector<TString>()> source) {
  DriveRootsSource() = std::move(source);
}

// ---- drives

TDrivesToolbarView::TDrivesToolbarView(TDiskBrowserView* browser) : mBrowser(browser) {
  // The two arrows differ in their bitmap and scroll method, so the method comes in as a member
  // pointer. Both start hidden, and RebuildButtons shows them when the entries do not all fit.
  const auto makeArrow = [this](const char16_t* path, void (TDrivesToolbarView::*scroll)()) {
    TPtr<TButton> arrow = new TButton();
    TBitmap* bitmap = ToolbarBitmap(typeid(TDrivesToolbarView).name(), TString(path));
    arrow->SetBitmaps(bitmap, bitmap, true);
    arrow->mAutoRepeat = true;
    arrow->SetSize(kButtonSize, kArrowHeight);
    arrow->mLeftClickAction = [this, scroll] { (this->*scroll)(); };
    arrow->SetVisible(false);
    return arrow;
  };
  // RebuildButtons, which OnResized runs, uses both arrows without a null check, so they are made
  // before the size is set below.
  mUpArrow = makeArrow(u"Icons/ArrowUp.bmp", &TDrivesToolbarView::ScrollUp);
  mDownArrow = makeArrow(u"Icons/ArrowDown.bmp", &TDrivesToolbarView::ScrollDown);
  InsertChild(mUpArrow.Get(), 0);
  InsertChild(mDownArrow.Get(), 1);
  SetSize(18, 44);
}

// Answers true even at the top of the list, where ScrollUp changes nothing.
bool TDrivesToolbarView::OnWheelUp(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollUp();
  return true;
}

bool TDrivesToolbarView::OnWheelDown(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ScrollDown();
  return true;
}

// Lists the drives afresh, drops the old button field and makes buttons for the entries from
// mScrollOffset on. Without a browser, Home and the drives are still listed. A view without an
// area keeps what it had.
void TDrivesToolbarView::RebuildButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (Width() <= 0 || Height() <= 0) {
    return;
  }
  const TDiskBrowserView* browser = mBrowser.Get();
  mEntries = {TString(u"Home")};
  // The positions depend on which folders are set: the bundled content is entry 2 behind a user
  // library and entry 1 without one. The -1 matches no entry, so an absent folder is never
  // mistaken for a drive.
  mUserLibraryEntry = mBundledContentEntry = -1;
  if (browser && !browser->UserLibraryDirectory().IsEmpty()) {
    mUserLibraryEntry = int(mEntries.size());
    mEntries.push_back(TString(u"User Library"));
  }
  if (browser && !browser->BundledContentDirectory().IsEmpty()) {
    mBundledContentEntry = int(mEntries.size());
    mEntries.push_back(TString(u"Bundled Content"));
  }
  for (const TString& root : DriveRoots()) {
    mEntries.push_back(root);
  }

  if (mButtonField) {
    RemoveChild(mButtonField.Get());
    mButtonField = nullptr;
  }
  const int length = Height();
  const int count = int(mEntries.size());
  // A height of 100 holds 100 / 18 = 5 buttons. For 7 entries that is too few, so the arrows take
  // 26 (two of 13) and (100 - 26) / 18 = 4 buttons remain.
  int shown = std::min(length / kButtonSize, count);
  mArrowsShown = shown < count;
  if (mArrowsShown) {
    // A height of 44 leaves 18, enough for one button; anything lower leaves none between the
    // arrows.
    const int room = length >= 27 ? length - 26 : 0;
    shown = std::min(room / kButtonSize, count);
  }
  mButtonField = new TButtonField(shown, true);
  mButtonField->SetSize(kButtonSize, std::max(shown, 0) * kButtonSize);
  mButtonField->mClickCallback = [this](int button) { OnEntryClicked(button); };
  mUpArrow->SetVisible(mArrowsShown);
  mDownArrow->SetVisible(mArrowsShown);
  if (mArrowsShown) {
    mUpArrow->SetPosition(0, 0);
    mButtonField->SetPosition(0, kArrowHeight);
    mDownArrow->SetPosition(0, kArrowHeight + kButtonSize * shown);
  } else {
    mButtonField->SetPosition(0, 0);
  }
  // Must come before the loop, which indexes mEntries with the offset. Once the list has shrunk or
  // the view has grown, the old offset may reach past the end: offset 3 with 5 buttons would need
  // 8 entries where there are 7. The column then starts again at the top.
  if (mScrollOffset + shown > count) {
    mScrollOffset = 0;
  }
  for (int button = 0; button < shown; ++button) {
    const int entry = button + mScrollOffset;
    const auto withIcon = [&](const char16_t* path, const char16_t* tooltip) {
      TBitmap* bitmap = ToolbarBitmap(typeid(TDrivesToolbarView).name(), TString(path));
      mButtonField->SetButtonBitmaps(button, bitmap, bitmap, true);
      mButtonField->SetButtonToolTip(button, ExpandProductPlaceholders(TString(tooltip)));
    };
    if (entry == 0) {
      withIcon(u"Icons/Browser_Home.bmp", u"Switch to your home directory.");
    } else if (entry == mUserLibraryEntry) {
      withIcon(u"Icons/Browser_UserLibrary.bmp", u"Switch to your user library directory.");
    } else if (entry == mBundledContentEntry) {
      withIcon(u"Icons/Browser_Library.bmp", u"Switch to $MProductString's bundled content directory.");
    } else {
      // A drive has no icon; its path is the label.
      mButtonField->SetButtonText(button, mEntries[size_t(entry)]);
      mButtonField->SetButtonToolTip(
          button, FormatWithString(ExpandProductPlaceholders(TString(u"Switch to drive '%s'.")),
                                   mEntries[size_t(entry)]));
    }
  }
  InsertChild(mButtonField.Get(), ChildCount());
}

void TDrivesToolbarView::ScrollUp() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mArrowsShown && mScrollOffset > 0) {
    --mScrollOffset;
    RebuildButtons();
  }
}

void TDrivesToolbarView::ScrollDown() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const int shown = mButtonField ? mButtonField->ButtonCount() : 0;
  // The largest offset puts the last entry on the last button: 7 entries with 4 buttons scroll
  // from 0 to 3.
  if (mArrowsShown && mScrollOffset < int(mEntries.size()) - shown) {
    ++mScrollOffset;
    RebuildButtons();
  }
}

void TDrivesToolbarView::OnEntryClicked(int button) {
  TDiskBrowserView* browser = mBrowser.Get();
  // The same mapping as in RebuildButtons: button 1 at offset 2 is entry 3. mEntries still holds
  // the list of the last rebuild, so a click leads to what the button shows, even if the drives
  // have changed since.
  const int entry = button + mScrollOffset;
  if (!browser || entry < 0 || entry >= int(mEntries.size())) {
    return;
  }
  TDirectory folder;
  if (entry == 0) {
    folder = DesktopDirectory();
  } else if (entry == mUserLibraryEntry) {
    folder = browser->UserLibraryDirectory();
  } else if (entry == mBundledContentEntry) {
    folder = browser->BundledContentDirectory();
  } else {
    TString path = mEntries[size_t(entry)];
    // The folder path is given its closing slash: "/mnt/disk" becomes "/mnt/disk/", while "/"
    // stays as it is.
    if (!path.EndsWith(TString(u"/"))) {
      path += u"/";
    }
    folder = TDirectory(path);
  }
  browser->ChangeDirectory(folder);
}

// ---- file list toggles

TFileListToolbarView::TFileListToolbarView(TDiskBrowserView* browser) : mBrowser(browser) {
  struct TToggle {
    TLinkedViewValue<bool>* mValue;
    const char16_t* mOnBitmap;
    const char16_t* mOffBitmap;
    const char16_t* mTooltip;
  };
  // Each value is tied to a getter and a setter of this view, which pass the question or the
  // change on to the browser. Search and all files use one bitmap for both states; prehearing has
  // a bitmap for each.
  const TToggle toggles[] = {
      {new TLinkedViewValue<bool>(this, {this, &TFileListToolbarView::IsSearchFieldShown},
                                  {this, &TFileListToolbarView::SetSearchFieldShown}),
       u"Icons/Browser_Search.bmp", u"Icons/Browser_Search.bmp", u"Show/hide the search field."},
      {new TLinkedViewValue<bool>(this, {this, &TFileListToolbarView::IsPrehearOn},
                                  {this, &TFileListToolbarView::SetPrehearOn}),
       u"Icons/Browser_PrehearOn.bmp", u"Icons/Browser_PrehearOff.bmp",
       u"Enable this option to preview samples when selecting them."},
      {new TLinkedViewValue<bool>(this, {this, &TFileListToolbarView::AreAllFilesShown},
                                  {this, &TFileListToolbarView::SetAllFilesShown}),
       u"Icons/Browser_ShowAllFiles.bmp", u"Icons/Browser_ShowAllFiles.bmp",
       u"Shows all files when enabled."},
  };
  int x = 0;
  // The index is the child position and also the slot in mButtons that SearchButton, PrehearButton
  // and AllFilesButton read, so the order of the table above must stay in step with them.
  for (int index = 0; index < 3; ++index) {
    const TToggle& toggle = toggles[index];
    TPtr<TSwitchButton<bool>> button = new TSwitchButton<bool>(toggle.mValue, 5);
    const char* owner = typeid(TFileListToolbarView).name();
    button->SetButtonBitmaps(ToolbarBitmap(owner, TString(toggle.mOnBitmap)),
                             ToolbarBitmap(owner, TString(toggle.mOffBitmap)), true);
    button->SetTooltip(ExpandProductPlaceholders(TString(toggle.mTooltip)));
    button->SetPosition(x, 0);
    button->SetSize(kButtonSize, kButtonSize);
    x += kButtonSize;
    InsertChild(button.Get(), index);
    mButtons[index] = button;
  }
  SetSize(x, kButtonSize);
}

bool TFileListToolbarView::IsSearchFieldShown() {
  return AskWeakOwner(mBrowser, &TDiskBrowserView::IsSearchFieldVisible, false);
}

// Changes the file list first and tells the browser last. A browser without a file list is still
// told.
void TFileListToolbarView::SetSearchFieldShown(bool shown) {
  TDiskBrowserView* browser = mBrowser.Get();
  TFileListView* files = browser ? browser->FileListView() : nullptr;
  if (!browser) {
    return;
  }
  if (files && shown) {
    files->ShowSearchField();
    // Asked for after ShowSearchField and checked all the same; with the focus in the field the
    // user can type at once.
    if (TTextField* field = files->SearchField()) {
      field->TakeFocus();
    }
  } else if (files) {
    files->HideSearchField();
  }
  browser->SetSearchFieldVisible(shown);
}

bool TFileListToolbarView::IsPrehearOn() {
  return AskWeakOwner(mBrowser, &TDiskBrowserView::IsPrehearEnabled, false);
}

void TFileListToolbarView::SetPrehearOn(bool on) {
  TellWeakOwner(mBrowser, &TDiskBrowserView::SetPrehearEnabled, on);
}

bool TFileListToolbarView::AreAllFilesShown() {
  return AskWeakOwner(mBrowser, &TDiskBrowserView::ShowAllFiles, false);
}

void TFileListToolbarView::SetAllFilesShown(bool shown) {
  if (TDiskBrowserView* browser = mBrowser.Get()) {
    // Set before the reload: ReloadFileList reads ShowAllFiles() from the browser and would
    // otherwise pass on the old setting.
    browser->SetShowAllFiles(shown);
    browser->ReloadFileList(true);
  }
}

// ---- folder presets

TFolderPresetsToolbarView::TFolderPresetsToolbarView(TDiskBrowserView* browser,
                                                     TDocumentList<TNodeListPreset>* presets,
                                                     const TString& activePrefix,
                                                     const TString& inactivePrefix)
    : TButtonField(presets ? presets->Count() : 0, true),
      mBrowser(browser),
      mPresets(presets),
      mIconPaths(size_t(presets ? presets->Count() : 0)),
      mActivePrefix(activePrefix),
      mInactivePrefix(inactivePrefix) {
  mClickCallback = [this](int index) {
    if (TDiskBrowserView* target = mBrowser.Get()) {
      target->RestoreFolderPreset(index);
    }
  };
  // Storing can turn an empty preset into a filled one, so the icons and tooltips are brought up
  // to date right away.
  mRightClickCallback = [this](int index) {
    if (TDiskBrowserView* target = mBrowser.Get()) {
      target->StoreFolderPreset(index);
      RefreshPresetButtons();
    }
  };
  RefreshPresetButtons();
}

TString TFolderPresetsToolbarView::ButtonTooltip(int button) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ButtonAt(button)->Tooltip();
}

// The number of buttons is fixed at construction, while the list can be exchanged or released. A
// button without a preset in the current list is drawn as empty.
void TFolderPresetsToolbarView::RefreshPresetButtons() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TDocumentList<TNodeListPreset>* presets = mPresets.Get();
  for (int button = 0; button < ButtonCount(); ++button) {
    const TNodeListPreset* preset = presets && button < presets->Count() ? presets->At(button) : nullptr;
    // A preset counts as stored when its tree has a root; this decides both the icon and the
    // tooltip.
    const TNodeListViewNode* root = preset ? preset->mTreeInfo.Root() : nullptr;
    const TString path =
        (root ? mActivePrefix : mInactivePrefix) + IntToString(button + 1) + TString(u".bmp");
    // The icon number counts from 1, so button 0 uses the prefix followed by "1.bmp". mIconPaths
    // starts with empty paths, so the first call sets each bitmap; later calls leave a button
    // alone while its path is the same.
    if (AssignIfChanged(mIconPaths[size_t(button)], path)) {
      TBitmap* bitmap = ToolbarBitmap(typeid(TFolderPresetsToolbarView).name(), path);
      SetButtonBitmaps(button, bitmap, bitmap, true);
    }
    TString tooltip;
    if (root) {
      // Names the selected node or, if none was recorded, the root: by its path when it is a
      // directory node, by its name otherwise.
      tooltip = preset->mSelectedNodeName.Value();
      if (tooltip.IsEmpty()) {
        const auto* folder = dynamic_cast<const TDirectoryNode*>(root);
        tooltip = folder ? folder->Folder().Path() : root->Name();
      }
    } else {
      tooltip = ExpandProductPlaceholders(
          TString(u"No preset stored.\nStore a preset with a right mouse button click."));
    }
    SetButtonToolTip(button, tooltip);
  }
}

// ---- address bar

TDirectoryListAddressBarView::TDirectoryListAddressBarView(TDirectoryListView* tree) : mTree(tree) {
  // The field edits mShownPath itself, so the value already holds the typed text when
  // OnEditingChanged reads it.
  mField = new TTextField(&mShownPath, 27);
  mField->SetKeepStartWhenShortened(true);
  mField->SetEditingCallback([this](TTextField& field) { OnEditingChanged(field); });
  InsertChild(mField.Get(), 0);
  SetSize(80, 18);
  if (tree) {
    // The tree may outlive this bar, so its listener holds a weak pointer instead of a plain this.
    TWeakPtr<TDirectoryListAddressBarView> self(this);
    tree->AddSelectionListener([self](const TDirectory& folder) {
      if (TDirectoryListAddressBarView* bar = self.Get()) {
        bar->mShownPath.SetValue(folder.Path());
      }
    });
  }
}

void TDirectoryListAddressBarView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mField->SetPosition(0, 0);
  mField->SetSize(Width(), Height());
}

// Acts when an edit has ended; calls made while the field is still being edited are passed over.
void TDirectoryListAddressBarView::OnEditingChanged(TTextField& field) {
  TDirectoryListView* tree = mTree.Get();
  if (field.IsEditing() || !tree) {
    return;
  }
  // A copy, because mShownPath is set back below before the status message quotes what was typed.
  const TString typed = mShownPath.Value();
  const TDirectory folder(typed);
  // An edit that ends on the shown folder keeps the tree as it is, unfolded branches and all.
  if (!typed.IsEmpty() && folder == tree->SelectedDirectory()) {
    mShownPath.SetValue(folder.Path());
    return;
  }
  if (!typed.IsEmpty() && folder.Exists()) {
    const TPtr<TView> keep = this;
    // The preset has no tree root and names just the folder to select. If the tree refuses it, the
    // code goes on to the same message as for a folder that does not exist.
    const TPtr<TNodeListPreset> record = new TNodeListPreset(nullptr, folder.Path());
    if (tree->ApplyPreset(*record)) {
      return;
    }
  }
  mShownPath.SetValue(tree->SelectedDirectory().Path());
  ShowStatusMessage(
      FormatWithString(ExpandProductPlaceholders(TString(u"The directory '%s' is not accessible or does not exist")),
                       typed),
      2);
}
