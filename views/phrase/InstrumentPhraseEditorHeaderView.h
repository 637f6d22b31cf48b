#pragma once

// The phrase editor's column header: the 58-unit strip above the line grid that scrolls with
// it. For the editor's phrase it shows the phrase name field, the four small buttons that
// append or delete the last note and effect column, one title box per visible column ("Note"
// or the column's own name, "FX") that moves the cursor there, renames a note column on a
// double click and drags the column to another place, and one mute button per note column
// (left click mutes it, right click mutes all others). Without a phrase it is 0 units wide
// and ignores input.
//
// Only the visible window (the part scrolled into view) holds the name field and the
// buttons, so that they stay reachable in a wide phrase; a button that would stick out of it
// is hidden.
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/values/Rect.h"
#include "gui/core/View.h"
#include "gui/widgets/Control.h"

#include <array>

class TBitmap;
class TKorvaneSong;
class TInstrumentPhrase;
class TInstrumentPhraseEditorHeaderView;
class TInstrumentPhraseEditorPartsHost;
class TObservable;
class TRecolorableBitmapView;
class TRecolorableMultiBitmapView;
class TTextField;
class TWeakReferenceable;

// A column's title box.
class TInstrumentPhraseColumnHeaderView : public TControl {
public:
  static constexpr int kNoteColumn = 0;
  static constexpr int kEffectColumn = 1;

