/*
 * Keeps one row per mapped parameter of the macro that the selected instrument is mapping, and
 * wraps that list in a dialog. Control runs one way: a new selection calls AttachToInstrument,
 * which moves its notifier and calls AttachToMacro, while a change of mCurrentlyMappedMacro enters
 * at AttachToMacro. mInstrument and mMacro record where the notifiers sit, so they may change only
 * together with them. Rows do not edit the view directly: deleting changes the macro's document
 * list, whose notification rebuilds the rows. Destroying the list view also ends the mapping mode.
 */
#include "views/instrument/macros/InstrumentMacroMappingDialog.h"

#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentListEvents.h"
#include "document/DocumentRoot.h"
#include "model/devices/FilterDeviceParameter.h"
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/song/KorvaneSong.h"
#include "views/devices/MidiMappingFrame.h"
#include "views/prefs/InstrumentEditorPrefs.h"

namespace {

// Has to match TInstrumentMacroKnobView::kNoMappedMacro, as both stand for the same state of
// mCurrentlyMappedMacro. -1 is not free for this: it is the pitch bend macro.
constexpr int kMappingListNoMacro = -66;

}  // namespace

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingListView::TMappingRow::TMappingRow(TInstrumentParameterMapping* mapping,
                                                          TInstrumentMacroMappingListView* list)
    : TMacroMappingRowFrame(
          mapping->mMin, mapping->mMax, mapping->mScaling,
          [held = TWeakPtr<TInstrumentParameterMapping>(mapping)] {
            // The base class is built before mpMapping, so this callback carries its own weak
            // pointer and never reads the member. A mapping that is gone gives a null target.
            TInstrumentParameterMapping* at = held.Get();
            return at ? at->GetTargetParameter() : nullptr;
          },
          [this] {
            // Unlike the callback above, this one reads members, so it may run only once the row
            // is constructed.
            if (TInstrumentMacroMappingListView* owner = mList.Get()) {
              owner->ShowParameter(mpMapping->GetTargetParameter());
            }
          },
          [this] { DeleteMapping(); }),
      mpMapping(mapping),
      mList(list) {
  // A virtual call from the base constructor would not reach this override, so the link gets its
  // first text here, after mpMapping is set.
  RefreshLinkText();
}

TInstrumentMacroMappingListView::TMappingRow::~TMappingRow() = default;

void TInstrumentMacroMappingListView::TMappingRow::RefreshLinkText() {
  SetMacroMappingLinkText(*Link(), mpMapping->GetDisplayName(), mpMapping->GetShortDisplayName());
}

void TInstrumentMacroMappingListView::TMappingRow::DeleteMapping() {
  TInstrumentMacroMappingListView* list = mList.Get();
  TInstrumentMacroParameter* macro = list ? list->Macro() : nullptr;
  if (!macro) {
    return;
  }
  // RemoveAt notifies the list view, whose Rebuild may drop this row while its own method is still
  // running; the extra reference keeps it alive until the return.
  const TPtr<TMappingRow> keep(this);
  TDocumentList<TInstrumentParameterMapping>& mappings = macro->Mappings();
  // Looked up by mapping, not by row position, because Rebuild skips mappings without a target:
  // with A, B (no target) and C, the row of C is the second but its list index is 2. A mapping
  // already removed gives a negative index and opens no undo step.
  const int index = mappings.IndexOf(mpMapping.Get());
  if (index >= 0) {
    const TManeuverScope step(macro->GetDocumentRoot());
    mappings.RemoveAt(index);
  }
}

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingListView::TInstrumentMacroMappingListView(TKorvaneSong* song, TRevealParameter reveal)
    : TMacroMappingListFrame({kSpacerWidthWithoutBar, kSpacerWidthWithBar, kSpacerWidthWithBar, 4, 2, 4, 2}),
      mReveal(reveal),
      mpSong(song) {
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .AddDidChangeNotifier<&TInstrumentMacroMappingListView::AttachToInstrument>(this);
  }
  // The notifier reports later changes only; the present selection is picked up by this direct
  // call.
  AttachToInstrument();
  Rebuild();
}

TInstrumentMacroMappingListView::~TInstrumentMacroMappingListView() {
  if (mpSong) {
    mpSong->SelectedInstrumentChangedObservable()
        .RemoveDidChangeNotifier<&TInstrumentMacroMappingListView::AttachToInstrument>(this);
  }
  if (TKorvaneInstrument* instrument = mInstrument.Get()) {
    instrument->GlobalProperties()
        .mCurrentlyMappedMacro
        .RemoveDidChangeNotifier<&TInstrumentMacroMappingListView::OnMappedMacroChanged>(this);
  }
  if (TInstrumentMacroParameter* macro = mMacro.Get()) {
    macro->Mappings().AddedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
    macro->Mappings().RemovedObservable().RemoveNotifier(this, &TInstrumentMacroMappingListView::OnMappingsChanged);
  }
  // The notifiers must be gone by now, since writing mCurrentlyMappedMacro could otherwise call
  // back into a list that is being destroyed. When the value is already kMappingListNoMacro,
  // nothing is left to end.
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  if (selected && selected->GlobalProperties().mCurrentlyMappedMacro.Value() != kMappingListNoMacro) {
    EndParameterMappingMode();
    selected->GlobalProperties().mCurrentlyMappedMacro = kMappingListNoMacro;
  }
}

