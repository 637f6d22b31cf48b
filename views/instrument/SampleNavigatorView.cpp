/*
 * Assembles the sample navigator: a header with editing buttons, the sample list under its layer
 * switch, and a lower column with play button, name, waveform preview and properties. Clicks are
 * passed to the list or open an editor, while the name text and the button states are asked from
 * the list on demand. The preview follows the song's selected sample through a notifier instead.
 * An automatic selection in the list lights the header's switch, and the timer puts it out again.
 * The list has to exist before the properties are built, and nested columns are measured from the
 * inside out.
 */
#include "views/instrument/SampleNavigatorView.h"

#include "app/graphics/bitmaps/Bitmap.h"
#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/PanelAssembly.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/buttons/Button.h"
#include "gui/widgets/statics/StaticViews.h"
#include "gui/widgets/values/SwitchButton.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/instrument/SampleNavigatorListView.h"
#include "views/instrument/SamplePropertiesView.h"
#include "views/prefs/InstrumentEditorPrefs.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SamplePreviewView.h"

#include <limits>

namespace {

// A quarter of the int range, so that a layout can add up to four such maximum lengths without
// overflowing.
constexpr int kNavigatorViewUnlimited = std::numeric_limits<int>::max() / 4;
constexpr int kNavigatorViewHeaderHeight = 22;
constexpr int kNavigatorViewButtonSize = 18;
constexpr int kNavigatorViewEditWidth = 34;

// Each picture has its own owner type, as the bitmap cache keeps its pictures per owner.
template <int kPicture>
struct TNavigatorViewPicture {};

// Each file name needs a number of its own, since the number picks the owner type under which the
// cache keeps the picture. 0 to 4 are in use below.
template <int kPicture>
TBitmap* NavigatorViewBitmap(const char16_t* fileName) {
  return TBitmapCache::FindRecolorableBitmap<TNavigatorViewPicture<kPicture>, 0>(TString(fileName));
}

template <int kPicture>
TButton* NavigatorViewBitmapButton(const char16_t* fileName, const char16_t* tooltip, int shape) {
  auto* button = new TButton();
  // Without the bitmap the button still gets its tooltip and fixed size, so the layout does not
  // shift.
  if (TBitmap* bitmap = NavigatorViewBitmap<kPicture>(fileName)) {
    button->SetBitmaps(bitmap, bitmap, true);
  }
  button->SetTooltip(ExpandProductPlaceholders(tooltip));
  button->mStyle = shape;
  FixViewSize(*button, kNavigatorViewButtonSize, kNavigatorViewButtonSize);
  return button;
}

TButton* NavigatorViewEditButton(const char16_t* tooltip) {
  auto* button = new TButton();
  button->SetText(ExpandProductPlaceholders(u"Edit"));
  button->SetTooltip(ExpandProductPlaceholders(tooltip));
  FixViewSize(*button, kNavigatorViewEditWidth, kNavigatorViewButtonSize);
  return button;
}

// Width at least the content's, height the content's.
void NavigatorViewFitHeight(TView& view, const TPointT<int>& content) {
  // The height is a snapshot of the content at this moment. When the content grows or shrinks,
  // this has to be called again, as OnPropertiesPanelToggled does.
  view.SetLengthPolicies(new TDynamicLength(content.mX, kNavigatorViewUnlimited), new TFixedLength(content.mY));
}

}  // namespace

