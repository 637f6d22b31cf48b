#pragma once

// TPhraseScriptEditorView: the editor of a scripted phrase, shown by the phrase editor in place
// of its line grid while the song's selected phrase plays its script. Left of a splitter: a
// toolbar ("Edit", "Commit", "Auto-Commit", the pending changes or the guide link, "Render"
// and its options) over the script field with completion from the language server, or, while
// collapsed, over the script's description and its parameter widgets. Right: the preview's
// tools ("LPB", "#") over the preview of the events the committed script produces. Under the
// splitter, while expanded, the script's input parameter widgets.
//
//   TPtr<TPhraseScriptEditorView> editor = new TPhraseScriptEditorView(song);  // follows the
//   editor->SetSize(800, 400);                     // song's selected phrase from now on
//   editor->CommitChanges();                       // undo step "Commit Script"
//
// Edits of the field change the phrase's edited lines only; the player and the preview hear
// them once they are committed: by "Commit", the "Commit Changes" key, Control + S in the field,
// or, with "Auto-Commit" (and always while collapsed), after a quiet second, checked every
// 100 ms on the toolkit clock. Collapsing commits at once, and so does switching to another
// phrase. The field exists only while the view is shown inside a main frame and expanded; the
// device's editor-attached flag follows it.
//
// One view per plug-in instance answers the "Phrase Script Editor" key bindings (Instance);
// a newer one takes over and hands back on destruction. GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/system/Clock.h"
#include "base/text/String.h"
#include "gui/core/View.h"
#include "gui/text/lsp/LspService.h"
#include "views/prefs/EditorDoors.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TInstrumentPhrase;
class TInstrumentPhraseScriptDevice;
class TKeyboardKey;
class TKorvaneSong;
class TMultilineScriptTextField;
class TMultilineTextView;
class TObservable;
class TPhraseScriptInputParameterViews;
class TPhraseScriptPreviewView;
class TSplitterView;
class TTextLinkView;
class TTextView;
class TView;
template <class T>
class TSwitchButton;
template <class T>
class TSwitchButtonViewPair;
template <class T>
class TValueBox;

class TPhraseScriptEditorView : public TView, public TGloballyAccessible<TPhraseScriptEditorView> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotPhraseScriptEditorView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotPhraseScriptEditorViewPrevious;

  static constexpr int kTimerMilliseconds = 100;
  // The quiet time after the last edit before an automatic commit.
  static constexpr float kAutoCommitMilliseconds = 1000.0f;
  static constexpr int kPreviewStartWidth = 260;
  static constexpr int kPreviewMinimumWidth = 120;
  static constexpr int kCursorShape = 10;

  // The doors go on to the preview of each shown phrase.
  explicit TPhraseScriptEditorView(TKorvaneSong* song, const TEditorDoors& doors = {});
  // Neither commits nor touches the device.
  ~TPhraseScriptEditorView() override;

  void OnTimerTick() override;
  void OnAttachedToMainFrame() override;
  void OnResized() override;
  void OnVisibilityChanged() override;

  // The view the key bindings reach, or null.
  static TPhraseScriptEditorView* Instance() { return TGloballyAccessible::Instance(); }
  // The address of the pattern library's online guide (below the product's home page).
  static TString GuideAddress();
  // The script field's language-server settings: the workspace "Motivix" of the resource
  // folder, its library "Scripts/Types/motivix/library", seven built-in modules disabled.
  static TLspService::TSettings LanguageSettings();

  // ---- operations
  // The song's selected phrase, or null.
  TInstrumentPhrase* SelectedPhrase() const;
  // The phrase shown, or null.
  TInstrumentPhrase* EditedPhrase() const { return mPhrase.Get(); }
  // Restarts the edit stopwatch; with a phrase shown, undo step "Commit Script".
  void CommitChanges();
  // Commit, then the preview's render into a phrase or the pattern clipboard; nothing without
  // a preview.
  void RenderToPattern();
  void RenderToClipboard();
  // With a phrase editor view: commit, then its preview playback; StopPhrase without commit.
  void PlayStopPhrase();
  void PlayPhrase();
  void StopPhrase();
  // The options button's menu: "Render into current phrase" / "Render into a new phrase".
  void OpenRenderOptionsMenu();

  // The script field's key hook: true when the key is consumed.
  bool HandleFieldKey(const TKeyboardKey& key, int released, bool repeat);

  // ---- parts (layout and tests)
  TSplitterView& Splitter() const { return *mSplitter; }
  TDynamicColumnLayoutView& ParameterPanel() const { return *mParameterPanel; }
  TPhraseScriptInputParameterViews& PanelParameters() const { return *mPanelParameters; }
  // Null while no phrase is shown (and the field while none exists).
  TMultilineScriptTextField* ScriptField() const { return mScriptField.Get(); }
  TPhraseScriptPreviewView* Preview() const { return mPreview.Get(); }
  TDynamicColumnLayoutView* EditorColumn() const { return mEditorColumn.Get(); }
  TDynamicColumnLayoutView* CollapsedArea() const { return mCollapsedArea.Get(); }
  TDynamicColumnLayoutView* PreviewColumn() const { return mPreviewColumn.Get(); }
  TMultilineTextView* Description() const { return mDescription.Get(); }
  TPhraseScriptInputParameterViews* CollapsedParameters() const { return mCollapsedParameters.Get(); }
  TSwitchButton<bool>* EditSwitch() const { return mEditSwitch.Get(); }
  TButton* CommitButton() const { return mCommitButton.Get(); }
  TSwitchButtonViewPair<bool>* AutoCommitPair() const { return mAutoCommitPair.Get(); }
  TTextView* PendingLabel() const { return mPendingLabel.Get(); }
  TTextLinkView* GuideLink() const { return mGuideLink.Get(); }
  TButton* RenderButton() const { return mRenderButton.Get(); }
  TButton* OptionsButton() const { return mOptionsButton.Get(); }
  TButton* CopyButton() const { return mCopyButton.Get(); }
  TValueBox<int>* LinesPerBeatBox() const { return mLinesPerBeatBox.Get(); }
  TValueBox<int>* EventCountBox() const { return mEventCountBox.Get(); }

