#pragma once

// TPresetChooserView: the compact chooser of the selected preset of one preset-capable node
// (PresetDocumentNode.h): a pop-up field with the preset's name, two arrows and the wheel that
// step through the presets, and a click that opens the preset menu (choose, save, save as,
// delete, rename, import, export).
//
//   TPtr<TPresetChooserView> chooser = new TPresetChooserView(sample, 0);   // boxed style
//   chooser->SetPresetNode(otherSample);                                    // follows the other
//   chooser->mBeforeAction = [this](int x, int y, int modifiers) { SelectOwner(); };
//
// Storage, undo and every message of the preset operations are the node's; the chooser decides
// which operation runs with which arguments and what is shown. The menu and the preset chooser
// dialog share the record TPresetEntry and the grouping helpers below. GUI thread only.

#include "base/core/Ptr.h"
#include "base/files/Directory.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "gui/core/View.h"
#include "model/devices/PresetInfo.h"

#include <functional>
#include <vector>

class TMenuEntry;
class TIncDecButtonPair;
class TPopUpMenuDummy;
class TPresetDocumentNode;
template <class T>
class TConstLinkedViewValue;

// One preset of a node with its index in the node's combined list (factory presets first,
// "Init" at 0, then the user presets). The path is empty for "Init".
struct TPresetEntry {
  TString mLibrary;
  TString mPath;
  TString mName;
  int mIndex = -1;
};

// The list's records as entries, numbered from the first index on.
std::vector<TPresetEntry> MakePresetEntries(const std::vector<TPresetInfo>& presets, int firstIndex);

// The entries of a folder, split into subfolder groups (natural order of the first path
// component below the folder) and the presets directly in it (list order). An entry belongs
// to the folder when its path starts with the folder's path, or when it has no path and its
// library is "Bundled Content".
struct TPresetFolderGroup {
  TString mName;
  std::vector<TPresetEntry> mEntries;
};
struct TGroupedPresetEntries {
  std::vector<TPresetFolderGroup> mGroups;
  std::vector<TPresetEntry> mDirect;
};
TGroupedPresetEntries GroupPresetEntriesByFolder(const TString& folder, const std::vector<TPresetEntry>& entries);

// The menu items of a folder: subfolders first as sub-menus (ticked when they hold the selected
// index), then its own presets by file name without extension; each preset item runs the
// choice with its index.
std::vector<TPtr<TMenuEntry>> BuildPresetMenuEntries(const TString& folder, const std::vector<TPresetEntry>& entries,
                                                     const TStringDeque& patterns, int selectedIndex,
                                                     const std::function<void(int index)>& choose);

// The name a user preset file is saved under again: its path below the folder without
// extension ("Bass/Fat"); empty for a path outside the folder or an empty one.
TString PresetDisplayName(const TString& path, const TDirectory& folder, const TStringDeque& patterns);

class TPresetChooserView : public TView {
public:
  using TBeforeAction = std::function<void(int x, int y, int modifiers)>;

  static constexpr int kWidth = 160;
  static constexpr int kHeight = 18;

  // Style 0: a boxed pop-up; any other: flat text.
  TPresetChooserView(TPresetDocumentNode* node, int style);
  ~TPresetChooserView() override;

  void DrawOverlay(TSurface& port) override;
  void OnResized() override;

  TPresetDocumentNode* PresetNode() const { return mNode.Get(); }
  void SetPresetNode(TPresetDocumentNode* node);
  TPopUpMenuDummy* PopUp() const { return mPopUp.Get(); }
  TIncDecButtonPair* StepButtons() const { return mStepButtons.Get(); }

  // What the field shows; empty for an unmodified "Init" in the boxed style, whose place the
  // dimmed "<type> Presets" takes.
  TString DisplayText() const;
  // The dimmed text drawn while the field is empty; empty otherwise.
  TString PlaceholderText() const;
  bool IsSteppingEnabled() const { return mSteppingEnabled; }
  void UpdateStepButtons();

  // ---- the actions (each only when its flag allows)
  void ChooseMenuPreset(int index);
  void SelectPreviousPreset();
  void SelectNextPreset();
  void SavePreset();
  void SavePresetAs();
  void DeleteSelectedPreset();
  void RenameSelectedPreset();
  // Asks for a new name of the preset at the index (its file at the path), proposing its name
  // below the user folder; an empty, cancelled or unchanged answer renames nothing.
  void RenamePresetAt(int index, const TString& path);
  void ImportPreset();
  void ExportPreset();

  // The preset menu's items; ShowPresetMenu opens them below the chooser, or the preset
  // chooser dialog instead for a node that uses it.
  std::vector<TPtr<TMenuEntry>> PresetMenuEntries();
  void ShowPresetMenu();
  // Opens the preset chooser dialog on the chooser, closing the instance's open one first.
  // Built beside the dialog (PresetChooserDialog.cpp), which the chooser's files never include:
  // the dialog is made of the chooser, not the other way round.
  void OpenPresetChooserDialog();
  TString PresetMenuTitle() const;

  // Code 3 whenever the node's preset list changed.
  TObservableBang& PresetListEvent() { return mPresetListEvent; }

  bool mSelectionEnabled = true;
  bool mManagementEnabled = true;
  // Runs before a menu preset is chosen, before stepping and before importing.
  TBeforeAction mBeforeAction;

  // Runs an action on the chooser's node; when the action made the owner show another node,
  // that one takes over the old one's selected preset (and its unmodified state).
  class TPresetActionGuard {
  public:
    explicit TPresetActionGuard(TPresetChooserView& chooser);
    ~TPresetActionGuard();
    TPresetActionGuard(const TPresetActionGuard&) = delete;
    TPresetActionGuard& operator=(const TPresetActionGuard&) = delete;

  private:
    TWeakPtr<TPresetChooserView> mChooser;
    TPtr<TPresetDocumentNode> mNode;
  };

private:
  void Attach();
  void Detach();
  void OnPresetListChanged();
  void OnPresetChanged();
  void RunBeforeAction();
  // A change of the selected preset: the chooser kept alive, the owner's before-action run, then
  // `select` under a TPresetActionGuard (which sees the node the before-action left).
  template <typename TSelect>
  void RunSelection(TSelect&& select);
  int AvailableTextWidth() const;
  TRectT<int> PlaceholderRect() const;
  // Asks for a name; empty when cancelled or nothing was typed.
  static TString AskPresetName(const char16_t* caption, const TString& proposal);

  TPtr<TPresetDocumentNode> mNode;
  TPtr<TPopUpMenuDummy> mPopUp;
  TPtr<TIncDecButtonPair> mStepButtons;
  TConstLinkedViewValue<TString>* mText = nullptr;
  int mStyle;
  bool mSteppingEnabled = false;
  TObservableBang mPresetListEvent;
};
