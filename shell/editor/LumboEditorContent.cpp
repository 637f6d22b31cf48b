#include "shell/editor/LumboEditorContent.h"

#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "shell/editor/LumboStatusView.h"

namespace {

constexpr int kLeastContentToggleWidth = 160;
constexpr int kLeastContentToggleHeight = 20;
constexpr int kLeastContentNameHeight = 18;

}  // namespace

TLumboLeastEditorContent::TLumboLeastEditorContent(std::function<bool()> editorShown,
                                                   std::function<void(bool)> setEditorVisible) {
  mpBackground = new TBackgroundView(12);
  InsertChild(mpBackground.Get(), ChildCount());
  TPtr<TTextView> name(new TTextView(1, 2, 0));
  name->SetText(TString(u"Korvane Lumbo"));
  mpName = name.Get();
  InsertChild(mpName.Get(), ChildCount());
  mpToggle = AddTextButton(
      {8, 8}, {kLeastContentToggleWidth, kLeastContentToggleHeight}, TString(u"Instrument Editor"),
      [editorShown, setEditorVisible]() { setEditorVisible(!editorShown()); }, nullptr);
  mpStatusView = new TLumboStatusView();
  InsertChild(mpStatusView.Get(), ChildCount());
}

TLumboLeastEditorContent::~TLumboLeastEditorContent() = default;

void TLumboLeastEditorContent::OnResized() {
  mpBackground->SetPosition(0, 0);
  mpBackground->SetSize(Width(), Height());
  mpName->SetPosition(0, (Height() - kLeastContentNameHeight) / 2);
  mpName->SetSize(Width(), kLeastContentNameHeight);
  const int statusHeight = Height() > kStatusBarHeight ? kStatusBarHeight : 0;
  mpStatusView->SetPosition(0, Height() - statusHeight);
  mpStatusView->SetSize(Width(), statusHeight);
}