TSampleNavigatorView::TSampleNavigatorView(TSampleGeneratorPages* generatorView, TKorvaneSong* song,
                                           const TEditorDoors& doors)
    : mpGeneratorView(generatorView), mpSong(song) {
  using TSelf = TSampleNavigatorView;
  // Created first, because the layer switch and the properties view below are made from it. The
  // callback holds this view weakly, so a late call from the list does nothing.
  mpList = new TSampleNavigatorListView(
      generatorView,
      [navigator = TWeakPtr<TSampleNavigatorView>(this)] {
        if (TSampleNavigatorView* held = navigator.Get()) {
          held->ShowAutoSelectActive();
        }
      },
      song, doors.mPlayPositions, doors.mLiveInput);
  const TWeakPtr<TSelf> self(this);
  // Turns a list method into a click action. View and list are looked up at the click, so an
  // action that outlives either one has no effect.
  const auto onList = [self](void (TSampleNavigatorListView::*operation)()) {
    return [self, operation] {
      TSelf* view = self.Get();
      if (view && view->mpList) {
        (view->mpList.Get()->*operation)();
      }
    };
  };
  // Evaluated whenever a button asks, so the play and edit buttons follow the selection without
  // being told about it.
  const auto hasCurrent = [this] { return mpList && mpList->CurrentSample() != nullptr; };

  // ---- header
  auto* header = new TDynamicRowLayoutView();
  mpDeleteButton = NavigatorViewBitmapButton<0>(u"Icons/Minus.bmp", u"Delete the selected sample(s).", 3);
  mpDeleteButton->mLeftClickAction = onList(&TSampleNavigatorListView::DeleteSelectedSamples);
  mpDeleteButton->SetEnableCondition([this] { return mpList && mpList->CanDeleteSelection(); });
  mpInsertButton = NavigatorViewBitmapButton<1>(u"Icons/Plus.bmp", u"Insert a new sample.", 4);
  mpInsertButton->mLeftClickAction = onList(&TSampleNavigatorListView::InsertSampleAfterSelection);
  mpInsertButton->SetEnableCondition([this] { return mpList && mpList->CanEditSampleList(); });
  auto* buttons = new TDynamicRowLayoutView();
  // The negative spacing lets the two buttons overlap by 2 pixels, so 18 and 18 take up 34 instead
  // of 36.
  buttons->SetSpacing(-2);
  AppendChildView(*buttons, mpDeleteButton.Get());
  AppendChildView(*buttons, mpInsertButton.Get());
  buttons->SetLengthPolicies(new TFixedLength(buttons->ContentSize().mX), new TFixedLength(kNavigatorViewButtonSize));
  AppendChildView(*header, buttons);
  auto* title = new TTextView(ExpandProductPlaceholders(u"Samples"), 1, 1, 0);
  // The title may grow without limit while its neighbours are fixed, so it takes the spare width
  // and pushes the later buttons to the right edge.
  title->SetLengthPolicies(new TDynamicLength(title->Width(), kNavigatorViewUnlimited),
                           new TFixedLength(title->Height()));
  AppendChildView(*header, title);
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  // The switch works directly on the preference value. Without preferences it is still built, but
  // bound to nothing.
  mpAutoSelectButton = new TSwitchButton<bool>(prefs ? &prefs->mAutoSelectPlayedSample : nullptr, 5);
  mpAutoSelectButton->SetTooltip(ExpandProductPlaceholders(
      u"When enabled, auto-select samples by playing notes with the virtual piano or external MIDI."));
  FixViewSize(*mpAutoSelectButton, 22, kNavigatorViewButtonSize);
  // Starts unlit whatever the preference says: the lit picture reports a recent automatic
  // selection, not that the option is on.
  SetAutoSelectBitmap(false);
  AppendChildView(*header, mpAutoSelectButton.Get());
  mpKeyzoneButton = NavigatorViewEditButton(u"Click to open the keyzone editor.");
  mpKeyzoneButton->mLeftClickAction = [self] {
    if (TSelf* view = self.Get()) {
      view->ShowKeyzoneEditor();
    }
  };
  AppendChildView(*header, mpKeyzoneButton.Get());
  // Measured only now that all header children are in place, or the minimum width would be too
  // small for them.
  header->SetLengthPolicies(new TDynamicLength(header->ContentSize().mX, kNavigatorViewUnlimited),
                            new TFixedLength(kNavigatorViewHeaderHeight));

  // ---- the list with its layer switch
  auto* listColumn = new TDynamicColumnLayoutView();
  listColumn->SetSpacing(2);
  AppendChildView(*listColumn, mpList->CreateLayerSwitch());
  auto* listFrame = new TDynamicRowLayoutView();
  listFrame->SetMargins(3, 3, 3, 3);
  listFrame->SetBackgroundStyle(2);
  mpList->SetLengthPolicies(new TDynamicLength(20, kNavigatorViewUnlimited),
                            new TDynamicLength(20, kNavigatorViewUnlimited));
  AppendChildView(*listFrame, mpList.Get());
  // The list's minimum of 20 plus a margin of 3 on both sides makes 26.
  listFrame->SetLengthPolicies(new TDynamicLength(26, kNavigatorViewUnlimited),
                               new TDynamicLength(26, kNavigatorViewUnlimited));
  AppendChildView(*listColumn, listFrame);
  listColumn->SetLengthPolicies(new TDynamicLength(26, kNavigatorViewUnlimited),
                                new TDynamicLength(46, kNavigatorViewUnlimited));
  auto* navigatorColumn = new TDynamicColumnLayoutView();
  AppendChildView(*navigatorColumn, header);
  AppendChildView(*navigatorColumn, listColumn);
  // The header's 22 and the list column's 46 make 68, so the minimum height of 70 holds both.
  navigatorColumn->SetLengthPolicies(new TDynamicLength(header->ContentSize().mX, kNavigatorViewUnlimited),
                                     new TDynamicLength(70, kNavigatorViewUnlimited));

  // ---- the lower column
  mpLowerColumn = new TDynamicColumnLayoutView();
  auto* playRow = new TDynamicRowLayoutView();
  mpPlayButton = NavigatorViewBitmapButton<2>(u"Icons/SampleEd_Playsample.bmp",
                                              u"Preview the selected sample with the sample editor's preview options.",
                                              0);
  // The sample editor's own "Play Sample", with its preview options.
  mpPlayButton->mLeftClickAction = [] {
    // The command is looked up at each click, and the click does nothing while no such command is
    // found.
    if (const TKeyBindingFunction play = FindSampleEditorCommand(TString(u"Play Sample"))) {
      play(0, false);
    }
  };
  mpPlayButton->SetEnableCondition(hasCurrent);
  AppendChildView(*playRow, mpPlayButton.Get());
  // The linked value calls SelectedSampleText for its content, so no one has to push a new name
  // when the selection changes.
  auto* name = new TTextView(new TConstLinkedViewValue<TString>(this, {this, &TSelf::SelectedSampleText}), 1, 0);
  name->SetLengthPolicies(new TDynamicLength(20, kNavigatorViewUnlimited), new TFixedLength(name->Height()));
  AppendChildView(*playRow, name);
  mpSampleEditorButton = NavigatorViewEditButton(u"Click to open the sample editor.");
  mpSampleEditorButton->mLeftClickAction = [self] {
    if (TSelf* view = self.Get()) {
      view->ShowSampleEditor();
    }
  };
  mpSampleEditorButton->SetEnableCondition(hasCurrent);
  AppendChildView(*playRow, mpSampleEditorButton.Get());
  NavigatorViewFitHeight(*playRow, playRow->ContentSize());
  AppendChildView(*mpLowerColumn, playRow);
  mpLowerColumn->AddEmptyView({1, 2});
  auto* previewRow = new TDynamicRowLayoutView();
  previewRow->SetMargins(4, 4, 4, 4);
  previewRow->SetBackgroundStyle(2);
  mpPreview = new TSamplePreviewView(doors.mPlayPositions);
  mpPreview->mShowEditorRanges = true;
  mpPreview->mClickCallback = [self] {
    if (TSelf* view = self.Get()) {
      view->ShowSampleEditor();
    }
  };
  mpPreview->SetSize(20, 36);
  // The preview stretches in width only. Its height of 36 with margins of 4 above and below makes
  // a row of 44.
  mpPreview->SetLengthPolicies(new TDynamicLength(20, kNavigatorViewUnlimited), new TFixedLength(36));
  AppendChildView(*previewRow, mpPreview.Get());
  NavigatorViewFitHeight(*previewRow, previewRow->ContentSize());
  AppendChildView(*mpLowerColumn, previewRow);
  TSamplePropertiesView::AppendSeparator(*mpLowerColumn);
  mpProperties = new TSamplePropertiesView(mpList.Get(), generatorView, song, doors.mTiming);
  // Has to come before the lower column is measured, since that column's height includes the
  // properties.
  FitPropertiesView();
  AppendChildView(*mpLowerColumn, mpProperties.Get());
  // Fixes the height of the lower column, which leaves all extra height of the view to the sample
  // list.
  NavigatorViewFitHeight(*mpLowerColumn, mpLowerColumn->ContentSize());

  mpOuterColumn = new TDynamicColumnLayoutView();
  mpOuterColumn->SetSpacing(4);
  AppendChildView(*mpOuterColumn, navigatorColumn);
  AppendChildView(*mpOuterColumn, mpLowerColumn.Get());
  AppendChildView(*this, mpOuterColumn.Get());
  const TPointT<int> size = mpOuterColumn->ContentSize();
  SetSize(size.mX, size.mY);

  // ---- observers
  mpProperties->PanelToggledObservable().AddDidChangeNotifier<&TSelf::OnPropertiesPanelToggled>(
      this, TObservable::kDeliverDirect);
  if (mpSong) {
    mpSong->SelectedSampleChangedObservable().AddNotifier(this, &TSelf::OnSongSelectedSampleChanged,
                                                          TObservable::kDeliverDirect);
    // The notifier reports only later changes, so the sample that is already selected is handed
    // over here.
    mpPreview->SetSample(mpSong->GetSelectedSample());
  }
  StartTimer(kTimerMs);
}

