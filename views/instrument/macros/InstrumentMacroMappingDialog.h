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
#include "base/core/WeakPtr.h"
#include "base/globals/Singleton.h"
#include "base/text/String.h"
#include "document/Observable.h"
#include "views/devices/MacroMappingListParts.h"
#include "views/prefs/ViewsGlobalStorageSlots.h"

#include <vector>

class TFilterDeviceParameter;
class TInstrumentMacroParameter;
class TInstrumentParameterMapping;
class TKorvaneInstrument;
class TKorvaneSong;

class TInstrumentMacroMappingListView : public TMacroMappingListFrame {
public:
  using TRevealParameter = TDelegate<void(TFilterDeviceParameter*)>;
  static constexpr int kSpacerWidthWithoutBar = 18;
  static constexpr int kSpacerWidthWithBar = 34;

  class TMappingRow : public TMacroMappingRowFrame {
  public:
    TMappingRow(TInstrumentParameterMapping* mapping, TInstrumentMacroMappingListView* list);
    ~TMappingRow() override;

    TInstrumentParameterMapping* Mapping() const { return mpMapping.Get(); }
    void RefreshLinkText() override;
    void DeleteMapping();

  private:
    TPtr<TInstrumentParameterMapping> mpMapping;
    TWeakPtr<TInstrumentMacroMappingListView> mList;
  };

  TInstrumentMacroMappingListView(TKorvaneSong* song, TRevealParameter reveal);
  ~TInstrumentMacroMappingListView() override;

  void Rebuild();
  // The two-line hint, or empty when it is not shown.
  TString OverlayText() const override;

  TInstrumentMacroParameter* Macro() const { return mMacro.Get(); }
  std::vector<TMappingRow*> Rows() const { return RowsAs<TMappingRow>(); }
  int CurrentlyMappedMacro() const;
  void ShowParameter(TFilterDeviceParameter* parameter) const;

private:
  void AttachToInstrument();
  void AttachToMacro();
  void OnMappedMacroChanged();
  void OnMappingsChanged(TObservable* sender, int code);

  TWeakPtr<TKorvaneInstrument> mInstrument;
  TWeakPtr<TInstrumentMacroParameter> mMacro;
  TRevealParameter mReveal;
  TPtr<TKorvaneSong> mpSong;
};

class TInstrumentMacroMappingDialog : public TGloballyAccessible<TInstrumentMacroMappingDialog>,
                                      public TMacroMappingDialogFrame {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotInstrumentMacroMappingDialog;
  static constexpr int kGlobalStoragePreviousSlot = kGlobalStorageSlotInstrumentMacroMappingDialogPrevious;
  static constexpr int kDefaultExtraWidth = 100;
  static constexpr int kDefaultExtraHeight = 50;

  TInstrumentMacroMappingDialog(TKorvaneSong* song, TInstrumentMacroMappingListView::TRevealParameter reveal,
                                TWindow* parent);

  // Null once the window is closed: the list went, which ended the mapping mode.
  TInstrumentMacroMappingListView* List() const;
  TString TitleText() const override;
};
