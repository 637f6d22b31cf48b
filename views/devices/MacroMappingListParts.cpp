/*
 * Builds macro mapping lists from three nested views: a row of widgets, a scrolling list of rows
 * under captions, and a dialog around the list. Captions and rows share their width constants, so
 * the columns line up. An edit notice climbs from a range field to its row, the list and then the
 * dialog, which asks back down whether a row is being edited and switches key forwarding. A
 * derived list refills itself with BeginRowsRebuild, AppendRow and EndRowsRebuild, in that order;
 * a derived dialog hands its list to ShowList.
 */
#include "views/devices/MacroMappingListParts.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "app/graphics/surface/Surface.h"
#include "app/windows/WindowImpl.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Rect.h"
#include "dsp/converters/ValueConverter.h"
#include "gui/core/View.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/bitmaps/BitmapViews.h"
#include "gui/widgets/links/TextLinkView.h"
#include "gui/widgets/menus/PopUpMenu.h"
#include "gui/widgets/scrolling/ScrollableContentView.h"
#include "gui/widgets/scrolling/ScrollerView.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/ValueField.h"
#include "gui/windows/chrome/WindowChrome.h"
#include "model/devices/FilterDeviceParameter.h"

#include <utility>
#include <vector>

// Measures against the link's present width, so call it again after a resize. With a link 140
// wide, a text of 140 stays and one of 141 is shortened.
void SetMacroMappingLinkText(TTextLinkView& link, const TString& full, const TString& shortName) {
  const int width = StaticTextWidth(full, 0);
  link.TextView()->SetText(width > link.Width() ? shortName : full);
}

namespace {

// Captions and row widgets both use these widths. The delete button is a square of the row height,
// so a row needs 140 + 65 + 65 + 45 + 18 = 333 plus the gaps.
constexpr int kMacroMappingRowHeight = 18;
constexpr int kMacroMappingLinkWidth = 140;
constexpr int kMacroMappingRangeWidth = 65;
constexpr int kMacroMappingScalingWidth = 45;
constexpr int kMacroMappingHeaderHeight = 14;

// Shows and reads a mapping's normalised bound (0 .. 1 of the target's range) in the target
// parameter's units; plain numbers while the mapping reaches no parameter or it has no
// converter.
class TMacroMappingRangeConverter : public TValueConverter<float> {
public:
  explicit TMacroMappingRangeConverter(TMacroMappingTarget target);
  ~TMacroMappingRangeConverter() override;

