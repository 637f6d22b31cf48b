#pragma once

// What every macro mapping list is built of, whoever owns the macros (an instrument's, a
// sub-chain device's):
// - TMacroMappingRowFrame: a row's widgets: the target link, the range fields that show a
//   mapping's normalised bounds in the target parameter's units, the scaling pop-up with the
//   curve pictures and the delete button;
// - TMacroMappingListFrame: the captions above the rows with the spacer that keeps them over
//   the row widgets while the vertical scroll bar comes and goes, the scroller of the rows, the
//   rebuild that keeps the scroll position, and the hint over an empty list;
// - TMacroMappingDialogFrame: the resizable window around a list, whose keys go on to the
//   owner window except while a bound is typed.
// The owners' classes bind these to their mappings. GUI thread only.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "base/values/Point.h"
#include "document/Observable.h"
#include "document/ObservableEnum.h"
#include "document/ObservableValue.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "model/AudioTypes.h"

#include <functional>
#include <vector>

class TBackgroundView;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterDeviceParameter;
class TPopUpMenu;
class TRackContentView;
class TRecolorableBitmapView;
class TScrollerView;
class TSurface;
class TTextLinkView;
class TView;
template <class T>
class TValueField;

// The parameter a mapping drives now; null while it reaches none.
using TMacroMappingTarget = std::function<TFilterDeviceParameter*()>;

// The full name when it fits the link, else the short one.
void SetMacroMappingLinkText(TTextLinkView& link, const TString& full, const TString& shortName);

class TMacroMappingRowFrame : public TView {
public:
  bool OnLeftDoubleClick(int x, int y, int modifiers) override;
  void OnResized() override;

  TTextLinkView* Link() const { return mpLink.Get(); }
  TValueField<float>* MinField() const { return mpMinField.Get(); }
  TValueField<float>* MaxField() const { return mpMaxField.Get(); }
  TPopUpMenu* ScalingMenu() const { return mpScaling.Get(); }
  TRecolorableBitmapView* DeleteButton() const { return mpDelete.Get(); }
  // Code 3 when a range field's editing starts or ends.
  TObservableBang& ChangedObservable() { return mChanged; }
  bool IsEditing() const;
  virtual void RefreshLinkText() = 0;

protected:
  // The link scrolls to the target, the button deletes the mapping; the derived constructor
  // sets the link's text.
  TMacroMappingRowFrame(TObservableBaseType<float>& min, TObservableBaseType<float>& max,
                        TObservableEnum<TAudioTypes::TSignalScaling>& scaling, const TMacroMappingTarget& target,
                        std::function<void()> showTarget, std::function<void()> deleteMapping);

private:
  void OnFieldEdited();

  // False until the row's widgets are all there: resizing before asks nothing of the owner.
  bool mBuilt = false;
  TPtr<TDynamicRowLayoutView> mpLayout;
  TPtr<TTextLinkView> mpLink;
  TPtr<TValueField<float>> mpMinField;
  TPtr<TValueField<float>> mpMaxField;
  TPtr<TPopUpMenu> mpScaling;
  TPtr<TRecolorableBitmapView> mpDelete;
  TObservableBang mChanged;
};

class TMacroMappingListFrame : public TView {
public:
  ~TMacroMappingListFrame() override;

  void DrawOverlay(TSurface& port) override;
  void OnResized() override;

  // The hint over the rows, or empty when it is not shown.
  virtual TString OverlayText() const = 0;
  // True while a row's Min or Max is typed.
  bool IsAnyRowEditing() const;

  TDynamicColumnLayoutView* Root() const { return mpRoot.Get(); }
  TScrollerView* Scroller() const { return mpScroller.Get(); }
  TBackgroundView* HeaderSpacer() const { return mpHeaderSpacer.Get(); }
  // Code 2 before and 3 after every rebuild.
  TObservableBang& ListChangedObservable() { return mListChanged; }
  // Code 3 when a row reports a change (a range field's editing started or ended).
  TObservableBang& RowChangedObservable() { return mRowChanged; }

protected:
  struct TLook {
    int mSpacerWithoutBar;
    int mSpacerWithBar;
    // The spacer's width until the scroller first tells whether its bar shows.
    int mInitialSpacer;
    int mMarginLeft;
    int mMarginRight;
    int mMarginTop;
    int mMarginBottom;
  };
  explicit TMacroMappingListFrame(const TLook& look);

  // A rebuild: Begin notifies code 2 and takes the rows out; rows are appended; End redraws
  // when the list turned empty or not, scrolls back to where it was and notifies code 3.
  void BeginRowsRebuild();
  void AppendRow(TMacroMappingRowFrame* row);
  void EndRowsRebuild();
  template <class TRow>
  std::vector<TRow*> RowsAs() const {
    std::vector<TRow*> rows;
    for (const TPtr<TMacroMappingRowFrame>& row : mRows) {
      rows.push_back(static_cast<TRow*>(row.Get()));
    }
    return rows;
  }
  void ScrollToTop();
  void ScrollToBottom();

private:
  void UpdateHeaderSpacer();
  void DetachRows();
  void OnRowChanged(TObservable* sender, int code);

  TLook mLook;
  std::vector<TPtr<TMacroMappingRowFrame>> mRows;
  // Kept from the start of a rebuild to its end.
  TPointT<int> mRebuildPosition;
  bool mRebuildWasEmpty = true;
  TPtr<TDynamicColumnLayoutView> mpRoot;
  TPtr<TScrollerView> mpScroller;
  TPtr<TRackContentView> mpRows;
  TPtr<TBackgroundView> mpHeaderSpacer;
  TObservableBang mListChanged;
  TObservableBang mRowChanged;
};

class TMacroMappingDialogFrame : public TDialog {
public:
  ~TMacroMappingDialogFrame() override;

  // The placement is stored, then the list goes.
  void OnClosed() override;
  void OnResized() override;

  virtual TString TitleText() const = 0;
  TMacroMappingListFrame* ListFrame() const { return mpList.Get(); }

protected:
  explicit TMacroMappingDialogFrame(TWindow* parent);
  // Puts the list in the window, makes its content size the window's minimum, links the stored
  // placement (the default size is the minimum grown by the extra size) and shows the window.
  void ShowList(TMacroMappingListFrame* list, const TPointT<int>& extraSize,
                TObservableBaseType<TPointT<int>>* position, TObservableBaseType<TPointT<int>>* size,
                TObservableBaseType<bool>* maximized);

private:
  void DetachList();
  void OnListChanged();
  void OnRowChanged(TObservable* sender, int code);

  TPtr<TDynamicColumnLayoutView> mpRoot;
  TPtr<TMacroMappingListFrame> mpList;
};