int TInstrumentMacroMappingListView::CurrentlyMappedMacro() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TKorvaneInstrument* instrument = mInstrument.Get();
  return instrument ? instrument->GlobalProperties().mCurrentlyMappedMacro.Value() : kMappingListNoMacro;
}

void TInstrumentMacroMappingListView::ShowParameter(TFilterDeviceParameter* parameter) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (parameter && mReveal) {
    mReveal(parameter);
  }
}

void TInstrumentMacroMappingListView::AttachToInstrument() {
  TKorvaneInstrument* selected = mpSong ? mpSong->SelectedInstrument() : nullptr;
  // The notifier moves only when the instrument differs; adding it again for the same one would
  // register it twice. An old instrument that was destroyed reads as null here and needs no
  // removal.
  if (selected != mInstrument.Get()) {
    if (TKorvaneInstrument* old = mInstrument.Get()) {
      old->GlobalProperties()
          .mCurrentlyMappedMacro
          .RemoveDidChangeNotifier<&TInstrumentMacroMappingListView::OnMappedMacroChanged>(this);
    }
    mInstrument = selected;
    if (selected) {
      selected->GlobalProperties()
          .mCurrentlyMappedMacro.AddDidChangeNotifier<&TInstrumentMacroMappingListView::OnMappedMacroChanged>(
              this);
    }
  }
  AttachToMacro();
  // Not covered by AttachToMacro: if the old macro was destroyed and the new one is null, both
  // compare equal and it returns early, yet the old rows, which hold their mappings, still have to
  // go.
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
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  BeginRowsRebuild();
  if (TInstrumentMacroParameter* macro = mMacro.Get()) {
    for (TInstrumentParameterMapping* mapping : macro->GetMappings()) {
      if (!mapping->GetTargetParameter()) {
        continue;
      }
      const TPtr<TMappingRow> row = new TMappingRow(mapping, this);
      AppendRow(row.Get());
    }
  }
  EndRowsRebuild();
}

TString TInstrumentMacroMappingListView::OverlayText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentMacroParameter* macro = mMacro.Get();
  if (!macro || !macro->GetMappings().empty()) {
    return TString();
  }
  return ExpandProductPlaceholders(
      TString(u"No mappings present.\nClick on a modulation or DSP parameter to create a mapping."));
}

void TInstrumentMacroMappingListView::OnMappedMacroChanged() {
  AttachToMacro();
  Rebuild();
}

void TInstrumentMacroMappingListView::OnMappingsChanged(TObservable* sender, int code) {
  if (code != TObservable::kDidChange) {
    return;
  }
  Rebuild();
  // Scrolling waits for Rebuild, because the new row does not exist before. The sender's type
  // tells adding from removal, which shares this handler and does not scroll here.
  if (dynamic_cast<TDocumentWasAddedObservable*>(sender)) {
    ScrollToBottom();
  }
}

// ---------------------------------------------------------------------------------------------

TInstrumentMacroMappingDialog::TInstrumentMacroMappingDialog(TKorvaneSong* song,
                                                             TInstrumentMacroMappingListView::TRevealParameter reveal,
                                                             TWindow* parent)
    : TMacroMappingDialogFrame(parent) {
  const TPtr<TInstrumentMacroMappingListView> list = new TInstrumentMacroMappingListView(song, reveal);
  TInstrumentEditorPrefs* prefs = TInstrumentEditorPrefs::Instance();
  ShowList(list.Get(), {kDefaultExtraWidth, kDefaultExtraHeight}, prefs ? &prefs->mMacroMappingDialogPosition : nullptr,
           prefs ? &prefs->mMacroMappingDialogSize : nullptr, prefs ? &prefs->mMacroMappingDialogMaximized : nullptr);
}

TInstrumentMacroMappingListView* TInstrumentMacroMappingDialog::List() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return static_cast<TInstrumentMacroMappingListView*>(ListFrame());
}

TString TInstrumentMacroMappingDialog::TitleText() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentMacroMappingListView* list = List();
  const int index = list ? list->CurrentlyMappedMacro() : kMappingListNoMacro;
  const TInstrumentMacroParameter* macro = list ? list->Macro() : nullptr;
  if (index == kMappingListNoMacro || !macro) {
    return ExpandProductPlaceholders(TString(u"Instrument Macro Mappings"));
  }
  // The placeholders are expanded before the name is inserted, so text inside a macro's name is
  // not treated as a placeholder.
  return FormatWithString(ExpandProductPlaceholders(TString(u"Instrument '%s' Mappings")), macro->KeyName());
}