  TString ValueToString(float value, const TRange<float>& range) const override;
  bool StringToValue(float& value, const TString& text, const TRange<float>& range) const override;

private:
  // Asked again at each conversion, so the units follow the mapping to another parameter. An empty
  // function counts as no parameter.
  TMacroMappingTarget mTarget;
};

// The scroller's height before the dialog stretches it: four rows.
constexpr int kMacroMappingScrollerHeight = 72;
constexpr float kMacroMappingDeleteHoverBrightness = 1.25f;

TPtr<TBackgroundView> NewMacroMappingHeaderCell(TView& header, const char16_t* text, int width, bool flexible) {
  const TPtr<TBackgroundView> cell = new TBackgroundView(16);
  cell->SetText(ExpandProductPlaceholders(TString(text)));
  cell->mCaptionAlignment = 0;
  cell->SetSize(width, kMacroMappingHeaderHeight);
  cell->SetLengthPolicies(flexible ? static_cast<TLengthPolicy*>(new TDynamicLength(width, -1))
                                   : static_cast<TLengthPolicy*>(new TFixedLength(width)),
                          new TFixedLength(kMacroMappingHeaderHeight));
  AppendChildView(header, cell.Get());
  return cell;
}

TMacroMappingRangeConverter::TMacroMappingRangeConverter(TMacroMappingTarget target)
    : TValueConverter<float>(TRange<float>(0.0f, 1.0f), TString(), TString(), TString(u"%.3f"), TString(u"%g")),
      mTarget(std::move(target)) {}

TMacroMappingRangeConverter::~TMacroMappingRangeConverter() = default;

TString TMacroMappingRangeConverter::ValueToString(float value, const TRange<float>& range) const {
  TFilterDeviceParameter* parameter = mTarget ? mTarget() : nullptr;
  if (!parameter || !parameter->ValueConverter()) {
    return TValueConverter<float>::ValueToString(value, range);
  }
  // The range argument is the field's 0 .. 1; the converter works on the parameter's own value, so
  // it gets the parameter's range instead.
  return parameter->ValueConverter()->ValueToString(parameter->NormalizedToValue(value), parameter->ValueRange());
}

bool TMacroMappingRangeConverter::StringToValue(float& value, const TString& text, const TRange<float>& range) const {
  TFilterDeviceParameter* parameter = mTarget ? mTarget() : nullptr;
  if (!parameter || !parameter->ValueConverter()) {
    return TValueConverter<float>::StringToValue(value, text, range);
  }
  // Parsed into a local first, so text that the parameter's converter rejects leaves the caller's
  // bound as it was. Accepted text is normalised before it is stored.
  float shown = 0.0f;
  if (!parameter->ValueConverter()->StringToValue(shown, text, parameter->ValueRange())) {
    return false;
  }
  value = parameter->ValueToNormalized(shown);
  return true;
}

// The result can be null: the scaling menu then falls back to words and the delete button sets no
// hover picture.
TPtr<TBitmap> LoadMacroMappingIcon(const char16_t* path) {
  return TPtr<TBitmap>(TBitmapCache::FindRecolorableBitmap<TMacroMappingRangeConverter, 0>(TString(path)));
}

TPtr<TDynamicLayoutView> NewMacroMappingListHeader(int spacerWidth, TPtr<TBackgroundView>& spacer) {
  const TPtr<TDynamicRowLayoutView> header = new TDynamicRowLayoutView();
  // The gap must equal the one TMacroMappingRowFrame sets between its widgets, or the captions
  // drift from their columns.
  header->SetSpacing(1);
  NewMacroMappingHeaderCell(*header, u"Parameter", kMacroMappingLinkWidth, true);
  NewMacroMappingHeaderCell(*header, u"Min", kMacroMappingRangeWidth, false);
  NewMacroMappingHeaderCell(*header, u"Max", kMacroMappingRangeWidth, false);
  NewMacroMappingHeaderCell(*header, u"Scaling", kMacroMappingScalingWidth, false);
  spacer = NewMacroMappingHeaderCell(*header, u"", spacerWidth, false);
  // Taken once the five cells are in, because the policy comes from the content; the same goes for
  // the wrap below.
  header->SetSizePolicy(header->ContentSizePolicy().Get());
  const TPtr<TDynamicRowLayoutView> wrap = new TDynamicRowLayoutView();
  wrap->SetMargins(0, 2, 0, 2);
  wrap->SetBackgroundStyle(0);
  AppendChildView(*wrap, header.Get());
  wrap->SetSizePolicy(wrap->ContentSizePolicy().Get());
  return TPtr<TDynamicLayoutView>(wrap.Get());
}

TPtr<TScrollerView> NewMacroMappingScroller(int width) {
  const TPtr<TScrollerView> scroller = new TScrollerView(TScrollerView::kPlainBar, TScrollerView::kNoBar,
                                                         TScrollerView::kPlainBar, TScrollerView::kAutoHideBar);
  scroller->SetSize(width, kMacroMappingScrollerHeight);
  scroller->SetLengthPolicies(new TDynamicLength(width, -1), new TDynamicLength(kMacroMappingScrollerHeight, -1));
  scroller->SetBackgroundStyle(1);
  scroller->SetScrollQuantum(1, kMacroMappingRowHeight);
  return scroller;
}

// Content 90 high in a view of 72 shows the bar; content of exactly 72 does not.
bool MacroMappingScrollBarShown(const TScrollerView& scroller) {
  // The bar hides itself exactly while every row is in view.
  return scroller.ContentHeight() > scroller.VisibleHeight();
}

// An unchanged width touches nothing, so repeated viewport callbacks set no new policies. The size
// acts at once, and the fixed policies hold it in later layouts.
void SetMacroMappingSpacerWidth(TBackgroundView& spacer, int width) {
  if (spacer.Width() != width) {
    spacer.SetSize(width, spacer.Height());
    spacer.SetLengthPolicies(new TFixedLength(width), new TFixedLength(spacer.Height()));
  }
}

// The field edits the caller's normalised bound; the converter changes just how it is shown and
// typed. The target comes by value, so Min and Max each own a copy.
TPtr<TValueField<float>> NewMacroMappingRangeField(TObservableBaseType<float>& value, TMacroMappingTarget target,
                                                    const TString& tooltip, TDelegate<void()> edited) {
  const TPtr<TValueConverter<float>> converter = new TMacroMappingRangeConverter(std::move(target));
  const TPtr<TValueField<float>> field = new TValueField<float>(&value, TRange<float>(0.0f, 1.0f), converter.Get(), 1);
  field->Background()->SetStyle(1);
  field->SetTooltip(ExpandProductPlaceholders(tooltip));
  // The dialog keeps the keys while a bound is typed.
  field->mEditNotification = edited;
  FixViewSize(*field, kMacroMappingRangeWidth, kMacroMappingRowHeight);
  return field;
}

TPtr<TPopUpMenu> NewMacroMappingScalingMenu(TObservableEnum<TAudioTypes::TSignalScaling>& scaling) {
  const TPtr<TPopUpMenu> menu = new TPopUpMenu(&scaling);
  std::vector<TPtr<TBitmap>> curves;
  // Pictures and words run in the same order, so a position means the same scaling with either
  // set. Keep them in step.
  for (const char16_t* path : {u"Icons/Vel_LogFast.bmp", u"Icons/Vel_LogSlow.bmp", u"Icons/Vel_Linear.bmp",
                               u"Icons/Vel_ExpSlow.bmp", u"Icons/Vel_ExpFast.bmp"}) {
    if (TPtr<TBitmap> curve = LoadMacroMappingIcon(path)) {
      curves.push_back(curve);
    }
  }
  // All or nothing, because a missing picture would shift those after it: without the second, the
  // linear curve would slide from position 2 to 1, counted from 0, and show the wrong scaling.
  if (curves.size() == 5) {
    menu->SetBitmapItems(curves);
  } else {
    menu->SetItems({TString(u"Log Fast"), TString(u"Log Slow"), TString(u"Linear"), TString(u"Exp Slow"),
                    TString(u"Exp Fast")});
  }
  menu->SetTooltip(ExpandProductPlaceholders(TString(u"Set scaling applied to mapped range.")));
  FixViewSize(*menu, kMacroMappingScalingWidth, kMacroMappingRowHeight);
  return menu;
}

TPtr<TRecolorableBitmapView> NewMacroMappingDeleteButton(std::function<void()> action) {
  const TPtr<TBitmap> icon = LoadMacroMappingIcon(u"Icons/Delete.bmp");
  const TPtr<TRecolorableBitmapView> button = new TRecolorableBitmapView(icon.Get());
  if (icon) {
    button->SetHoverBitmap(icon.Get(), kMacroMappingDeleteHoverBrightness);
  }
  button->SetTooltip(ExpandProductPlaceholders(TString(u"Delete mapping.")));
  button->mLeftReleaseAction = std::move(action);
  FixViewSize(*button, kMacroMappingRowHeight, kMacroMappingRowHeight);
  return button;
}

// The one row widget with a dynamic width, like the Parameter caption above it, so both take up
// the extra room when the list is widened.
TPtr<TTextLinkView> NewMacroMappingTargetLink(std::function<void()> action) {
  const TPtr<TTextLinkView> link = new TTextLinkView(TString(), 0);
  link->mLeftClickAction = std::move(action);
  link->SetTooltip(ExpandProductPlaceholders(TString(u"Click to scroll to parameter.")));
  link->SetSize(kMacroMappingLinkWidth, kMacroMappingRowHeight);
  link->SetLengthPolicies(new TDynamicLength(kMacroMappingLinkWidth, -1), new TFixedLength(kMacroMappingRowHeight));
  return link;
}

void DrawMacroMappingListHint(TSurface& port, const TRectT<int>& area, const TString& text) {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!colours || text.IsEmpty()) {
    return;
  }
  TColor colour = colours->mMain_Font.Value();
  colour.Blend(colours->mMain_Back.Value(), 0.75f);
  DrawTextInRect(port, area, text, 2, colour, 0);
}

}  // namespace

