// What the keys, the mouse and the menu do to the sample list: the list's own keys and wheel,
// row activation and drags, and the edit operations (insert, delete, duplicate, move to the other
// layer, select all, sort) with the context menu that offers them.

#include "app/keyboard/NamedKeyCodes.h"
#include "views/instrument/SampleNavigatorListView.h"

#include "app/application/MenuEntry.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "gui/core/GuiInputState.h"
#include "gui/widgets/LinkedViewValue.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/text/TextField.h"
#include "gui/widgets/values/SwitchButtonField.h"
#include "model/InstrumentTypes.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"
#include "views/common/EditorPageSwitcher.h"
#include "views/common/SampleFileDialogs.h"
#include "views/files/FileHandler.h"
#include "views/instrument/keyzones/SampleSplitMapContainerView.h"
#include "views/instrument/keyzones/SampleSplitMapView.h"
#include "views/phrase/InstrumentPhraseEditorView.h"
#include "views/sample_editor/SampleEditorView.h"
#include "views/sample_editor/SampleWaveView.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace {

// A sample load that runs would land in a sample that moves: it stops first.
void NavigatorListAbortSampleLoad() {
  // The file handler can be absent, so the pointer is tested before it is asked; with no load
  // running the call changes nothing.
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
}

}  // namespace

// ---- keys and mouse

bool TSampleNavigatorListView::WantsMouseCapture(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Clicks on a running rename belong to its field.
  if (mpRenameField && mpRenameField->ContainsPoint(x, y)) {
    return false;
  }
  return IsPointInRowArea(x, y);
}

bool TSampleNavigatorListView::OnRightButtonUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A click outside the rows, or with this modifier bit set, keeps the base list's behaviour; the
  // menu opens only for a click on the row area and then consumes the event.
  if ((modifiers & 0x10) != 0 || !IsPointInRowArea(x, y)) {
    return TListView::OnRightButtonUp(x, y, modifiers);
  }
  ShowContextMenu({x, y});
  return true;
}

bool TSampleNavigatorListView::OnWheelUp(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // While a drag runs the wheel belongs to the base list, so the selection, and with it the
  // dragged rows, stays as it is.
  if (IsDragAndDropRunning()) {
    return TListView::OnWheelUp(x, y, modifiers);
  }
  // The cursor row counts only while it is selected; otherwise the list's selected index is the
  // start. With five rows and nothing selected (a negative index) the step goes to row 4, from row
  // 3 it goes to row 2, and row 0 stays.
  const int current = CursorRow() >= 0 && IsRowSelected(CursorRow()) ? CursorRow() : SelectedIndex();
  if (ItemCount() > 0 && current != 0) {
    SelectSingleRow(current < 0 ? ItemCount() - 1 : current - 1);
  }
  // The event counts as handled at the top row and on an empty list too, so the base list doesn't
  // see it there.
  return true;
}

bool TSampleNavigatorListView::OnWheelDown(int x, int y, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (IsDragAndDropRunning()) {
    return TListView::OnWheelDown(x, y, modifiers);
  }
  // The mirror of the upward step: with five rows and no selection it starts at row 0, from row 3
  // it goes to row 4, and the last row stays.
  const int current = CursorRow() >= 0 && IsRowSelected(CursorRow()) ? CursorRow() : SelectedIndex();
  if (ItemCount() > 0 && current != ItemCount() - 1) {
    SelectSingleRow(current < 0 ? 0 : current + 1);
  }
  return true;
}

