#pragma once

// TFormulaMetaDeviceView ("*Formula"): the destination choosers and the three inputs with
// editable names on the left, the output meter on the right and, between them, the inline
// editor: the device's one-line status above the functions field and the formula field. Two
// arrows hide and show the editor (the choice is the device's "EditorVisible", saved with it);
// a warning icon at the top right of the inputs shows while the device reports a failure and
// opens the full message when clicked. The formula is tidied into one line when its editing
// ends. GUI thread only.

#include "base/core/Ptr.h"
#include "views/devices/meta/MetaDeviceView.h"

class TButton;
class TColumnRack;
class TFormulaMetaDevice;
class TMultilineScriptTextField;
class TObservable;
class TRecolorableBitmapView;
class TRowRack;
class TTextView;

class TFormulaMetaDeviceView : public TMetaDeviceView {
public:
  static constexpr int kEditorWidth = 380;
  static constexpr int kCollapsedEditorWidth = 4;

  explicit TFormulaMetaDeviceView(TFormulaMetaDevice* device);
  ~TFormulaMetaDeviceView() override;

  void OnSkinChanged() override;

  // Places, shows and hides the parts for the device's editor choice and sizes the frame.
  void UpdateLayout();
  void OnShowEditorClick();
  void OnHideEditorClick();
  // Closes an open dialog of another device, then opens one for this device unless one is
  // still open.
  void OpenExternalEditor();
  bool IsEditedExternally() const { return mEditedExternally; }

  TFormulaMetaDevice* FormulaDevice() const;
  TMultilineScriptTextField* FunctionsField() const { return mFunctionsField.Get(); }
  TMultilineScriptTextField* FormulaField() const { return mFormulaField.Get(); }
  // Null when the skin lacks the warning icon.
  TRecolorableBitmapView* ErrorIndicator() const { return mErrorIndicator.Get(); }
  TColumnRack* InputsColumn() const { return mInputsColumn.Get(); }
  TColumnRack* EditorColumn() const { return mEditorColumn.Get(); }
  TRowRack* MeterRack() const { return mMeterRack.Get(); }
  TButton* ShowEditorButton() const { return mShowEditorButton.Get(); }
  TButton* HideEditorButton() const { return mHideEditorButton.Get(); }
  TTextView* StatusText() const { return mStatusText.Get(); }
  TButton* ExternalEditorButton() const { return mExternalEditorButton.Get(); }
  // 0 .. 2: the name fields of A, B and C.
  TView* InputNameField(int index) const { return mInputNameFields[index].Get(); }

private:
  void OnFormulaEditingChanged(TObservable* sender, int code);
  void ShowInfoState();
  void ColourIndicator();

  TPtr<TRecolorableBitmapView> mErrorIndicator;
  TPtr<TColumnRack> mInputsColumn;
  TPtr<TRowRack> mMeterRack;
  TPtr<TColumnRack> mEditorColumn;
  TPtr<TMultilineScriptTextField> mFunctionsField;
  TPtr<TMultilineScriptTextField> mFormulaField;
  TPtr<TButton> mShowEditorButton;
  TPtr<TButton> mHideEditorButton;
  TPtr<TTextView> mStatusText;
  TPtr<TButton> mExternalEditorButton;
  TPtr<TView> mInputNameFields[3];
  bool mEditedExternally = false;
};
