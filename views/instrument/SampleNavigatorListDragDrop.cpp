/*
 * Lets a sample be dragged within the navigator's list and audio files be dropped into it.
 * AcceptsDrop answers for a drag over the list, and OnDropOnRow tests the generator again before
 * it changes anything. A dragged row is moved or copied inside its own generator, while dropped
 * files each become a new sample at the insertion line. A sliced generator takes neither.
 */
#include "app/windows/Window.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Placeholders.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentList.h"
#include "document/DocumentRoot.h"
#include "gui/core/GuiEventTarget.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/Sample.h"
#include "model/song/KorvaneSong.h"
#include "views/browser/DroppedAudioFiles.h"
#include "views/files/FileHandler.h"
#include "views/instrument/SampleNavigatorListDragContent.h"
#include "views/instrument/SampleNavigatorListView.h"

#include <algorithm>

namespace {

TSampleNavigatorListView::TFocusQuery gNavigatorDropEscapeQuery = nullptr;

bool NavigatorDropEscapeHeld() { return gNavigatorDropEscapeQuery ? gNavigatorDropEscapeQuery() : TWindow::IsEscapeKeyDown(); }

}  // namespace

const char16_t* const TSampleNavigatorListDragContent::kContentType = u"SampleNavigatorListItem";

TSampleNavigatorListDragContent::TSampleNavigatorListDragContent(TGuiEventTarget* source, TSample* sample)
    : TDragContent(source, TString(kContentType), {}) {
  if (sample) {
    mSamples.emplace_back(sample);
    mpGenerator = sample->GetSampleGenerator();
  }
}

TSampleNavigatorListDragContent::~TSampleNavigatorListDragContent() = default;

void TSampleNavigatorListView::SetEscapeHeldQuery(TFocusQuery query) { gNavigatorDropEscapeQuery = query; }

bool TSampleNavigatorListView::AcceptsDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TInstrumentSampleGenerator* generator = Generator();
  if (!content || !generator || generator->IsSliced()) {
    return false;
  }
  // The weak generator reads null once it is gone and so cannot equal the non-null one here: rows
  // of a dead generator are refused like those of a foreign one.
  if (content->ContentType() == TString(TSampleNavigatorListDragContent::kContentType)) {
    const auto* rows = dynamic_cast<const TSampleNavigatorListDragContent*>(content);
    return rows && SelectedRows().size() <= 1 && rows->Generator() == generator;
  }
  if (content->ContentType() == TString(u"File")) {
    return CollectDraggedAudioFiles(content);
  }
  return false;
}

TPtr<TDragContent> TSampleNavigatorListView::CreateDragContent(const std::vector<int>& rows) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return new TSampleNavigatorListDragContent(this, CurrentSample());
}

void TSampleNavigatorListView::OnDropOnRow(int x, int y, TDragContent* content, int operation, int row) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TInstrumentSampleGenerator* generator = Generator();
  if (!content || !generator || generator->IsSliced()) {
    return;
  }
  // The new sample goes right after the sample shown above the insertion line.
  int target = 0;
  // A row number need not be a sample index, so the row above the line is translated: if row 2
  // shows sample 5, a drop at row 3 gives target 6.
  if (row > 0) {
    target = std::clamp(RowSampleIndex(std::min(row, ItemCount()) - 1), 0, generator->GetSampleCount() - 1) + 1;
  }
  // Declared first and so released last: the batch below ends while the view is still held, and
  // the batch's end makes this list rebuild its rows.
  const TPtr<TView> keep = this;
  const TManeuverScope step(mpSong.Get());
  if (const auto* rows = dynamic_cast<const TSampleNavigatorListDragContent*>(content)) {
    TSample* moved = rows->Samples().empty() ? nullptr : rows->Samples().front().Get();
    const int from = moved && moved->GetSampleGenerator() == generator ? generator->Samples().IndexOf(moved) : -1;
    if (from < 0) {
      return;
    }
    // Inserting at target pushes the dragged sample up by one if it stood at or after target.
    // Moving 4 to 1 inserts at 1, swaps 5 with 1 and deletes 5. Moving 1 to 4 swaps 1 with 4 and
    // deletes 1, which leaves the sample at 3.
    const int shifted = from >= target ? from + 1 : from;
    if (operation == kDragCopy) {
      generator->InsertSample(target, true, true, 0);
      generator->CopySample(shifted, target);
      generator->SelectSample(target);
    } else if (operation == kDragMove && target != from && target != from + 1) {
      generator->InsertSample(target, true, true, 0);
      generator->SwapSamples(shifted, target, true);
      generator->DeleteSample(shifted, true, true);
      generator->SelectSample(from < target ? target - 1 : target);
    }
    return;
  }
  std::vector<TString> paths;
  if (!CollectDraggedAudioFiles(content, &paths)) {
    return;
  }
  if (TFileHandler* files = TFileHandler::Instance(); files && files->IsLoadingSample()) {
    files->AbortSampleLoading();
  }
  // Read once, so that all files go to the layer shown at the drop, even if the inserted samples
  // change what ShownLayer answers.
  const int layer = ShownLayer();
  // Moves on only after a file has loaded: with target 3 and the second of three files unreadable,
  // the first lands at 3 and the third at 4.
  int index = target;
  // One batch: the keyzones and the rows follow once, after the last file, not once a file
  // (with a thousand files, a thousand rebuilds of ever more rows).
  const TSampleSplitMap::TBatch batch(generator->SplitMap());
  // The heap's free memory goes back once, after the last file: trimming a large heap after
  // each of a thousand files would cost every file in proportion to all that was loaded.
  const TLoadMemoryHandBack handBack;
  for (size_t k = 0; k < paths.size(); ++k) {
    if (NavigatorDropEscapeHeld()) {
      ShowStatusMessage(ExpandProductPlaceholders(TString(u"Import was canceled.")), 0);
      break;
    }
    TSample* sample = generator->InsertSample(index, true, true, layer);
    if (!sample) {
      break;
    }
    // The loader below fills the selected sample, so the new one has to be selected before it
    // runs.
    generator->SelectSample(index);
    if (!LoadDroppedAudioFileIntoSelectedSample(paths[k])) {
      // A file that did not read leaves no empty sample behind.
      generator->DeleteSample(generator->Samples().IndexOf(sample), true, true);
      continue;
    }
    ++index;
  }
}