bool TSampleNavigatorListView::OnKeyDown(const TKeyboardKey& key, int released, int repeat) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Only presses trigger the list's actions; a release goes straight to the base list.
  if (released != 0) {
    return TListView::OnKeyDown(key, released, repeat);
  }
  // Other modifier bits are masked out, so they can't spoil the exact comparisons below. Shift and
  // Alt stay in the mask, so Shift with Delete, for example, doesn't count as plain Delete.
  const int modifiers = key.Modifiers() & (TKeyboardKey::kShiftModifier | TKeyboardKey::kControlModifier |
                                           TKeyboardKey::kAltModifier);
  if (modifiers == 0) {
    if (key.KeyCode() == key_code::kInsert) {
      if (CanEditSampleList()) {
        InsertSampleAfterSelection();
      }
      return true;
    }
    if (key.KeyCode() == TKeyboardKey::DeleteKeyCode()) {
      if (CanDeleteSelection()) {
        DeleteSelectedSamples();
      }
      return true;
    }
    if (key.KeyCode() == TKeyboardKey::BackspaceKeyCode()) {
      if (CanDeleteSelection() && mpSong) {
        // The index is read before the delete, which can change the song's selected sample.
        // Afterwards the sample before it is selected: 5 gives 4, while 1 and 0 both give 0.
        const int remembered = mpSong->SelectedSampleIndex();
        DeleteSelectedSamples();
        mpSong->SelectSample(remembered < 2 ? 0 : remembered - 1);
      }
      return true;
    }
  }
  // Unlike the plain keys above, these act on the first press only, so holding Control with D or V
  // doesn't pile up copies.
  if (modifiers == TKeyboardKey::kControlModifier && repeat == 0) {
    // Lowercasing lets a capital character match the same case.
    switch (std::towlower(wint_t(key.GetCharacter()))) {
      case L'd':
        if (CanEditSampleList()) {
          DuplicateSelectedSamples();
        }
        return true;
      case L'x':
        // The delete depends on the copy's result, so a copy that fails leaves the samples in
        // place.
        if (CanEditSampleList() && CopySelectedSample()) {
          DeleteSelectedSamples();
        }
        return true;
      case L'c':
        if (CanEditSampleList()) {
          CopySelectedSample();
        }
        return true;
      case L'v':
        if (CanPasteSample()) {
          PasteSample();
        }
        return true;
      case L'a':
        // Needs no permission test, as it changes the selection and not the samples.
        SelectAll();
        return true;
      case L'r':
        // Renaming is allowed under the same condition as deleting, not under the one for editing
        // the list.
        if (CanDeleteSelection()) {
          BeginRename();
        }
        return true;
      default:
        break;
    }
  }
  return TListView::OnKeyDown(key, released, repeat);
}

bool TSampleNavigatorListView::ContainsFocusPoint(int x, int y, int modifiers) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!FocusLockAllows(modifiers)) {
    return false;
  }
  return ContainsPoint(x, y);
}

// The waveform editor tab is tried first; only when that reports false does the generator view, if
// there is one, turn to its sample editor page. The row itself isn't used here.
void TSampleNavigatorListView::OnRowActivated(int row, int modifiers) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSampleGeneratorPages* generatorView = mpGeneratorView.Get();
  if (!ShowWaveformEditorTab() && generatorView) {
    generatorView->ShowSampleEditorPage();
  }
}

bool TSampleNavigatorListView::CanDragRows(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The answer holds for the whole list, whichever rows are asked about.
  return CanEditSampleList();
}

// ---- edit operations

void TSampleNavigatorListView::InsertSampleAfterSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->IsSliced()) {
    return;
  }
  NavigatorListAbortSampleLoad();
  // Row and sample index are separate numbers, since rows can follow the keyzone map's order. The
  // row is read before the insert, which can rebuild the rows; the sample goes in right behind the
  // generator's selected one, so a selected index of 2 gives 3.
  const int row = CursorRow();
  const int index = generator->GetSelectedSampleIndex() + 1;
  // The scope lasts to the end of the method, so the insert and the selection after it fall within
  // one undo step.
  const TManeuverScope step(mpSong.Get());
  generator->InsertSample(index, true, true, ShownLayer());
  generator->SelectSample(index);
  SelectSingleRow(std::min(ItemCount() - 1, row + 1));
}

void TSampleNavigatorListView::DeleteSelectedSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator) {
    return;
  }
  NavigatorListAbortSampleLoad();
  const TManeuverScope step(mpSong.Get());
  if (generator->IsSliced()) {
    // The slices depend on sample 0, so a sliced instrument isn't thinned out row by row: its
    // first sample is replaced by a new, empty one, whatever rows are selected.
    generator->ReplaceSample(new TSample(), 0);
  } else if (!SelectedRows().empty()) {
    // The row and the indices are taken before the first delete, since deleting changes the rows
    // and the selection they come from.
    const int first = SelectedRows().front();
    std::vector<int> indices = SelectedSampleIndices();
    std::sort(indices.begin(), indices.end());
    // Deleting runs from the highest index down, so the indices still to come stay valid. With 1,
    // 3 and 4 the order is 4, 3, 1; going upwards, removing 1 would shift the sample at 3 to 2. An
    // index of -1, from a row without a sample, is skipped.
    for (auto index = indices.rbegin(); index != indices.rend(); ++index) {
      if (*index >= 0) {
        generator->DeleteSample(*index, true, true);
      }
    }
    SelectSingleRow(std::min(ItemCount() - 1, first));
  }
  if (TKorvaneInstrument* instrument = Instrument()) {
    instrument->mActiveGeneratorTab.SetValue(0);
  }
}