// ---- TMacroMappingRowFrame

TMacroMappingRowFrame::TMacroMappingRowFrame(TObservableBaseType<float>& min, TObservableBaseType<float>& max,
                                             TObservableEnum<TAudioTypes::TSignalScaling>& scaling,
                                             const TMacroMappingTarget& target, std::function<void()> showTarget,
                                             std::function<void()> deleteMapping) {
  mpLayout = new TDynamicRowLayoutView();
  mpLayout->SetSpacing(1);
  mpLink = NewMacroMappingTargetLink(std::move(showTarget));
  AppendChildView(*mpLayout, mpLink.Get());
  // Both range fields report to the same handler, which says just that editing changed; IsEditing
  // tells the present state.
  mpMinField = NewMacroMappingRangeField(min, target, TString(u"Set start of mapped range."),
                                         {this, &TMacroMappingRowFrame::OnFieldEdited});
  AppendChildView(*mpLayout, mpMinField.Get());
  mpMaxField = NewMacroMappingRangeField(max, target, TString(u"Set end of mapped range."),
                                         {this, &TMacroMappingRowFrame::OnFieldEdited});
  AppendChildView(*mpLayout, mpMaxField.Get());
  mpScaling = NewMacroMappingScalingMenu(scaling);
  AppendChildView(*mpLayout, mpScaling.Get());
  mpDelete = NewMacroMappingDeleteButton(std::move(deleteMapping));
  AppendChildView(*mpLayout, mpDelete.Get());

  const TPointT<int> content = mpLayout->ContentSize();
  SetSize(content.mX, content.mY);
  mpLayout->SetSize(content.mX, content.mY);
  InsertChild(mpLayout.Get(), ChildCount());
  // Set last because OnResized calls RefreshLinkText, which is pure virtual here: while this
  // constructor runs there is no derived override for the call to reach.
  mBuilt = true;
}

