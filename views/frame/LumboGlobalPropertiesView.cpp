#include "views/frame/LumboGlobalPropertiesView.h"

#include "base/text/Placeholders.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/values/SwitchButton.h"
#include "model/song/KorvaneSong.h"

TLumboGlobalPropertiesView::TLumboGlobalPropertiesView(TKorvaneSong* song, TRevealParameter revealParameter,
                                                       std::function<bool()> editorShown,
                                                       std::function<void(bool)> requestEditorShown)
    : mpSong(song),
      mRevealParameter(revealParameter),
      mEditorShown(std::move(editorShown)),
      mRequestEditorShown(std::move(requestEditorShown)) {
  mpMainColumn = new TDynamicColumnLayoutView();
  mpMainColumn->SetBackgroundStyle(15);
  mpMainColumn->SetSpacing(2);
  InsertChild(mpMainColumn.Get(), 0);

  mpControlRow = new TDynamicRowLayoutView();
  mpControlRow->SetBackgroundStyle(16);
  mpControlRow->SetVerticalAlignment(4);
  mpControlRow->SetMargins(6, 6, 6, 6);
  mpMainColumn->InsertChild(mpControlRow.Get(), 0);

  auto* shown = new TLinkedViewValue<bool>(this, {this, &TLumboGlobalPropertiesView::IsEditorShown},
                                           {this, &TLumboGlobalPropertiesView::RequestEditorShown});
  mpEditorToggle = new TSwitchButton<bool>(shown, 5);
  mpEditorToggle->SetTexts(TString(u"Editor"), TString(u"Editor"));
  mpEditorToggle->SetTooltip(ExpandProductPlaceholders(TString(u"Toggle visibility of the instrument editor.")));
  mpEditorToggle->SetLengthPolicies(new TFixedLength(kToggleWidth), new TFixedLength(kToggleHeight));
  mpControlRow->InsertChild(mpEditorToggle.Get(), mpControlRow->ChildCount());

  const TPointT<int> content = mpControlRow->ContentSize();
  mpControlRow->SetLengthPolicies(new TDynamicLength(0, -1), new TFixedLength(content.mY));
  const TPointT<int> size = mpMainColumn->ContentSize();
  SetSize(size.mX, size.mY);
}

TLumboGlobalPropertiesView::~TLumboGlobalPropertiesView() = default;

void TLumboGlobalPropertiesView::OnResized() {
  mpMainColumn->SetPosition(0, 0);
  mpMainColumn->SetSize(Width(), Height());
}

int TLumboGlobalPropertiesView::ContentHeight() const { return mpMainColumn->ContentSize().mY; }

void TLumboGlobalPropertiesView::RequestEditorShown(bool shown) {
  if (mRequestEditorShown) {
    mRequestEditorShown(shown);
  }
}