void TSampleNavigatorListView::DuplicateSelectedSamples() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->GetSampleCount() == 0 || generator->IsSliced() || SelectedRows().empty()) {
    return;
  }
  std::vector<int> indices = SelectedSampleIndices();
  std::sort(indices.begin(), indices.end());
  // Every copy goes behind the highest selected index, so no insert shifts a source that is still
  // to be copied. Sources 1 and 3 get the targets 4 and 5, in that order.
  const int highest = indices.back();
  NavigatorListAbortSampleLoad();
  const TManeuverScope step(mpSong.Get());
  // The copies are remembered as samples and not as rows, because each insert can rebuild the
  // rows. The rows are looked up once all copies exist, and a copy that no row shows is left out
  // of the selection.
  std::vector<TWeakPtr<TSample>> copies;
  for (size_t k = 0; k < indices.size(); ++k) {
    const int target = highest + int(k) + 1;
    generator->InsertSample(target, true, true, ShownLayer());
    generator->CopySample(indices[k], target);
    copies.emplace_back(generator->GetSample(target));
  }
  std::vector<int> rows;
  for (const TWeakPtr<TSample>& copy : copies) {
    if (const int row = RowOfSample(copy.Get()); row >= 0) {
      rows.push_back(row);
    }
  }
  SetSelectedRows(rows);
  ScrollToSelection();
}

void TSampleNavigatorListView::MoveSelectedSamplesToOtherLayer() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!CanEditSampleList()) {
    return;
  }
  // The layers are numbered 0 and 1, so this swaps them.
  const int other = 1 - ShownLayer();
  const std::vector<TSample*> samples = SelectedSamples();
  // Held weakly and by sample, since the row numbers of the old layer mean nothing once the list
  // shows the other one.
  std::vector<TWeakPtr<TSample>> moved(samples.begin(), samples.end());
  {
    // The undo step covers the layer changes only; it closes before the view switches layers and
    // restores the selection.
    const TManeuverScope step(mpSong.Get());
    for (TSample* sample : samples) {
      sample->Mapping().mLayer.SetValue(other);
    }
  }
  // The list has to show the target layer and have its rows rebuilt before the lookup below;
  // outside phrase mode the moved samples have no row on the old layer.
  SetShownLayer(other);
  RebuildRows();
  std::vector<int> rows;
  for (const TWeakPtr<TSample>& sample : moved) {
    if (const int row = RowOfSample(sample.Get()); row >= 0) {
      rows.push_back(row);
    }
  }
  SetSelectedRows(rows);
  PushSelectionToKeyzones();
}

void TSampleNavigatorListView::SelectAll() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (ItemCount() == 0) {
    return;
  }
  // The cursor row is left out of the loop and added last, because the most recently selected row
  // is the current one. With four rows and the cursor on 1 the order is 0, 2, 3, 1, so the current
  // sample stays the same.
  const int current = CursorRow();
  std::vector<int> rows;
  for (int row = 0; row < ItemCount(); ++row) {
    if (row != current) {
      rows.push_back(row);
    }
  }
  if (current >= 0 && current < ItemCount()) {
    rows.push_back(current);
  }
  SetSelectedRows(rows);
  ScrollToRow(rows.back());
}

void TSampleNavigatorListView::SortSamples(int key) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!generator || generator->IsSliced()) {
    return;
  }
  const TManeuverScope step(mpSong.Get());
  if (mpSong) {
    mpSong->SetManeuverName(ExpandProductPlaceholders(u"Sort Samples"), 0.0f);
  }
  // The numbers match the order of the "Sort by" submenu; any other key sorts nothing.
  switch (key) {
    case 0:
      generator->SortSamplesByNoteStart();
      break;
    case 1:
      generator->SortSamplesByVelocityStart();
      break;
    case 2:
      generator->SortSamplesByModulationSet();
      break;
    case 3:
      generator->SortSamplesByDeviceChain();
      break;
    default:
      break;
  }
}