void TMacroMappingRowFrame::OnFieldEdited() { mChanged.Notify(TObservable::kDidChange); }

// A double click in a row is not the dialog's.
bool TMacroMappingRowFrame::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return true;
}

void TMacroMappingRowFrame::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mBuilt) {
    // The layout goes first: it gives the link its new width, on which the choice of full or short
    // name depends.
    mpLayout->SetSize(Width(), Height());
    RefreshLinkText();
  }
}

bool TMacroMappingRowFrame::IsEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return mpMinField->IsEditing() || mpMaxField->IsEditing();
}

// ---- TMacroMappingListFrame

TMacroMappingListFrame::TMacroMappingListFrame(const TLook& look) : mLook(look) {
  mpRoot = new TDynamicColumnLayoutView();
  mpRoot->SetBackgroundStyle(2);
  mpRoot->SetSpacing(0);
  mpRoot->SetMargins(look.mMarginLeft, look.mMarginRight, look.mMarginTop, look.mMarginBottom);
  // Also fills mpHeaderSpacer, which UpdateHeaderSpacer dereferences, so this must precede the
  // viewport callback.
  const TPtr<TDynamicLayoutView> header = NewMacroMappingListHeader(look.mInitialSpacer, mpHeaderSpacer);
  AppendChildView(*mpRoot, header.Get());
  mpScroller = NewMacroMappingScroller(header->ContentSize().mX);
  mpRows = new TRackContentView(1);
  mpScroller->SetContentView(mpRows.Get());
  // A weak pointer, because the list owns the scroller and the scroller keeps the callback: an
  // owning pointer would close a cycle and keep both alive.
  const TWeakPtr<TMacroMappingListFrame> self(this);
  mpScroller->mViewportChangedCallback = [self] {
    if (TMacroMappingListFrame* list = self.Get()) {
      list->UpdateHeaderSpacer();
    }
  };
  AppendChildView(*mpRoot, mpScroller.Get());

  const TPointT<int> content = mpRoot->ContentSize();
  mpRoot->SetSize(content.mX, content.mY);
  // OnResized uses mpRoot without a test, so the root must exist before the frame is sized.
  SetSize(content.mX, content.mY);
  InsertChild(mpRoot.Get(), ChildCount());
}

