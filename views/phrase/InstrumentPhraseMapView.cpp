#include "views/phrase/InstrumentPhraseMapView.h"

#include "app/graphics/surface/Surface.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/layout/DynamicLayoutView.h"
#include "gui/core/layout/SizePolicy.h"
#include "gui/skin/Skin.h"
#include "model/InstrumentTypes.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseMap.h"
#include "model/phrase/InstrumentPhraseMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/phrase/InstrumentPhraseMapContainerView.h"
#include "views/phrase/InstrumentPhraseMappingView.h"

#include <algorithm>

namespace {

std::vector<TInstrumentPhraseMapView*>& PhraseMapFrameLiveViews() {
  static std::vector<TInstrumentPhraseMapView*> views;
  return views;
}

}  // namespace

TInstrumentPhraseMapView::TInstrumentPhraseMapView(TKorvaneSong* song, TView* content) : mpSong(song) {
  mpColumn = new TDynamicColumnLayoutView();
  mpColumn->SetMargins(kMargin, kMargin, kMargin, kMargin);
  mpStrip = new TInstrumentPhraseMapContainerView(song, content);
  mpStrip->SetLengthPolicies(new TDynamicLength(0, -1), new TDynamicLength(kStripMinimumHeight - 4, -1));
  mpColumn->InsertChild(mpStrip.Get(), 0);
  SetSize(400, kHeight);
  InsertChild(mpColumn.Get(), 0);
  mpColumn->SetSize(Width(), Height());
  PhraseMapFrameLiveViews().push_back(this);
}

TInstrumentPhraseMapView::~TInstrumentPhraseMapView() {
  std::vector<TInstrumentPhraseMapView*>& views = PhraseMapFrameLiveViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
}

const std::vector<TInstrumentPhraseMapView*>& TInstrumentPhraseMapView::LiveViews() { return PhraseMapFrameLiveViews(); }

void TInstrumentPhraseMapView::SetCompactLook(bool compact) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (compact == mCompactLook) {
    return;
  }
  mCompactLook = compact;
  SetSize(Width(), ContentHeight());
  Invalidate();
}

// ---- operations

TInstrumentPhrase* TInstrumentPhraseMapView::CurrentPhrase() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpStrip->PhraseGenerator();
  if (!generator) {
    return nullptr;
  }
  if (generator->mPlaybackMode.Value() != TInstrumentTypes::kPhrasePlaybackKeymap) {
    return generator->GetSelectedPhrase();
  }
  const TInstrumentPhraseMappingView* box = mpStrip->CurrentBox();
  return box && box->Mapping() ? box->Mapping()->GetPhrase() : nullptr;
}

TInstrumentPhraseTriggerOptions* TInstrumentPhraseMapView::CurrentTriggerOptions() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentPhraseGenerator* generator = mpStrip->PhraseGenerator();
  if (!generator) {
    return nullptr;
  }
  if (generator->mPlaybackMode.Value() == TInstrumentTypes::kPhrasePlaybackKeymap) {
    const TInstrumentPhraseMappingView* box = mpStrip->CurrentBox();
    return box && box->Mapping() ? &box->Mapping()->TriggerOptions() : nullptr;
  }
  TInstrumentPhrase* phrase = generator->GetSelectedPhrase();
  return phrase ? &phrase->TriggerOptions() : nullptr;
}

void TInstrumentPhraseMapView::MoveCurrentMapping(int direction) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = mpStrip->PhraseMap();
  const int count = int(mpStrip->Boxes().size());
  if (!map || count == 0) {
    return;
  }
  const int i = map->mSelectedMappingIndex.Value();
  int target = -1;
  switch (direction) {
    case 0:
    case 2:
      target = i <= 0 ? -1 : i - 1;
      break;
    case 1:
    case 3:
      target = i >= count - 1 ? -1 : i + 1;
      break;
    case 4:
      target = 0;
      break;
    case 5:
      target = count - 1;
      break;
    default:
      break;
  }
  if (target >= 0 && target != i) {
    map->SelectMapping(target);
  }
}

void TInstrumentPhraseMapView::DeleteSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentPhraseMap* map = mpStrip->PhraseMap();
  if (!map || mpStrip->IsReadOnly()) {
    return;
  }
  std::vector<int> indices;
  for (TInstrumentPhraseMappingView* box : mpStrip->SelectedBoxes()) {
    const int index = map->IndexOfMapping(box->Mapping());
    if (index >= 0) {
      indices.push_back(index);
    }
  }
  if (indices.empty()) {
    return;
  }
  std::sort(indices.rbegin(), indices.rend());
  // One step for the whole selection: undo brings every removed mapping back at once.
  const TManeuverScope step(mpSong.Get());
  for (const int index : indices) {
    map->RemoveMapping(index);
  }
}

// ---- view and focus

bool TInstrumentPhraseMapView::OnLeftDoubleClick(int x, int y, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpStrip->IsReadOnly() && mDoubleClickHandler) {
    mDoubleClickHandler(x, y, this);
  }
  return false;
}

void TInstrumentPhraseMapView::Draw(TSurface& port) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSkin* skin = TSkin::Current();
  if (!skin) {
    return;
  }
  const TColor line = skin->LineColor();
  const TRectT<int> rect = AbsoluteRect();
  port.DrawHorizontalLine({rect.mX, rect.mY + 1}, rect.mWidth, line, 1.0f);
  port.DrawHorizontalLine({rect.mX, rect.mY + rect.mHeight - 2}, rect.mWidth, line, 1.0f);
}

void TInstrumentPhraseMapView::OnResized() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mpColumn->SetSize(Width(), Height());
}

TRectT<int> TInstrumentPhraseMapView::FocusRect() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return ClipRect();
}

bool TInstrumentPhraseMapView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mpStrip->IsReadOnly()) {
    return false;
  }
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  return ContainsPoint(x, y);
}
