// Renaming in place: a text field over the current row edits that sample's name directly.
// With several rows selected the typed name then goes to every selected sample, followed by
// its base note when all base notes differ, else by its position in the selection.

#include "base/threads/ThreadManager.h"
#include "base/values/Range.h"
#include "document/DocumentRoot.h"
#include "dsp/converters/NoteNames.h"
#include "gui/widgets/text/TextField.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/instrument/SampleNavigatorListView.h"

#include <cstdio>
#include <set>
#include <vector>

namespace {

constexpr int kNavigatorRenameFieldStyle = 1;
constexpr int kNavigatorRenameTopNote = 119;

TString NavigatorRenameNumber(int position) {
  char text[16];
  std::snprintf(text, sizeof(text), "%02d", position);
  return TString(text, TString::kEncodingUtf8);
}

}  // namespace

void TSampleNavigatorListView::BeginRename() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  EndRename();
  TSample* sample = CurrentSample();
  const int row = CursorRow() >= 0 && IsRowSelected(CursorRow()) ? CursorRow() : SelectedIndex();
  // An alias (a slice) is named after its master.
  if (!sample || sample->IsAlias() || row < 0) {
    return;
  }
  ScrollToRow(row);
  mpRetiredRenameField = nullptr;
  mpRenamedSample = sample;
  mRenameOriginalName = sample->mName.Value();
  mpRenameField = new TTextField(&sample->mName, kNavigatorRenameFieldStyle);
  const TRectT<int> rect = RowRect(row - FirstRow());
  mpRenameField->SetPosition(0, rect.mY - AbsolutePosition().mY);
  mpRenameField->SetSize(RowAreaWidth(), RowHeight() + 1);
  const TWeakPtr<TSampleNavigatorListView> self(this);
  mpRenameField->SetEditingCallback([self](TTextField& field) {
    TSampleNavigatorListView* list = self.Get();
    if (list && &field == list->mpRenameField.Get() && !field.IsEditing()) {
      list->FinishRename();
    }
  });
  InsertChild(mpRenameField.Get(), ChildCount());
  mpRenameField->BeginEditing();
}

void TSampleNavigatorListView::FinishRename() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpRenameField || mpRenameField->IsEditing()) {
    return;
  }
  const TString typed = CurrentSample() ? CurrentSample()->mName.Value() : TString();
  const std::vector<TSample*> samples = SelectedSamples();
  if (samples.size() > 1 && typed != mRenameOriginalName) {
    std::set<int> notes;
    for (const TSample* sample : samples) {
      notes.insert(sample->Mapping().mBaseNote.Value());
    }
    const bool distinctNotes = notes.size() == samples.size();
    const TManeuverScope step(mpSong.Get());
    for (size_t position = 0; position < samples.size(); ++position) {
      const TString suffix =
          distinctNotes ? NoteNumberToText(samples[position]->Mapping().mBaseNote.Value(),
                                           TRange<int>(0, kNavigatorRenameTopNote), -1)
                        : NavigatorRenameNumber(int(position) + 1);
      samples[position]->mName.SetValue(typed + TString(u" ") + suffix);
    }
  }
  EndRename();
}

void TSampleNavigatorListView::EndRename() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!mpRenameField) {
    return;
  }
  // The field may be ending inside its own callback: it stays alive until the next rename.
  mpRetiredRenameField = mpRenameField;
  mpRenameField = nullptr;
  if (mpRetiredRenameField->IsEditing()) {
    mpRetiredRenameField->EndEditing();
  }
  RemoveChild(mpRetiredRenameField.Get());
  Invalidate();
}