private:
  // ---- building (PhraseScriptEditorView.cpp)
  void Rebuild();
  void ReleaseShownPhrase();
  void ObserveDevice(TInstrumentPhraseScriptDevice& device, bool attach);
  void BuildToolbar();
  void BuildCollapsedArea();
  void BuildPreviewColumn();
  void UpdateParameters();
  void UpdateEventCountDisplay();
  void OnAutoCommitChanged(TObservable* sender, int code);

  // ---- editing and committing (PhraseScriptEditorCommitting.cpp)
  TInstrumentPhraseScriptDevice* ShownDevice() const;
  bool IsFieldWanted();
  void UpdateScriptField();
  void UpdatePendingChanges();
  void UpdateDescription();
  void UpdateErrorMarkers();
  void UpdateParameterPanelVisibility();
  void FollowEditorVisible();
  void RestartEditStopwatch();
  void FollowPendingCount();
  void FollowContent();
  static bool FieldKeyHook(void* view, const TKeyboardKey& key, int kind, bool repeat);

  TStopwatch mEditStopwatch;
  TWeakPtr<TInstrumentPhrase> mPhrase;
  TPtr<TButton> mCommitButton;
  TPtr<TSwitchButtonViewPair<bool>> mAutoCommitPair;
  TPtr<TTextView> mPendingLabel;
  TPtr<TDynamicColumnLayoutView> mEditorColumn;
  TPtr<TMultilineScriptTextField> mScriptField;
  TPtr<TDynamicColumnLayoutView> mCollapsedArea;
  TPtr<TMultilineTextView> mDescription;
  TPtr<TPhraseScriptInputParameterViews> mCollapsedParameters;
  TPtr<TTextLinkView> mGuideLink;
  TPtr<TButton> mOptionsButton;
  TPtr<TDynamicColumnLayoutView> mPreviewColumn;
  TPtr<TPhraseScriptPreviewView> mPreview;
  TPtr<TValueBox<int>> mEventCountBox;
  TPtr<TDynamicColumnLayoutView> mParameterPanel;
  TPtr<TPhraseScriptInputParameterViews> mPanelParameters;
  TPtr<TSplitterView> mSplitter;
  TPtr<TKorvaneSong> mSong;
  TEditorDoors mDoors;
  // Parts of the rows above that tests and hints reach.
  TPtr<TSwitchButton<bool>> mEditSwitch;
  TPtr<TButton> mRenderButton;
  TPtr<TButton> mCopyButton;
  TPtr<TValueBox<int>> mLinesPerBeatBox;
  TPtr<TDynamicRowLayoutView> mToolbar;
  // The device the notifiers are attached to (the shown phrase's).
  TWeakPtr<TInstrumentPhraseScriptDevice> mObservedDevice;
  bool mPanelShown = false;
  bool mFieldAttached = false;
};
