#include "views/instrument/macros/InstrumentMacroMappingDialog.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/WindowImpl.h"
#include "base/core/ReadableException.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollBar.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueField.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/prefs/InstrumentEditorPrefs.h"

namespace {

constexpr int kMappingListNoMacro = -66;
constexpr int kMappingListRowHeight = 18;
constexpr int kMappingListLinkWidth = 140;
constexpr int kMappingListRangeWidth = 65;
constexpr int kMappingListScalingWidth = 45;

void MappingListAppend(TView& parent, TView* child) { parent.InsertChild(child, parent.ChildCount()); }

void MappingListFix(TView& view, int width, int height) {
  view.SetSize(width, height);
  view.SetLengthPolicies(new TFixedLength(width), new TFixedLength(height));
}

TPtr<TBitmap> MappingListIcon(const char16_t* path) {
  TBitmapCache* cache = TBitmapCache::Instance();
  if (!cache) {
    return nullptr;
  }
  try {
    return TPtr<TBitmap>(cache->GetRecolorableBitmap<TInstrumentMacroMappingListView, 0>(TString(path)));
  } catch (const TReadableException&) {
    return nullptr;
  }
}

// Shows and reads a mapping's normalised bound in its destination parameter's units.
class TMappingRangeConverter : public TValueConverter<float> {
public:
  explicit TMappingRangeConverter(TInstrumentParameterMapping* mapping)
      : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")),
        mMapping(mapping) {}

  TString ValueToString(float value, const TRange<float>& range) const override {
    TFilterDeviceParameter* parameter = Target();
    if (!parameter || !parameter->ValueConverter()) {
      return TValueConverter<float>::ValueToString(value, range);
    }
    return parameter->ValueConverter()->ValueToString(parameter->NormalizedToValue(value), parameter->ValueRange());
  }

  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override {
    TFilterDeviceParameter* parameter = Target();
    if (!parameter || !parameter->ValueConverter()) {
      return TValueConverter<float>::StringToValue(value, text, range);
    }
    float shown = 0.0f;
    if (!parameter->ValueConverter()->StringToValue(shown, text, parameter->ValueRange())) {
      return false;
    }
    value = parameter->ValueToNormalized(shown);
    return true;
  }

private:
  TFilterDeviceParameter* Target() const {
    TInstrumentParameterMapping* mapping = mMapping.Get();
    return mapping ? mapping->GetTargetParameter() : nullptr;
  }