// The timer and both notifiers refer to this view and are undone before its members go. The checks
// mirror the constructor, where the song may be null.
TSampleNavigatorView::~TSampleNavigatorView() {
  StopTimer();
  if (mpProperties) {
    mpProperties->PanelToggledObservable()
        .RemoveDidChangeNotifier<&TSampleNavigatorView::OnPropertiesPanelToggled>(this);
  }
  if (mpSong) {
    mpSong->SelectedSampleChangedObservable().RemoveNotifier(this, &TSampleNavigatorView::OnSongSelectedSampleChanged);
  }
}

// The outer column always fills the view, and the length policies set above then divide the space.
void TSampleNavigatorView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpOuterColumn->SetPosition(0, 0);
  mpOuterColumn->SetSize(Width(), Height());
}

TString TSampleNavigatorView::SelectedSampleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpList) {
    return TString();
  }
  // Two or more selected rows give a general text, although CurrentSample would still name one of
  // them.
  if (mpList->SelectedRows().size() >= 2) {
    return ExpandProductPlaceholders(u"<Multiple samples>");
  }
  const TSample* sample = mpList->CurrentSample();
  return sample ? sample->Mapping().GetDisplayName() : TString();
}

void TSampleNavigatorView::SetAutoSelectBitmap(bool active) {
  TBitmap* bitmap = active ? NavigatorViewBitmap<4>(u"Icons/Sample_Autoselect_Active.bmp")
                           : NavigatorViewBitmap<3>(u"Icons/Sample_Autoselect.bmp");
  // If the picture is not found, the button keeps the one it has, and the highlight alone shows
  // the state.
  if (bitmap) {
    mpAutoSelectButton->SetButtonBitmaps(bitmap, bitmap, true);
  }
  mpAutoSelectButton->SetButtonsHighlight(active);
}

