#pragma once

// Small controls that label and select the chains of an instrument's sample generator in list
// rows (sample modulation sets in the modulation matrix, sample FX chains in the effects mixer):
//
//   TSampleDeviceChainHeaderView   "01: Reverb" (or "None" without values), highlighted while
//                                  the chain is the selected one, renamed in place by a double
//                                  click.
//   TSampleDeviceChainChooserView  a round lamp that is lit while the selected sample uses the
//                                  row's chain, and assigns it when clicked.
//
// Neither knows what kind of chain it shows: both work on the values handed to them, held
// weakly (the rows outlive their values only briefly, and every use checks them).
//
//   auto* header = new TSampleDeviceChainHeaderView(&indexValue, &set->mName, &selectedValue);
//   auto* chooser = new TSampleDeviceChainChooserView(assignedLinkedValue);
//   chooser->SetEnableCondition([this] { return HasSelectedSample(); });
//
// GUI thread only.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "base/values/Color.h"
#include "base/values/Rect.h"
#include "gui/widgets/Control.h"

template <class T>
class TConstValue;
template <class T>
class TLinkedViewValue;
class TObservable;
class TSurface;
class TSkinColors;
class TTextField;
template <class T>
class TValue;
template <class T>
class TObservableBaseType;

// The skin's rounded selection frame of list rows: in the selection colour while the view has
// the keyboard focus, else in the stand-by one.
void DrawSampleDeviceChainSelectionFrame(TSurface& port, const TRectT<int>& rect, bool focusActive);
// A colour of the current skin (black without skin).
TColor SampleDeviceChainSkinColour(TObservableBaseType<TColor> TSkinColors::*member);

class TSampleDeviceChainHeaderView : public TControl {
public:
  // The style of the rename field's background.
  static constexpr int kRenameFieldStyle = 2;

  // Index and name are optional (null); the selected value is required.
  TSampleDeviceChainHeaderView(TConstValue<int>* index, TValue<TString>* name, TValue<bool>* selected);
  ~TSampleDeviceChainHeaderView() override;

  bool WantsMouseCapture(int x, int y, int modifiers) override;
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  TString TooltipText() const override;
  void OnFocusChanged(TFocusRootView* previous, TFocusRootView* next, bool inFocusChain) override;

  // "01: Reverb": the two-digit position and the name; "None" without a name value.
  TString HeaderText() const;
  // The header text as drawn: cut with trailing dots to the header's width.
  TString ShownText() const;

  // Opens the in-place name field; nothing without a name value or while one is open.
  void BeginRename();
  TTextField* RenameField() const { return mRenameField.Get(); }

  TConstValue<int>* IndexValue() const { return mIndex.Get(); }
  TValue<TString>* NameValue() const { return mName.Get(); }
  TValue<bool>* SelectedValue() const { return mSelected.Get(); }
  bool IsSelected() const;

private:
  void CloseRenameField();

  TWeakPtr<TConstValue<int>> mIndex;
  TWeakPtr<TValue<TString>> mName;
  TWeakPtr<TValue<bool>> mSelected;
  TPtr<TTextField> mRenameField;
};

class TSampleDeviceChainChooserView : public TControl {
public:
  explicit TSampleDeviceChainChooserView(TLinkedViewValue<bool>* value);
  ~TSampleDeviceChainChooserView() override;

  bool OnLeftButtonDown(int x, int y, int modifiers) override;
  void OnMouseEnter(int x, int y, int modifiers) override;
  void OnMouseLeave(int x, int y, int modifiers) override;
  void Draw(TSurface& port) override;
  void OnMoved() override;
  void OnVisibilityChanged() override;

  bool IsLit() const;
  bool IsHovered() const { return mHovered; }
  TLinkedViewValue<bool>* Value() const { return mValue.Get(); }

private:
  TWeakPtr<TLinkedViewValue<bool>> mValue;
  bool mHovered = false;
};