  TWeakPtr<TInstrumentParameterMapping> mMapping;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingListView::TMappingRow::TMappingRow(TInstrumentParameterMapping* mapping,
                                                          TInstrumentMacroMappingListView* list)
    : mpMapping(mapping), mList(list) {
  mpLayout = new TDynamicRowLayoutView();
  mpLayout->SetSpacing(1);
  mpLink = new TTextLinkView(TString(), 0);
  const TWeakPtr<TMappingRow> self(this);
  mpLink->mLeftClickAction = [self] {
    TMappingRow* row = self.Get();
    TInstrumentMacroMappingListView* owner = row ? row->mList.Get() : nullptr;
    if (owner) {
      owner->ShowParameter(row->mpMapping->GetTargetParameter());
    }
  };
  mpLink->SetTooltip(ExpandProductPlaceholders(TString(u"Click to scroll to parameter.")));
  mpLink->SetSize(kMappingListLinkWidth, kMappingListRowHeight);
  mpLink->SetLengthPolicies(new TDynamicLength(kMappingListLinkWidth, -1), new TFixedLength(kMappingListRowHeight));
  MappingListAppend(*mpLayout, mpLink.Get());

  mpMinField = NewRangeField(mapping->mMin, TString(u"Set start of mapped range."));
  MappingListAppend(*mpLayout, mpMinField.Get());
  mpMaxField = NewRangeField(mapping->mMax, TString(u"Set end of mapped range."));
  MappingListAppend(*mpLayout, mpMaxField.Get());

  mpScaling = new TPopUpMenu(&mapping->mScaling);
  std::vector<TPtr<TBitmap>> curves;
  for (const char16_t* path : {u"Icons/Vel_LogFast.bmp", u"Icons/Vel_LogSlow.bmp", u"Icons/Vel_Linear.bmp",
                               u"Icons/Vel_ExpSlow.bmp", u"Icons/Vel_ExpFast.bmp"}) {
    if (TPtr<TBitmap> curve = MappingListIcon(path)) {
      curves.push_back(curve);
    }
  }
  if (curves.size() == 5) {
    mpScaling->SetBitmapItems(curves);
  } else {
    mpScaling->SetItems({TString(u"Log Fast"), TString(u"Log Slow"), TString(u"Linear"), TString(u"Exp Slow"),
                         TString(u"Exp Fast")});
  }
  mpScaling->SetTooltip(ExpandProductPlaceholders(TString(u"Set scaling applied to mapped range.")));
  MappingListFix(*mpScaling, kMappingListScalingWidth, kMappingListRowHeight);
  MappingListAppend(*mpLayout, mpScaling.Get());

  mpDelete = new TButton();
  if (TPtr<TBitmap> icon = MappingListIcon(u"Icons/Delete.bmp")) {
    mpDelete->SetBitmaps(icon.Get(), icon.Get(), true);
  }
  mpDelete->SetTooltip(ExpandProductPlaceholders(TString(u"Delete mapping.")));
  mpDelete->mLeftClickAction = [self] {
    if (TMappingRow* row = self.Get()) {
      row->DeleteMapping();
    }
  };
  MappingListFix(*mpDelete, kMappingListRowHeight, kMappingListRowHeight);
  MappingListAppend(*mpLayout, mpDelete.Get());

  const TPointT<int> content = mpLayout->ContentSize();
  SetSize(content.mX, content.mY);
  mpLayout->SetSize(content.mX, content.mY);
  InsertChild(mpLayout.Get(), ChildCount());
  RefreshLinkText();
}

TInstrumentMacroMappingListView::TMappingRow::~TMappingRow() = default;

TPtr<TValueField<float>> TInstrumentMacroMappingListView::TMappingRow::NewRangeField(TObservableBaseType<float>& value,
                                                                                      const TString& tooltip) {
  const TPtr<TValueConverter<float>> converter = new TMappingRangeConverter(mpMapping.Get());
  const TPtr<TValueField<float>> field = new TValueField<float>(&value, TRange<float>(0.0f, 1.0f), converter.Get(), 1);
  field->Background()->SetStyle(1);
  field->SetTooltip(ExpandProductPlaceholders(tooltip));
  // The dialog keeps the keys while a bound is typed.
  field->mEditNotification = {this, &TMappingRow::OnFieldEdited};
  MappingListFix(*field, kMappingListRangeWidth, kMappingListRowHeight);
  return field;
}

void TInstrumentMacroMappingListView::TMappingRow::OnFieldEdited() { mChanged.Notify(TObservable::kDidChange); }

bool TInstrumentMacroMappingListView::TMappingRow::OnLeftDoubleClick(int x, int y, int modifiers) { return true; }

void TInstrumentMacroMappingListView::TMappingRow::OnResized() {
  mpLayout->SetSize(Width(), Height());
  RefreshLinkText();
}

bool TInstrumentMacroMappingListView::TMappingRow::IsEditing() const {
  return mpMinField->IsEditing() || mpMaxField->IsEditing();
}

void TInstrumentMacroMappingListView::TMappingRow::RefreshLinkText() {
  const TString full = mpMapping->GetDisplayName();
  const int width = StaticTextWidth(full, 0);
  mpLink->TextView()->SetText(width > mpLink->Width() ? mpMapping->GetShortDisplayName() : full);
}

void TInstrumentMacroMappingListView::TMappingRow::DeleteMapping() {
  TInstrumentMacroMappingListView* list = mList.Get();
  TInstrumentMacroParameter* macro = list ? list->Macro() : nullptr;
  if (!macro) {
    return;
  }
  const TPtr<TMappingRow> keep(this);
  TDocumentList<TInstrumentParameterMapping>& mappings = macro->Mappings();
  const int index = mappings.IndexOf(mpMapping.Get());
  if (index >= 0) {
    const TManeuverScope step(macro->GetDocumentRoot());
    mappings.RemoveAt(index);
  }
}

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingListView::TInstrumentMacroMappingListView(TKorvaneSong* song, TRevealParameter reveal)
    : mReveal(reveal), mpSong(song) {
  mpRoot = new TDynamicColumnLayoutView();
  mpRoot->SetBackgroundStyle(2);
  mpRoot->SetMargins(4, 2, 4, 2);

  const TPtr<TDynamicRowLayoutView> header = new TDynamicRowLayoutView();
  header->SetSpacing(1);
  auto headerCell = [&](const char16_t* text, int width, bool flexible) {
    const TPtr<TBackgroundView> cell = new TBackgroundView(16);
    cell->SetText(ExpandProductPlaceholders(TString(text)));
    cell->mCaptionAlignment = 0;
    cell->SetSize(width, 14);
    cell->SetLengthPolicies(flexible ? new TDynamicLength(width, -1) : new TFixedLength(width), new TFixedLength(14));
    MappingListAppend(*header, cell.Get());
    return cell;
  };
  headerCell(u"Parameter", kMappingListLinkWidth, true);
  headerCell(u"Min", kMappingListRangeWidth, false);
  headerCell(u"Max", kMappingListRangeWidth, false);
  headerCell(u"Scaling", kMappingListScalingWidth, false);
  mpHeaderSpacer = headerCell(u"", kSpacerWidthWithBar, false);
  header->SetSizePolicy(header->ContentSizePolicy().Get());
  const TPtr<TDynamicRowLayoutView> headerWrap = new TDynamicRowLayoutView();
  headerWrap->SetMargins(0, 2, 0, 2);
  headerWrap->SetBackgroundStyle(0);
  MappingListAppend(*headerWrap, header.Get());
  headerWrap->SetSizePolicy(headerWrap->ContentSizePolicy().Get());
  MappingListAppend(*mpRoot, headerWrap.Get());

  mpScroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar, TScrollerView::kPlainBar,
                                 TScrollerView::kAutoHideBar);
  const int headerWidth = headerWrap->ContentSize().mX;
  mpScroller->SetSize(headerWidth, 72);
  mpScroller->SetLengthPolicies(new TDynamicLength(headerWidth, -1), new TDynamicLength(72, -1));
  mpScroller->SetBackgroundStyle(1);
  mpScroller->SetScrollQuantum(1, kMappingListRowHeight);
  mpRows = new TRackContentView(1);
  mpScroller->SetContentView(mpRows.Get());
  const TWeakPtr<TInstrumentMacroMappingListView> self(this);
  mpScroller->mViewportChangedCallback = [self] {
    if (TInstrumentMacroMappingListView* list = self.Get()) {
      list->UpdateHeaderSpacer();
    }
  };
  MappingListAppend(*mpRoot, mpScroller.Get());