std::vector<TPtr<TMenuEntry>> TSampleNavigatorListView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  // The enabled states are worked out once, while the entries are built, and don't follow later
  // changes.
  const bool notSliced = CanEditSampleList();
  const int selectedRows = int(SelectedRows().size());
  const bool anySelected = selectedRows > 0;
  const TSample* current = CurrentSample();
  // On a sliced instrument this alone keeps Delete and Rename available: the current row must show
  // a sample that isn't an alias. Without a current sample it is false.
  const bool currentNotAlias = current && !current->IsAlias();
  const bool oneWithData = selectedRows == 1 && current && current->HasSampleData();
  const int sampleCount = generator ? generator->GetSampleCount() : 0;
  int samplesWithData = 0;
  for (int index = 0; index < sampleCount; ++index) {
    samplesWithData += generator->GetSample(index)->HasSampleData() ? 1 : 0;
  }
  // The entries hold the list weakly, so one chosen after the list has gone does nothing.
  const TWeakPtr<TSampleNavigatorListView> self(this);
  // Turns a member function into a menu callback. The result is dropped, which lets operations
  // returning bool, such as copy and paste, share it with the void ones.
  const auto on = [self](auto operation) {
    return [self, operation] {
      if (TSampleNavigatorListView* list = self.Get()) {
        (void)(list->*operation)();
      }
    };
  };
  std::vector<TPtr<TMenuEntry>> entries;
  entries.push_back(TMenuEntry::Named(u"Insert", on(&TSampleNavigatorListView::InsertSampleAfterSelection), false,
                                      notSliced));
  entries.push_back(TMenuEntry::Named(u"Delete", on(&TSampleNavigatorListView::DeleteSelectedSamples), false,
                                      anySelected && (notSliced || currentNotAlias)));
  entries.push_back(TMenuEntry::Named(u"Duplicate", on(&TSampleNavigatorListView::DuplicateSelectedSamples), false,
                                      anySelected && notSliced));
  // The label names the layer the samples would go to, the opposite of the one shown.
  entries.push_back(TMenuEntry::Named(ShownLayer() == TInstrumentTypes::kSampleSplitNoteOnLayer
                                          ? u"Move to 'Note-Off Layer'"
                                          : u"Move to 'Note-On Layer'",
                                      on(&TSampleNavigatorListView::MoveSelectedSamplesToOtherLayer), true,
                                      anySelected && notSliced));
  TMenuEntry::TEntries sortEntries;
  // A name's position is the key handed to SortSamples, so both orders must change together: "Mod
  // Set" at 2 sorts by modulation set.
  const char16_t* sortNames[] = {u"Note", u"Velocity", u"Mod Set", u"FX Chain"};
  for (int key = 0; key < 4; ++key) {
    sortEntries.push_back(TMenuEntry::Named(sortNames[key], [self, key] {
      if (TSampleNavigatorListView* list = self.Get()) {
        list->SortSamples(key);
      }
    }));
  }
  TPtr<TMenuEntry> sort(new TMenuEntry(sortEntries));
  sort->mName = ExpandProductPlaceholders(u"Sort by");
  sort->mBeginsGroup = true;
  sort->mIsEnabled = notSliced && sampleCount > 0;
  entries.push_back(sort);
  entries.push_back(
      TMenuEntry::Named(u"Select All", on(&TSampleNavigatorListView::SelectAll), true, sampleCount > 1));
  // Cut has its own callback because the delete must wait for a successful copy, as with Control
  // and X.
  entries.push_back(TMenuEntry::Named(u"Cut", [self] {
    if (TSampleNavigatorListView* list = self.Get(); list && list->CopySelectedSample()) {
      list->DeleteSelectedSamples();
    }
  }, false, oneWithData && notSliced));
  entries.push_back(
      TMenuEntry::Named(u"Copy", on(&TSampleNavigatorListView::CopySelectedSample), false, oneWithData));
  entries.push_back(TMenuEntry::Named(u"Paste", on(&TSampleNavigatorListView::PasteSample), false, CanPasteSample()));
  entries.push_back(TMenuEntry::Named(selectedRows > 1 ? u"Batch Rename" : u"Rename",
                                      on(&TSampleNavigatorListView::BeginRename), false,
                                      anySelected && (notSliced || currentNotAlias)));
  if (generator && generator->IsSliced()) {
    // The instrument is fixed when the menu is built, so the command renders that one even if
    // another has been selected since.
    const TWeakPtr<TKorvaneInstrument> instrument(Instrument());
    entries.push_back(TMenuEntry::Named(u"Destructively Render Slices", [instrument] {
      if (TKorvaneInstrument* target = instrument.Get()) {
        target->SampleGenerator().RenderSlicesToSamples();
      }
    }, true));
  }
  entries.push_back(TMenuEntry::Named(u"Load Sample...", &LoadSampleWithDialog, true));
  entries.push_back(TMenuEntry::Named(u"Save Sample As...", &SaveSampleWithDialog, false, oneWithData));
  // Offered from two samples with data upwards; for a single one there is "Save Sample As...".
  entries.push_back(TMenuEntry::Named(u"Save All Samples As...", on(&TSampleNavigatorListView::SaveAllSamplesIntoFolder),
                                      false, samplesWithData > 1));
  return entries;
}

void TSampleNavigatorListView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, ExpandProductPlaceholders(u"Sample Navigator"), ContextMenuEntries(), point, true);
}