// Rows are reference counted and can outlive the list, so their notifiers to this object must be
// removed before it goes.
TMacroMappingListFrame::~TMacroMappingListFrame() { DetachRows(); }

void TMacroMappingListFrame::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  DrawMacroMappingListHint(port, mpScroller->AbsoluteRect(), OverlayText());
}

void TMacroMappingListFrame::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpRoot->SetSize(Width(), Height());
}

// Listeners hear of the change while the old rows are still in place. The scroll position and the
// emptiness are read before DetachRows, which would alter them.
void TMacroMappingListFrame::BeginRowsRebuild() {
  mListChanged.Notify(TObservable::kWillChange);
  mRebuildPosition = mpRows->GetScrollPosition();
  mRebuildWasEmpty = mRows.empty();
  DetachRows();
}

void TMacroMappingListFrame::DetachRows() {
  for (const TPtr<TMacroMappingRowFrame>& row : mRows) {
    row->ChangedObservable().RemoveNotifier(this, &TMacroMappingListFrame::OnRowChanged);
    mpRows->RemoveChild(row.Get());
  }
  mRows.clear();
}

// Takes a reference, so a newly created row can be passed, but not null. mRows and the child views
// keep the same order.
void TMacroMappingListFrame::AppendRow(TMacroMappingRowFrame* row) {
  row->ChangedObservable().AddNotifier(this, &TMacroMappingListFrame::OnRowChanged);
  mpRows->InsertChild(row, mpRows->ChildCount());
  mRows.emplace_back(row);
}

void TMacroMappingListFrame::EndRowsRebuild() {
  // The hint can depend on whether there are rows, so going from 0 to 3 or from 3 to 0 repaints
  // the frame; 3 to 2 does not.
  if (mRebuildWasEmpty != mRows.empty()) {
    Invalidate();
  }
  // Scrolling back waits for the new rows, whose height the position needs. Listeners are told
  // last, when the list is whole again.
  mpRows->ScrollTo(mRebuildPosition);
  UpdateHeaderSpacer();
  mListChanged.Notify(TObservable::kDidChange);
}

bool TMacroMappingListFrame::IsAnyRowEditing() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  for (const TPtr<TMacroMappingRowFrame>& row : mRows) {
    if (row->IsEditing()) {
      return true;
    }
  }
  return false;
}

void TMacroMappingListFrame::ScrollToTop() { mpRows->ScrollTo({0, 0}); }

// The target is never negative: content 108 high in a view of 72 scrolls to 36, while content of
// 36 gives -36 and so 0.
void TMacroMappingListFrame::ScrollToBottom() {
  const int bottom = mpRows->Height() - mpScroller->VisibleHeight();
  mpRows->ScrollTo({0, bottom > 0 ? bottom : 0});
}

void TMacroMappingListFrame::UpdateHeaderSpacer() {
  SetMacroMappingSpacerWidth(*mpHeaderSpacer, MacroMappingScrollBarShown(*mpScroller) ? mLook.mSpacerWithBar
                                                                                      : mLook.mSpacerWithoutBar);
}

// Passes on the codes before and after a change and drops the rest, so listeners need not watch
// single rows.
void TMacroMappingListFrame::OnRowChanged(TObservable*, int code) {
  if (code == TObservable::kWillChange || code == TObservable::kDidChange) {
    mRowChanged.Notify(code);
  }
}