  const TPointT<int> content = mpRoot->ContentSize();
  mpRoot->SetSize(content.mX, content.mY);
  SetSize(content.mX, content.mY);
  InsertChild(mpRoot.Get(), ChildCount());
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().AddNotifier(
        this, &TInstrumentMacroMappingListView::OnSelectedInstrumentChanged);
  }
  AttachToInstrument();
  Rebuild();
  UpdateHeaderSpacer();
}

TInstrumentMacroMappingListView::~TInstrumentMacroMappingListView() {
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable().RemoveNotifier(
        this, &TInstrumentMacroMappingListView::OnSelectedInstrumentChanged);
  }
  if (TKorvaneInstrument* instrument = mInstrument.Get()) {
    instrument->GlobalProperties().mCurrentlyMappedMacro.RemoveNotifier(
        this, &TInstrumentMacroMappingListView::OnMappedMacroChanged);
  }
  if (TInstrumentMacroParameter* macro = mMacro.Get()) {
    macro->Mappings().AddedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
    macro->Mappings().RemovedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
  }
  for (const TPtr<TMappingRow>& row : mRows) {
    row->ChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnRowChanged);
  }
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (selected && selected->GlobalProperties().mCurrentlyMappedMacro.Value() != kMappingListNoMacro) {
    EndParameterMappingMode();
    selected->GlobalProperties().mCurrentlyMappedMacro = kMappingListNoMacro;
  }
}

int TInstrumentMacroMappingListView::CurrentlyMappedMacro() const {
  const TKorvaneInstrument* instrument = mInstrument.Get();
  return instrument ? instrument->GlobalProperties().mCurrentlyMappedMacro.Value() : kMappingListNoMacro;
}

void TInstrumentMacroMappingListView::ShowParameter(TFilterDeviceParameter* parameter) const {
  if (parameter && mReveal) {
    mReveal(parameter);
  }
}

