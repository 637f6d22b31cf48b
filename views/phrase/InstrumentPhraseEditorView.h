#pragma once

// TInstrumentPhraseEditorView: the editor of the selected phrase of the song's selected
// instrument, the one phrase editor of a plug-in instance that the key bindings reach
// (Instance()). It owns the editor's children (length box, edit switch, header, line numbers,
// the line grid in a horizontal scroller, the vertical scroll bar, the properties panel, the
// script editor shown instead of the grid for scripted phrases, and the "Create Phrase" button
// of an instrument without phrases), follows the selection of instrument and phrase, lays the
// children out and draws the frame (a red border while the song is in edit mode).
//
//   TPtr<TInstrumentPhraseEditorView> editor = new TInstrumentPhraseEditorView(song);
//   editor->SetCurrentLine(-3, 0);        // wraps: 61 in a phrase of 64 lines
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/core/WeakPtr.h"
#include "gui/core/FocusRootView.h"
#include "views/ViewsGlobalStorageSlots.h"

#include <memory>

template <class T>
class TValueBox;
template <class T>
class TValueConverter;
class TButton;
class TInstrumentPhrase;
class TInstrumentPhraseEditor;
class TInstrumentPhraseEditorContentScrollerView;
class TInstrumentPhraseEditorContentView;
class TInstrumentPhraseEditorEditOnOffBoxView;
class TInstrumentPhraseEditorHeaderView;
class TInstrumentPhraseEditorLineNumbers;
class TInstrumentPhraseEditorPropertiesView;
class TInstrumentPhrasePreviewStartCounter;
class TKorvaneInstrument;
class TKorvaneSong;
class TObservable;
class TPatternMasterFont;
class TPhraseScriptEditorView;
class TScrollBar;
class TScrollerView;

class TInstrumentPhraseEditorView : public TGloballyAccessible<TInstrumentPhraseEditorView>, public TFocusRootView {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentPhraseEditorView;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotInstrumentPhraseEditorViewPrevious;

  explicit TInstrumentPhraseEditorView(TKorvaneSong* song);
  ~TInstrumentPhraseEditorView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnWheelUp(int x, int y, int modifiers) override;
  bool OnWheelDown(int x, int y, int modifiers) override;
  bool OnWheelLeft(int x, int y, int modifiers) override;
  bool OnWheelRight(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void DrawOverlay(TSurface& port) override;
  void OnResized() override;
  bool ContainsFocusPoint(int x, int y, int modifiers) const override;

  // ---- the phrase
  TInstrumentPhraseEditor& GetPhraseEditor() const { return *mPhraseEditor; }
  TInstrumentPhrase* GetPhrase() const;
  int CurrentLine() const;
  // Mode 0 wraps, 1 clamps, any other stores the line as it is; nothing without a phrase.
  void SetCurrentLine(int line, int mode);
  int NumberOfLines() const;
  void SetNumberOfLines(int count);
  // "Create Phrase": Alt (the event's modifier state) makes a script phrase outside Keymap.
  void CreatePhrase(bool alt);
  bool IsPointInGrid(int x, int y) const;
  // The pending-start counter of this instance's previews, read by the phrase page.
  const TPtr<TInstrumentPhrasePreviewStartCounter>& PreviewStartCounter() const { return mPreviewStarts; }

  // ---- children, for the page and the tests
  TInstrumentPhraseEditorContentView& ContentView() const { return *mContentView; }
  TButton& CreateButton() const { return *mCreateButton; }
  TValueBox<int>& LengthBox() const { return *mLengthBox; }
  TInstrumentPhraseEditorEditOnOffBoxView& EditBox() const { return *mEditBox; }
  TPhraseScriptEditorView& ScriptEditor() const { return *mScriptEditor; }
  TScrollerView& Scroller() const { return *mScroller; }
  TScrollBar& LineScrollBar() const { return *mScrollBar; }
  TInstrumentPhraseEditorPropertiesView& Properties() const { return *mProperties; }

private:
  bool IsGridShown() const;
  // The vertical scroll bar's links: the line clamped, the rows below the cursor row, and the
  // lines plus those rows.
  void SetCurrentLineClamped(int line);
  int ScrollBarPage() const;
  int ScrollBarTotal() const;
  bool IsScriptShown() const;
  void BuildLengthConverter();
  void BindInstrument();
  void BindPhrase();
  void Rebind();
  void ScrollGrid(int direction);
  void OnPhraseListChanged(TObservable* sender, int code);
  void OnPlaybackModeChanged(TObservable* sender, int code);
  void OnHexPreferenceChanged(TObservable* sender, int code);
  void OnEditModeChanged(TObservable* sender, int code);
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  void OnInstrumentsChanged(TObservable* sender, int code);

  TPtr<TPhraseScriptEditorView> mScriptEditor;
  TPtr<TValueBox<int>> mLengthBox;
  TPtr<TInstrumentPhraseEditorEditOnOffBoxView> mEditBox;
  TPtr<TInstrumentPhraseEditorLineNumbers> mLeftLineNumbers;
  TPtr<TInstrumentPhraseEditorLineNumbers> mRightLineNumbers;
  TPtr<TInstrumentPhraseEditorHeaderView> mHeader;
  TPtr<TInstrumentPhraseEditorContentView> mContentView;
  TPtr<TInstrumentPhraseEditorPropertiesView> mProperties;
  TPtr<TScrollerView> mScroller;
  TPtr<TInstrumentPhraseEditorContentScrollerView> mContentScroller;
  TPtr<TScrollBar> mScrollBar;
  TPtr<TButton> mCreateButton;
  TPtr<TPatternMasterFont> mMasterFont;
  std::unique_ptr<TInstrumentPhraseEditor> mPhraseEditor;
  TPtr<TInstrumentPhrasePreviewStartCounter> mPreviewStarts;
  TWeakPtr<TKorvaneInstrument> mBoundInstrument;
  TWeakPtr<TInstrumentPhrase> mBoundPhrase;
  TWeakPtr<TKorvaneSong> mSong;
};