  TInstrumentPhraseColumnHeaderView(TInstrumentPhraseEditorPartsHost* editor, int kind, int index);
  ~TInstrumentPhraseColumnHeaderView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  void OnCaptureStarted(int x, int y, int modifiers) override;
  void OnCaptureReleased(int x, int y, int modifiers) override;
  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  bool OnRightButtonDown(int x, int y, int modifiers) override { return false; }
  bool OnRightButtonUp(int x, int y, int modifiers) override { return false; }
  bool OnLeftButtonUp(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  bool OnMouseDrag(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;

  int Kind() const { return mKind; }
  int Index() const { return mIndex; }
  // "FX", the note column's own name, or "Note".
  TString TitleText() const;
  bool IsRenaming() const { return static_cast<bool>(mRenameField); }
  TTextField* RenameField() const { return mRenameField.Get(); }
  bool HasDragHighlight() const { return mDragHighlight; }
  void ClearDragHighlight();
  void StartRenaming();
  void DetachEditor() {
    mEditor = nullptr;
    mEditorObject = nullptr;
  }

private:
  TInstrumentPhrase* Phrase() const;
  void OnTitleChanged(TObservable* sender, int code);
  void OnRenameEditingChanged(TTextField& field);

  int mKind;
  int mIndex;
  TPtr<TTextField> mRenameField;
  // A field that ended its editing stays alive until the call that ended it has returned.
  TPtr<TTextField> mRetiredField;
  // The editor holding the header (TInstrumentPhraseEditorPartsHost), or null once it died.
  TInstrumentPhraseEditorPartsHost* Editor() const { return mEditorObject ? mEditor : nullptr; }
  TInstrumentPhraseEditorPartsHost* mEditor = nullptr;
  TWeakPtr<TWeakReferenceable> mEditorObject;
  bool mDragHighlight = false;
  TObservable* mTitle = nullptr;
};

// A note column's mute button.
class TInstrumentPhraseNoteColumnMuteStateView : public TView {
public:
  TInstrumentPhraseNoteColumnMuteStateView(TInstrumentPhraseEditorHeaderView* header, int column);

  void OnSkinChanged() override;

  int Column() const { return mColumn; }
  // 1 muted, 0 playing (and without a phrase).
  int ShownIndex() const;
  TRecolorableMultiBitmapView& Button() const { return *mButton; }

private:
  TInstrumentPhrase* Phrase() const;

  int mColumn;
  TWeakPtr<TInstrumentPhraseEditorHeaderView> mHeader;
  TPtr<TRecolorableMultiBitmapView> mButton;
};

class TInstrumentPhraseEditorHeaderView : public TView {
public:
  static constexpr int kHeight = 58;
  static constexpr int kMaxNoteColumns = 12;
  static constexpr int kMaxEffectColumns = 8;

  TInstrumentPhraseEditorHeaderView(TInstrumentPhraseEditorPartsHost* editor, TKorvaneSong* song);
  ~TInstrumentPhraseEditorHeaderView() override;

  void Draw(TSurface& port) override;
  void OnResized() override;
  void OnClipRectChanged() override;
  void OnSkinChanged() override;

  // The part of the header scrolled into view changed.
  void UpdateVisibleWindow();
  int VisibleWindowUpdates() const { return mVisibleWindowUpdates; }
  // In header coordinates.
  const TRectT<int>& VisibleWindow() const { return mVisibleWindow; }
  // Starts editing the phrase name field; answers whether there was a phrase to name.
  bool BeginNameEditing();
  // Re-attaches to the editor's phrase when it changed, resizes and redraws.
  void Reattach();
  // Width from the line grid (0 without a phrase), height 58.
  void UpdateSize();
  // The editor is going: the header stops reading its grid.
  void DetachEditor();
  // Redraws the title boxes (the drop feedback ended).
  void InvalidateTitles();

  TInstrumentPhrase* Phrase() const;
  TTextField& NameField() const { return *mNameField; }
  TRecolorableBitmapView& NotePlus() const { return *mNotePlus; }
  TRecolorableBitmapView& NoteMinus() const { return *mNoteMinus; }
  TRecolorableBitmapView& EffectPlus() const { return *mEffectPlus; }
  TRecolorableBitmapView& EffectMinus() const { return *mEffectMinus; }
  TInstrumentPhraseNoteColumnMuteStateView& MuteButton(int column) const {
    return *mMuteButtons[size_t(column)];
  }
  TInstrumentPhraseColumnHeaderView& NoteTitle(int column) const { return *mNoteTitles[size_t(column)]; }
  TInstrumentPhraseColumnHeaderView& EffectTitle(int column) const { return *mEffectTitles[size_t(column)]; }

private:
  void Layout();
  bool IsInsideWindow(const TView& child) const;
  void ShowAt(TView& child, int x, int y, bool shown);
  void Attach();
  void ObservePhrase(TInstrumentPhrase* phrase, bool observe);
  void ObservePreferences(bool observe);
  void OnColumnsChanged(TObservable* sender, int code);
  void OnFontPreferencesChanged(TObservable* sender, int code);
  void OnSelectedPhraseChanged(TObservable* sender, int code);
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  // One more or one less note or effect column, within the phrase's limits.
  void StepColumns(bool noteColumns, int delta);
  TString NameText() const;
  void SetNameText(TString text);
  TRecolorableBitmapView* NewButton(TBitmap* bitmap, TBitmap* hover, int width, const char16_t* tooltip,
                                    bool noteColumns, int delta);

  int mVisibleWindowUpdates = 0;
  TRectT<int> mVisibleWindow{0, 0, 0, 0};
  TPtr<TTextField> mNameField;
  TPtr<TRecolorableBitmapView> mNotePlus;
  TPtr<TRecolorableBitmapView> mNoteMinus;
  TPtr<TRecolorableBitmapView> mEffectPlus;
  TPtr<TRecolorableBitmapView> mEffectMinus;
  std::array<TPtr<TInstrumentPhraseNoteColumnMuteStateView>, kMaxNoteColumns> mMuteButtons;
  std::array<TPtr<TInstrumentPhraseColumnHeaderView>, kMaxNoteColumns> mNoteTitles;
  std::array<TPtr<TInstrumentPhraseColumnHeaderView>, kMaxEffectColumns> mEffectTitles;
  std::array<TPtr<TBitmap>, 4> mBitmaps;
  TWeakPtr<TInstrumentPhrase> mAttachedPhrase;
  // The editor holding the header (TInstrumentPhraseEditorPartsHost), or null once it died.
  TInstrumentPhraseEditorPartsHost* Editor() const { return mEditorObject ? mEditor : nullptr; }
  TInstrumentPhraseEditorPartsHost* mEditor = nullptr;
  TWeakPtr<TWeakReferenceable> mEditorObject;
  TWeakPtr<TKorvaneSong> mSong;
};