void TInstrumentMacroMappingListView::AttachToInstrument() {
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (selected != mInstrument.Get()) {
    if (TKorvaneInstrument* old = mInstrument.Get()) {
      old->GlobalProperties().mCurrentlyMappedMacro.RemoveNotifier(
          this, &TInstrumentMacroMappingListView::OnMappedMacroChanged);
    }
    mInstrument = selected;
    if (selected) {
      selected->GlobalProperties().mCurrentlyMappedMacro.AddNotifier(
          this, &TInstrumentMacroMappingListView::OnMappedMacroChanged);
    }
  }
  AttachToMacro();
  Rebuild();
  ScrollToTop();
}

void TInstrumentMacroMappingListView::AttachToMacro() {
  const int index = CurrentlyMappedMacro();
  TKorvaneInstrument* instrument = mInstrument.Get();
  TInstrumentMacroParameter* macro =
      instrument && index != kMappingListNoMacro ? instrument->GlobalProperties().GetMacro(index) : nullptr;
  if (macro == mMacro.Get()) {
    return;
  }
  if (TInstrumentMacroParameter* old = mMacro.Get()) {
    old->Mappings().AddedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
    old->Mappings().RemovedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
  }
  mMacro = macro;
  if (macro) {
    macro->Mappings().AddedObservable().AddNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
    macro->Mappings().RemovedObservable().AddNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
  }
  Rebuild();
  ScrollToTop();
}

void TInstrumentMacroMappingListView::Rebuild() {
  mListChanged.Notify(TObservable::kWillChange);
  const TPointT<int> position = mpRows->GetScrollPosition();
  const bool hadRows = !mRows.empty();
  for (const TPtr<TMappingRow>& row : mRows) {
    row->ChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnRowChanged);
    mpRows->RemoveChild(row.Get());
  }
  mRows.clear();
  if (TInstrumentMacroParameter* macro = mMacro.Get()) {
    for (TInstrumentParameterMapping* mapping : macro->GetMappings()) {
      if (!mapping->GetTargetParameter()) {
        continue;
      }
      const TPtr<TMappingRow> row = new TMappingRow(mapping, this);
      row->ChangedObservable().AddNotifier(this, &TInstrumentMacroMappingListView::OnRowChanged);
      mpRows->InsertChild(row.Get(), mpRows->ChildCount());
      mRows.push_back(row);
    }
  }
  if (hadRows != !mRows.empty()) {
    Invalidate();
  }
  mpRows->ScrollTo(position);
  UpdateHeaderSpacer();
  mListChanged.Notify(TObservable::kDidChange);
}

TString TInstrumentMacroMappingListView::OverlayText() const {
  const TInstrumentMacroParameter* macro = mMacro.Get();
  if (!macro || !macro->GetMappings().empty()) {
    return TString();
  }
  return ExpandProductPlaceholders(
      TString(u"No mappings present.\nClick on a modulation or DSP parameter to create a mapping."));
}

void TInstrumentMacroMappingListView::DrawOverlay(TSurface& port) {
  const TString text = OverlayText();
  if (text.IsEmpty()) {
    return;
  }
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours) {
    return;
  }
  TColor colour = colours->mMain_Font.Value();
  colour.Blend(colours->mMain_Back.Value(), 0.75f);
  const TRectT<int> area = mpScroller->AbsoluteRect();
  DrawTextInRect(port, area, text, 2, colour, 0);
}

void TInstrumentMacroMappingListView::OnResized() { mpRoot->SetSize(Width(), Height()); }

void TInstrumentMacroMappingListView::ScrollToTop() { mpRows->ScrollTo({0, 0}); }

void TInstrumentMacroMappingListView::ScrollToBottom() {
  const int bottom = mpRows->Height() - mpScroller->VisibleHeight();
  mpRows->ScrollTo({0, bottom > 0 ? bottom : 0});
}

void TInstrumentMacroMappingListView::UpdateHeaderSpacer() {
  // The bar hides itself exactly while every row is in view.
  const bool barShown = mpScroller->ContentHeight() > mpScroller->VisibleHeight();
  const int width = barShown ? kSpacerWidthWithBar : kSpacerWidthWithoutBar;
  if (mpHeaderSpacer->Width() != width) {
    mpHeaderSpacer->SetSize(width, mpHeaderSpacer->Height());
    mpHeaderSpacer->SetLengthPolicies(new TFixedLength(width), new TFixedLength(mpHeaderSpacer->Height()));
  }
}

void TInstrumentMacroMappingListView::OnSelectedInstrumentChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    AttachToInstrument();
  }
}