void TSampleNavigatorView::ShowAutoSelectActive() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The picture is exchanged only when the switch goes from unlit to lit. Further selections
  // merely restart the stopwatch, so a run of played notes keeps it lit.
  if (!mAutoSelectActive) {
    SetAutoSelectBitmap(true);
  }
  mAutoSelectActive = true;
  ++mAutoSelectFlashes;
  mAutoSelectStopwatch.Restart();
  Invalidate();
}

void TSampleNavigatorView::OnTimerTick() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Checked once per timer tick, so the switch stays lit slightly longer than kAutoSelectLitMs, by
  // up to about one tick.
  if (mAutoSelectActive && mAutoSelectStopwatch.ElapsedMilliseconds() > kAutoSelectLitMs) {
    mAutoSelectActive = false;
    SetAutoSelectBitmap(false);
    Invalidate();
  }
}

void TSampleNavigatorView::ShowKeyzoneEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleGeneratorPages* page = mpGeneratorView.Get();
  // The editor tab is tried first, even when the pages view is gone. Only if that fails does the
  // page inside the instrument view open.
  if (!ShowKeyzoneEditorTab() && page) {
    page->ShowKeyzonesPage();
  }
}

// Reached from the edit button and from a click on the preview. It prefers the tab over the page,
// just like ShowKeyzoneEditor.
void TSampleNavigatorView::ShowSampleEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleGeneratorPages* page = mpGeneratorView.Get();
  if (!ShowWaveformEditorTab() && page) {
    page->ShowSampleEditorPage();
  }
}

// Takes the height the properties view has right now, so it must run after that view has resized
// itself.
void TSampleNavigatorView::FitPropertiesView() {
  const TPointT<int> size = mpProperties->Size();
  NavigatorViewFitHeight(*mpProperties, size);
}

void TSampleNavigatorView::OnSongSelectedSampleChanged(TObservable*, int code) {
  // Other notification codes are ignored, so the preview reads the song's selection only once the
  // change is complete.
  if (code == TObservable::kDidChange && mpSong) {
    mpPreview->SetSample(mpSong->GetSelectedSample());
  }
}

// Works from the inside out: the properties get their new height first, and the lower column is
// then measured with it. In the other order the column would keep the height from before the
// toggle.
void TSampleNavigatorView::OnPropertiesPanelToggled() {
  FitPropertiesView();
  NavigatorViewFitHeight(*mpLowerColumn, mpLowerColumn->ContentSize());
}
