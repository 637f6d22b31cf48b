/*
 * Keeps a picture of the song's selected phrase in step with the song. A change of selection runs
 * Attach, which moves the name observer to the new phrase, and then BuildIdenticon, which replaces
 * the child view; the second reads mAttachedPhrase, so the order matters. OnUpdate turns the
 * engine's play lines into marker fractions for that child, and DrawOverlay writes the phrase's
 * name. Song and phrase are held weakly, so methods fetch them anew and test for null.
 */
#include "views/phrase/InstrumentPhraseIdenticonView.h"

#include "app/application/MenuEntry.h"
#include "app/graphics/text/TextFitting.h"
#include "base/threads/ThreadManager.h"
#include "base/values/Color.h"
#include "gui/skin/DrawingRoutines.h"
#include "gui/skin/SkinColors.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/hooks/EditorEngine.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/KorvaneSong.h"
#include "views/common/IdenticonViews.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace {

constexpr int kPhraseIdenticonMargin = 2;
constexpr int kPhraseIdenticonNameInset = 8;
// Modifier bit that makes OnRightButtonUp decline the release, so no menu opens for it.
constexpr int kPhraseIdenticonRepeatedRelease = 0x10;

}  // namespace

TInstrumentPhraseIdenticonView::TInstrumentPhraseIdenticonView(
    TKorvaneSong* song, const TDoor<TEnginePlayPositions>& playPositions)
    : mSong(song), mPlayPositions(playPositions), mBackground(new TBackgroundView(2)) {
  song->SelectedPhraseChangedObservable().AddDidChangeNotifier<&TInstrumentPhraseIdenticonView::FollowSelectedPhrase>(
      this, TObservable::kDeliverDirect);
  // The observer reports later changes only, so the phrase that is already selected has to be
  // taken up here.
  Attach();
  BuildIdenticon();
}

// ---- following the selection

void TInstrumentPhraseIdenticonView::FollowSelectedPhrase() {
  Attach();
  BuildIdenticon();
  Invalidate();
}

void TInstrumentPhraseIdenticonView::Attach() {
  TKorvaneSong* song = mSong.Get();
  TInstrumentPhrase* selected = song ? song->SelectedPhrase() : nullptr;
  TInstrumentPhrase* attached = mAttachedPhrase.Get();
  if (selected == attached) {
    return;
  }
  // The old phrase must lose its notifier before mAttachedPhrase is overwritten, since nothing
  // else remembers which phrase was observed. Otherwise renaming a phrase that is no longer shown
  // would go on repainting this view.
  if (attached) {
    attached->mName.RemoveDidChangeNotifier<&TInstrumentPhraseIdenticonView::Invalidate>(this);
  }
  mAttachedPhrase = selected;
  if (selected) {
    selected->mName.AddDidChangeNotifier<&TInstrumentPhraseIdenticonView::Invalidate>(
        this, TObservable::kDeliverDirect);
  }
}

// Replaces the child outright, because the phrase is handed over in its constructor. Without a
// phrase mIdenticon stays null, which placing, colouring, the overlay and the updates all test
// for.
void TInstrumentPhraseIdenticonView::BuildIdenticon() {
  if (mIdenticon) {
    RemoveChild(mIdenticon.Get());
    mIdenticon = nullptr;
  }
  TInstrumentPhrase* phrase = mAttachedPhrase.Get();
  if (!phrase) {
    return;
  }
  mIdenticon = new TTrackIdenticonView(phrase);
  InsertChild(mIdenticon.Get(), ChildCount());
  // The new child has not seen this view's earlier resize or skin events, so its place and colour
  // are applied at once.
  PlaceIdenticon();
  ApplySkinColor();
}

void TInstrumentPhraseIdenticonView::PlaceIdenticon() {
  if (!mIdenticon) {
    return;
  }
  mIdenticon->SetPosition(kPhraseIdenticonMargin, kPhraseIdenticonMargin);
  // The clamp covers strips narrower than both margins: a width of 3 would give 3 - 4 = -1 and
  // becomes 0.
  mIdenticon->SetSize(std::max(0, Width() - 2 * kPhraseIdenticonMargin),
                      std::max(0, Height() - 2 * kPhraseIdenticonMargin));
}