void TInstrumentMacroMappingListView::OnMappedMacroChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    AttachToMacro();
    Rebuild();
  }
}

void TInstrumentMacroMappingListView::OnMappingsChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  Rebuild();
  if (dynamic_cast<TDocumentWasAddedObservable*>(sender)) {
    ScrollToBottom();
  }
}

void TInstrumentMacroMappingListView::OnRowChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    mRowChanged.Notify(TObservable::kDidChange);
  }
}

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingDialog::TInstrumentMacroMappingDialog(TKorvaneSong* song,
                                                             TInstrumentMacroMappingListView::TRevealParameter reveal,
                                                             TWindow* parent)
    : TDialog(parent, kPlainDialog, TWindowCaption::kCloseButton | TWindowCaption::kMaximizeButton, true) {
  SetForwardsKeysToParent(true);
  mpRoot = new TDynamicColumnLayoutView();
  mpRoot->SetMargins(6, 6, 6, 6);
  mpList = new TInstrumentMacroMappingListView(song, reveal);
  const TPointT<int> listContent = mpList->Root()->ContentSize();
  mpList->SetLengthPolicies(new TDynamicLength(listContent.mX, -1), new TDynamicLength(listContent.mY, -1));
  MappingListAppend(*mpRoot, mpList.Get());
  const TPointT<int> content = mpRoot->ContentSize();
  mpRoot->SetSize(content.mX, content.mY);
  TDialogBackgroundView* background = Frame()->Background();
  background->SetSize(content.mX, content.mY);
  background->InsertChild(mpRoot.Get(), 0);
  background->SetContentView(mpRoot.Get());

  mpList->ListChangedObservable().AddNotifier(this, &TInstrumentMacroMappingDialog::OnListChanged);
  mpList->RowChangedObservable().AddNotifier(this, &TInstrumentMacroMappingDialog::OnRowChanged);

  const TPointT<int> laidOut = Frame()->LayoutForContent(TitleText(), content);
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(laidOut);
    native->SetResizable(true);
    native->UpdateStyle(true);
  }
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  BindWindowMetrics({laidOut.mX + kDefaultExtraWidth, laidOut.mY + kDefaultExtraHeight},
                    prefs ? &prefs->mMacroMappingDialogPosition : nullptr,
                    prefs ? &prefs->mMacroMappingDialogSize : nullptr,
                    prefs ? &prefs->mMacroMappingDialogMaximized : nullptr);
  SetTitle(TitleText());
}

TInstrumentMacroMappingDialog::~TInstrumentMacroMappingDialog() {
  if (mpList) {
    mpList->ListChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingDialog::OnListChanged);
    mpList->RowChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingDialog::OnRowChanged);
  }
}

TString TInstrumentMacroMappingDialog::TitleText() const {
  const int index = mpList ? mpList->CurrentlyMappedMacro() : kMappingListNoMacro;
  const TInstrumentMacroParameter* macro = mpList ? mpList->Macro() : nullptr;
  if (index == kMappingListNoMacro || !macro) {
    return ExpandProductPlaceholders(TString(u"Instrument Macro Mappings"));
  }
  return FormatWithString(ExpandProductPlaceholders(TString(u"Instrument '%s' Mappings")), macro->KeyName());
}

void TInstrumentMacroMappingDialog::OnClosed() {
  TDialog::OnClosed();
  if (mpList) {
    mpList->ListChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingDialog::OnListChanged);
    mpList->RowChangedObservable().RemoveNotifier(this, &TInstrumentMacroMappingDialog::OnRowChanged);
    mpRoot->RemoveChild(mpList.Get());
    mpList = nullptr;
  }
}

void TInstrumentMacroMappingDialog::OnResized() {
  TDialog::OnResized();
  if (TView* content = Frame()->Background()) {
    mpRoot->SetSize(content->Width(), content->Height());
  }
}

void TInstrumentMacroMappingDialog::OnListChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange) {
    SetTitle(TitleText());
  }
}

void TInstrumentMacroMappingDialog::OnRowChanged(TObservable*, int code) {
  if (code != TObservable::kDidChange || !mpList) {
    return;
  }
  bool editing = false;
  for (const TPtr<TInstrumentMacroMappingListView::TMappingRow>& row : mpList->Rows()) {
    editing = editing || row->IsEditing();
  }
  SetForwardsKeysToParent(!editing);
}
