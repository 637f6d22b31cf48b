#include "views/instrument/SampleGeneratorView.h"

#include "gui/widgets/statics/SwitchableView.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/InstrumentEditorPlaceholderView.h"
#include "views/instrument/SampleNavigatorView.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

namespace {

void FillWith(TView& parent, TView* content) {
  if (content) {
    content->SetPosition(0, 0);
    content->SetSize(parent.Width(), parent.Height());
  }
}

}  // namespace

// ---- pages

TSampleDevicePageView::TSampleDevicePageView(const TString& name)
    : mpContent(new TInstrumentEditorPlaceholderView(name)) {
  InsertChild(mpContent.Get(), 0);
}

TSampleDevicePageView::~TSampleDevicePageView() = default;

void TSampleDevicePageView::OnResized() { FillWith(*this, mpContent.Get()); }

void TSampleDevicePageView::SetNavigator(TSampleNavigatorView* navigator) { mpNavigator = navigator; }

TSampleModulationPageView::TSampleModulationPageView() : TSampleDevicePageView(TString(u"Modulation")) {}

TSampleEffectsPageView::TSampleEffectsPageView() : TSampleDevicePageView(TString(u"Effects")) {}

TSampleWaveformPageView::TSampleWaveformPageView(TKorvaneSong* song) : mpEditor(new TSampleEditorView(song)) {
  InsertChild(mpEditor.Get(), 0);
}

TSampleWaveformPageView::~TSampleWaveformPageView() = default;

void TSampleWaveformPageView::OnResized() { FillWith(*this, mpEditor.Get()); }

TSampleWaveView& TSampleWaveformPageView::WaveView() const { return mpEditor->WaveView(); }

// ---- TSampleGeneratorView

TSampleGeneratorView::TSampleGeneratorView(TKorvaneSong* song)
    : mpSong(song),
      mpPages(new TSwitchableView()),
      mpKeyzonePage(new TInstrumentEditorPlaceholderView(TString(u"Keyzones"))),
      mpWaveformPage(new TSampleWaveformPageView(song)),
      mpModulationPage(new TSampleModulationPageView()),
      mpEffectsPage(new TSampleEffectsPageView()) {
  InsertChild(mpPages.Get(), 0);
  for (TView* page : {mpKeyzonePage.Get(), static_cast<TView*>(mpWaveformPage.Get()),
                      static_cast<TView*>(mpModulationPage.Get()),
                      static_cast<TView*>(mpEffectsPage.Get())}) {
    mpPages->InsertView(page, -1);
  }
  mpPages->ShowView(mpWaveformPage.Get());
}

TSampleGeneratorView::~TSampleGeneratorView() = default;

void TSampleGeneratorView::OnResized() { FillWith(*this, mpPages.Get()); }

TView* TSampleGeneratorView::PageView(TPage page) const {
  return page == kNoPage ? nullptr : mpPages->ViewAt(static_cast<int>(page));
}

void TSampleGeneratorView::ShowPage(TPage page) {
  if (TKorvaneInstrument* instrument = mpSong ? mpSong->SelectedInstrument() : nullptr) {
    instrument->mActiveGeneratorTab.SetEnumValue(TKorvaneInstrument::kActiveGeneratorSamples);
  }
  mpPages->ShowView(PageView(page));
}

void TSampleGeneratorView::ShowKeyzonePage() { ShowPage(kKeyzonePage); }
void TSampleGeneratorView::ShowWaveformPage() { ShowPage(kWaveformPage); }
void TSampleGeneratorView::ShowModulationPage() { ShowPage(kModulationPage); }
void TSampleGeneratorView::ShowEffectsPage() { ShowPage(kEffectsPage); }

TSampleGeneratorView::TPage TSampleGeneratorView::CurrentPage() const {
  const int index = mpPages->IndexOf(mpPages->CurrentView());
  return index < 0 ? kNoPage : static_cast<TPage>(index);
}

TFocusRootView* TSampleGeneratorView::PageFocusView() const { return nullptr; }

void TSampleGeneratorView::PageFocusViews(std::vector<TFocusRootView*>& views) const {}