void TInstrumentPhraseIdenticonView::ApplySkinColor() {
  const TSkinColors* colours = TSkinColors::Instance();
  if (!mIdenticon || !colours) {
    return;
  }
  const TColor colour = colours->mAutomation_Line_Fill.Value() * 0.65f;
  // Repaints only on a real difference, so a skin event that leaves this colour alone costs
  // nothing.
  if (!(mIdenticon->mBaseColor == colour)) {
    mIdenticon->mBaseColor = colour;
    mIdenticon->Invalidate();
  }
}

// ---- events

bool TInstrumentPhraseIdenticonView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (modifiers & kPhraseIdenticonRepeatedRelease) {
    return false;
  }
  TPtr<TMenuEntry> open(new TMenuEntry(TMenuEntry::TAction([this] { OpenEditor(); })));
  open->mName = TString(u"Open Editor");
  new TContextMenu(this, TString(u"Phrase Identicon"), {open}, {x, y}, false);
  return true;
}

bool TInstrumentPhraseIdenticonView::OnLeftDoubleClick(int, int, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  OpenEditor();
  return true;
}

// An installed handler replaces the default entirely; the instrument's flag is touched only when
// there is none. Without a song or a selected instrument the call does nothing.
void TInstrumentPhraseIdenticonView::OpenEditor() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mOpenEditorHandler) {
    // A copy: the handler may replace itself.
    const std::function<void()> handler = mOpenEditorHandler;
    handler();
    return;
  }
  TKorvaneSong* song = mSong.Get();
  if (TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr) {
    instrument->mPhraseEditorVisible = true;
  }
}

// ---- drawing and updates

void TInstrumentPhraseIdenticonView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mBackground->DrawIn(port, AbsoluteRect());
}

TString TInstrumentPhraseIdenticonView::DisplayedName() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhrase* phrase = mAttachedPhrase.Get();
  if (!phrase) {
    return TString();
  }
  // The text runs vertically, so the height limits its length: a strip 100 high leaves 92 for the
  // name, and one below 8 leaves 0.
  return AbbreviateTextToWidth(phrase->GetDisplayName(), std::max(0, Height() - kPhraseIdenticonNameInset), 0);
}

void TInstrumentPhraseIdenticonView::DrawOverlay(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSkinColors* colours = TSkinColors::Instance();
  if (!mIdenticon || !mAttachedPhrase.Get() || !colours) {
    return;
  }
  const TColor fill = colours->mAutomation_Line_Fill.Value();
  DrawVerticalTextWithHalo(port, AbsoluteRect(), DisplayedName(), fill * 1.25f, fill * 0.35f);
}

void TInstrumentPhraseIdenticonView::OnUpdate() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhrase* phrase = mAttachedPhrase.Get();
  TKorvaneSong* song = mSong.Get();
  if (!mIdenticon || !phrase || !song || !IsVisibleInTree()) {
    return;
  }
  ++mPositionUpdates;
  std::deque<float> positions;
  const int index = phrase->GetIndex();
  const TKorvaneInstrument* instrument = FindOwningInstrument(phrase);
  const int instrumentIndex = instrument ? song->Instruments().IndexOf(instrument) : -1;
  const TEnginePlayPositions* engine = mPlayPositions.Open();
  // If the phrase, its instrument or the engine cannot be found, positions stays empty, and the
  // comparison below then clears markers left from before.
  if (index != -1 && instrumentIndex != -1 && engine) {
    std::vector<int32_t> lines;
    engine->PhrasePlayPositions(instrumentIndex, index, lines);
    const float count = static_cast<float>(std::max(1, phrase->NumberOfLines()));
    for (const int32_t line : lines) {
      positions.push_back(static_cast<float>(line) / count);
    }
  }
  if (positions != mIdenticon->mPlayMarkers) {
    mIdenticon->mPlayMarkers = std::move(positions);
    mIdenticon->Invalidate();
  }
}

void TInstrumentPhraseIdenticonView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  PlaceIdenticon();
}

void TInstrumentPhraseIdenticonView::OnSkinChanged() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ApplySkinColor();
}