// ---- TMacroMappingDialogFrame

TMacroMappingDialogFrame::TMacroMappingDialogFrame(TWindow* parent)
    : TDialog(parent, kPlainDialog, TWindowCaption::kCloseButton | TWindowCaption::kMaximizeButton, true) {
  SetForwardsKeysToParent(true);
  // The list is not added here, because ShowList calls TitleText, which has no override until the
  // derived constructor runs.
  mpRoot = new TDynamicColumnLayoutView();
  mpRoot->SetMargins(6, 6, 6, 6);
}

// If OnClosed ran before, DetachList finds no list and returns at once.
TMacroMappingDialogFrame::~TMacroMappingDialogFrame() { DetachList(); }

void TMacroMappingDialogFrame::ShowList(TMacroMappingListFrame* list, const TPointT<int>& extraSize,
                                        TObservableBaseType<TPointT<int>>* position,
                                        TObservableBaseType<TPointT<int>>* size, TObservableBaseType<bool>* maximized) {
  // The list must not be null, and this expects no earlier list in the dialog.
  mpList = list;
  // The content size becomes the base of the list's dynamic lengths, so these are set before the
  // root is measured for the background and the window.
  const TPointT<int> listContent = list->Root()->ContentSize();
  list->SetLengthPolicies(new TDynamicLength(listContent.mX, -1), new TDynamicLength(listContent.mY, -1));
  AppendChildView(*mpRoot, list);
  const TPointT<int> content = mpRoot->ContentSize();
  mpRoot->SetSize(content.mX, content.mY);
  TDialogBackgroundView* background = Frame()->Background();
  background->SetSize(content.mX, content.mY);
  background->InsertChild(mpRoot.Get(), 0);
  background->SetContentView(mpRoot.Get());

  list->ListChangedObservable().AddDidChangeNotifier<&TMacroMappingDialogFrame::OnListChanged>(this);
  list->RowChangedObservable().AddNotifier(this, &TMacroMappingDialogFrame::OnRowChanged);

  const TPointT<int> laidOut = Frame()->LayoutForContent(TitleText(), content);
  // Without a native window the minimum size and resizing are skipped, but the stored placement is
  // still bound.
  if (TWindowImpl* native = NativeWindow()) {
    native->SetMinimumSize(laidOut);
    native->SetResizable(true);
    native->UpdateStyle(true);
  }
  // A laid-out size of 360 by 200 with an extra size of 0 by 150 gives a default of 360 by 350.
  BindWindowMetrics({laidOut.mX + extraSize.mX, laidOut.mY + extraSize.mY}, position, size, maximized);
  SetTitle(TitleText());
}

void TMacroMappingDialogFrame::OnClosed() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnClosed();
  DetachList();
}

// Undoes ShowList's hooks. The notifiers go too, so a list that someone else still holds no longer
// calls this dialog.
void TMacroMappingDialogFrame::DetachList() {
  if (!mpList) {
    return;
  }
  mpList->ListChangedObservable().RemoveDidChangeNotifier<&TMacroMappingDialogFrame::OnListChanged>(this);
  mpList->RowChangedObservable().RemoveNotifier(this, &TMacroMappingDialogFrame::OnRowChanged);
  mpRoot->RemoveChild(mpList.Get());
  mpList = nullptr;
}

void TMacroMappingDialogFrame::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TDialog::OnResized();
  if (TView* content = Frame()->Background()) {
    mpRoot->SetSize(content->Width(), content->Height());
  }
}

// The title is asked for again after a rebuild, so a derived class can let it depend on the rows.
void TMacroMappingDialogFrame::OnListChanged() {
  SetTitle(TitleText());
}

// The notice does not say which field began or ended, so the whole list is asked. Forwarding goes
// off when a Min is typed and returns once no field is being edited.
void TMacroMappingDialogFrame::OnRowChanged(TObservable*, int code) {
  if (code == TObservable::kDidChange && mpList) {
    SetForwardsKeysToParent(!mpList->IsAnyRowEditing());
  }
}
