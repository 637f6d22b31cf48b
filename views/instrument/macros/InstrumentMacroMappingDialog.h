#pragma once

// The macro mapping dialog: while a macro of the selected instrument is being mapped, one row
// per mapped parameter with the mapping's range (shown in the parameter's own units, stored
// 0 .. 1), its scaling, a link that shows the parameter and a delete button. The list follows
// the instrument's mCurrentlyMappedMacro; releasing the list ends the mapping mode, so closing
// the dialog always leaves it.
//
//   new TInstrumentMacroMappingDialog(song, reveal, knob->Window());   // one per instance
//   TInstrumentMacroMappingDialog::Instance()->RequestClose();
//
// The dialog's place and size are kept in TInstrumentEditorPrefs. GUI thread only.

#include "base/core/Delegate.h"
#include "base/core/Ptr.h"
#include "base/core/Singleton.h"
#include "base/core/WeakPtr.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "gui/core/View.h"
#include "gui/windows/Dialog.h"
#include "views/ViewsGlobalStorageSlots.h"

#include <vector>

class TBackgroundView;
class TButton;
class TDynamicColumnLayoutView;
class TDynamicRowLayoutView;
class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TInstrumentParameterMapping;
class TKorvaneInstrument;
class TKorvaneSong;
class TPopUpMenu;
class TRackContentView;
class TScrollerView;
class TTextLinkView;
template <class T>
class TValueField;

class TInstrumentMacroMappingListView : public TView {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kSpacerWidthWithoutBar = 18;
  static constexpr int kSpacerWidthWithBar = 34;

  class TMappingRow : public TView {
  public:
    TMappingRow(TInstrumentParameterMapping* mapping, TInstrumentMacroMappingListView* list);
    ~TMappingRow() override;

    bool OnLeftDoubleClick(int x, int y, int modifiers) override;
    void OnResized() override;

    TInstrumentParameterMapping* Mapping() const { return mpMapping.Get(); }
    TTextLinkView* Link() const { return mpLink.Get(); }
    TValueField<float>* MinField() const { return mpMinField.Get(); }
    TValueField<float>* MaxField() const { return mpMaxField.Get(); }
    TPopUpMenu* ScalingMenu() const { return mpScaling.Get(); }
    TButton* DeleteButton() const { return mpDelete.Get(); }
    TObservableBang& ChangedObservable() { return mChanged; }
    bool IsEditing() const;
    void RefreshLinkText();
    void DeleteMapping();

  private:
    void OnFieldEdited();
    TPtr<TValueField<float>> NewRangeField(TObservableBaseType<float>& value, const TString& tooltip);

    TPtr<TDynamicRowLayoutView> mpLayout;
    TPtr<TTextLinkView> mpLink;
    TPtr<TValueField<float>> mpMinField;
    TPtr<TValueField<float>> mpMaxField;
    TPtr<TPopUpMenu> mpScaling;
    TPtr<TButton> mpDelete;
    TObservableBang mChanged;
    TPtr<TInstrumentParameterMapping> mpMapping;
    TWeakPtr<TInstrumentMacroMappingListView> mList;
  };

  TInstrumentMacroMappingListView(TKorvaneSong* song, TRevealParameter reveal);
  ~TInstrumentMacroMappingListView() override;

  void DrawOverlay(TSurface& port) override;
  void OnResized() override;

  void Rebuild();
  // The two-line hint, or empty when it is not shown.
  TString OverlayText() const;

  TDynamicColumnLayoutView* Root() const { return mpRoot.Get(); }
  TScrollerView* Scroller() const { return mpScroller.Get(); }
  TBackgroundView* HeaderSpacer() const { return mpHeaderSpacer.Get(); }
  TInstrumentMacroParameter* Macro() const { return mMacro.Get(); }
  const std::vector<TPtr<TMappingRow>>& Rows() const { return mRows; }
  int CurrentlyMappedMacro() const;
  // Code 2 before and 3 after every rebuild.
  TObservableBang& ListChangedObservable() { return mListChanged; }
  // Code 3 when a row reports a change (a range field's editing started or ended).
  TObservableBang& RowChangedObservable() { return mRowChanged; }
  void ShowParameter(TFilterDeviceParameter* parameter) const;

private:
  void AttachToInstrument();
  void AttachToMacro();
  void ScrollToTop();
  void ScrollToBottom();
  void UpdateHeaderSpacer();
  void OnSelectedInstrumentChanged(TObservable* sender, int code);
  void OnMappedMacroChanged(TObservable* sender, int code);
  void OnMappingsChanged(TObservable* sender, int code);
  void OnRowChanged(TObservable* sender, int code);

  TWeakPtr<TKorvaneInstrument> mInstrument;
  TWeakPtr<TInstrumentMacroParameter> mMacro;
  TPtr<TDynamicColumnLayoutView> mpRoot;
  TPtr<TScrollerView> mpScroller;
  TPtr<TRackContentView> mpRows;
  TPtr<TBackgroundView> mpHeaderSpacer;
  std::vector<TPtr<TMappingRow>> mRows;
  TObservableBang mListChanged;
  TObservableBang mRowChanged;
  TRevealParameter mReveal;
  TPtr<TKorvaneSong> mpSong;
};

class TInstrumentMacroMappingDialog : public TGloballyAccessible<TInstrumentMacroMappingDialog>, public TDialog {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentMacroMappingDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotInstrumentMacroMappingDialogPrevious;
  static constexpr int kDefaultExtraWidth = 100;
  static constexpr int kDefaultExtraHeight = 50;

  TInstrumentMacroMappingDialog(TKorvaneSong* song, TInstrumentMacroMappingListView::TRevealParameter reveal,
                                TWindow* parent);
  ~TInstrumentMacroMappingDialog() override;

  // The placement is stored, then the list goes, which ends the mapping mode.
  void OnClosed() override;
  void OnResized() override;

  TInstrumentMacroMappingListView* List() const { return mpList.Get(); }
  TString TitleText() const;

private:
  void OnListChanged(TObservable* sender, int code);
  void OnRowChanged(TObservable* sender, int code);

  TPtr<TDynamicColumnLayoutView> mpRoot;
  TPtr<TInstrumentMacroMappingListView> mpList;
};
