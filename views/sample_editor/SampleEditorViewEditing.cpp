// What the sample editor does to its sample and what it offers for it: deleting and processing
// the selection, setting the loop from it, slice markers and their renders, preview playback,
// loading and saving files and dropped ones, and the context menu.

#include "views/sample_editor/SampleEditorView.h"

#include "app/graphics/bitmaps/BitmapCache.h"
#include "base/core/Ptr.h"
#include "base/desktop/FileDialogs.h"
#include "base/files/Directory.h"
#include "base/files/Path.h"
#include "base/text/String.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "formats/documents/InstrumentFiles.h"
#include "gui/core/DragContent.h"
#include "gui/core/GuiInputState.h"
#include "gui/core/ViewKeyBindings.h"
#include "gui/widgets/menus/ContextMenu.h"
#include "gui/widgets/statics/StaticViews.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/OnsetSampleSlicer.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"
#include "model/song/LumboSong.h"
#include "views/browser/FileListView.h"
#include "views/files/FileHandler.h"
#include "views/files/SavePaths.h"
#include "views/sample_editor/SampleEditorControlBar.h"
#include "views/sample_editor/SampleEditorToolsView.h"
#include "views/sample_editor/SampleMarkerViews.h"
#include "views/sample_editor/SampleTimeRuler.h"
#include "views/sample_editor/SampleWaveView.h"
#include "views/sample_editor/SliceRenderToPhrase.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <typeinfo>
#include <vector>

namespace {

// The patterns land in the caller's storage and the returned reference points at it, so it is good
// only while that storage lives and until the next call with the same one. IsLoadableDrop passes
// one deque twice; that works because || finishes matching the first list before the second call
// overwrites it.
const TStringDeque& DropPatternsOf(int kind, TStringDeque& storage) {
  storage = FileHandlerExtensions(kind);
  return storage;
}

}  // namespace

// ---- editing -----------------------------------------------------------------------------------------

void TSampleEditorView::Delete() {
  // Markers win over audio: with a marker and a range both selected, only the marker goes and the
  // range stays for a second Delete. The marker branch asks neither for data nor for a range,
  // which the other branch needs.
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mWaveView->SliceMarkerViews().HasSelectedMarkers()) {
    DeleteSelectedSliceMarkers();
  } else if (HasData() && mWaveView->HasProperSelection()) {
    mSampleProcessor->ProcessSample(TSampleProcessor::kDeleteSelection);
  }
}

void TSampleEditorView::Process(int kind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // Availability is asked per kind, so a kind that cannot run at the moment is dropped here before
  // it reaches the processor. The context menu asks the same question to disable Process DSP FX.
  if (!HasData() || !TSampleProcessor::IsOperationAvailable(kind)) {
    return;
  }
  // Trim is the one kind stopped here for lack of a proper selection; the others go on to the
  // processor with just a cursor or with nothing selected.
  if (kind == TSampleProcessor::kTrim && !mWaveView->HasProperSelection()) {
    return;
  }
  mSampleProcessor->ProcessSample(kind);
}

void TSampleEditorView::SetLoopStartOrRange() { SetLoopPointOrRange(true); }

void TSampleEditorView::SetLoopEndOrRange() { SetLoopPointOrRange(false); }

// Works in three steps: set the asked-for point (or both, from a range), turn looping on if it was
// off, then repair a loop whose end now lies before its start. For example, with a loop of 1000 to
// 2000, a cursor at 5000 and a display of 4000 plus 3000 frames, setting the start gives 5000; the
// end 2000 lies before it and moves to the display's end, 7000.
void TSampleEditorView::SetLoopPointOrRange(bool start) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (!HasData()) {
    return;
  }
  TSample& sample = *SelectedSample();
  const bool range = mWaveView->HasProperSelection();
  const TIntRange selection = mWaveView->SelectionRange();
  // The point set, and the other one, which a loop turned on or crossed moves.
  TObservableBaseType<unsigned>& point = start ? sample.mLoopStart : sample.mLoopEnd;
  TObservableBaseType<unsigned>& other = start ? sample.mLoopEnd : sample.mLoopStart;
  const int otherAtSelection = start ? selection.Max() : selection.Min();
  // A range sets both points whichever command ran, so the start and end commands give the same
  // loop here. The start argument matters only in the two branches below.
  if (range) {
    sample.mLoopStart = static_cast<unsigned>(selection.Min());
    sample.mLoopEnd = static_cast<unsigned>(selection.Max());
  } else if (HasSelection()) {
    // Just a cursor: one point moves to it and the other keeps its value unless the check further
    // down finds the two crossed.
    point = static_cast<unsigned>(selection.Min());
  } else {
    // Start plus length is one past the last visible frame, hence the minus one for the loop end:
    // a display at 4000 with 3000 frames gives 6999. The floor of 0 covers an empty display at 0,
    // where -1 would turn into a huge unsigned value.
    const int displayEnd = sample.mDisplayStart.Value() + sample.mDisplayLength.Value();
    point = static_cast<unsigned>(start ? sample.mDisplayStart.Value() : std::max(0, displayEnd - 1));
  }
  // Without a range, a loop being switched on keeps the other point the sample already had stored.
  if (sample.mLoopMode.Value() == TAudioTypes::kLoopModeOff) {
    sample.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeForward);
    if (range) {
      other = static_cast<unsigned>(otherAtSelection);
    }
  }
  // Compared only after the point is written, since the new value is what can cross the other one.
  // Equal points are let through. For the end command the mirror case applies: a loop of 1000 to
  // 2000 with the end set to 500 gets its start from the display's start.
  if (sample.mLoopEnd.Value() < sample.mLoopStart.Value()) {
    const int display = start ? sample.mDisplayStart.Value() + sample.mDisplayLength.Value()
                              : sample.mDisplayStart.Value();
    other = static_cast<unsigned>(range ? otherAtSelection : display);
  }
  // Has to stay last, when both points are final: the display end used in the repair above is one
  // past the last visible frame.
  sample.ClampLoopRange();
}

// ---- slices ------------------------------------------------------------------------------------------

void TSampleEditorView::AddSliceMarker() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  // A marker needs one exact position, so a cursor is required and a range is refused. The null
  // test comes first because IsAlias() is called on the sample.
  if (!sample || sample->IsAlias() || !HasData() || !mWaveView->HasCursorOnly()) {
    return;
  }
  // FrameToX counts from the wave view's left edge, while AddMarkerAt takes an absolute position,
  // so the view's own offset is added: a frame drawn at 120 in a view placed at 300 is passed as
  // 420.
  const int x = mWaveView->FrameToX(mWaveView->SelectionRange().Min());
  mWaveView->SliceMarkerViews().AddMarkerAt(x + mWaveView->AbsolutePosition().mX);
}

// ---- preview playback ----------------------------------------------------------------------------------

void TSampleEditorView::PlaySample() { mWaveView->PostPreviewTrigger(false); }

void TSampleEditorView::PlaySelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->PreviewSelection();
}

void TSampleEditorView::StopPlayingSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->PostPreviewStop(0);
}

// Keeps no playing flag of its own but asks the wave view on each call, so the toggle follows the
// preview's state as the wave view reports it.
void TSampleEditorView::PlayStopSelection() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (mWaveView->IsPreviewPlaying()) {
    StopPlayingSelection();
  } else {
    PlaySelection();
  }
}

// Selecting markers also changes what Delete() does next: while any marker is selected it removes
// markers and leaves the audio alone.
void TSampleEditorView::SelectAllSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().SelectAll();
}

void TSampleEditorView::DeleteSelectedSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().DeleteSelectedMarkers();
}

void TSampleEditorView::DeleteAllSliceMarkers() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mWaveView->SliceMarkerViews().DeleteAllMarkers();
}

void TSampleEditorView::DetectBeats() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  if (!sample || sample->IsAlias() || !HasData()) {
    return;
  }
  TSampleSliceMarkerViewList& markers = mWaveView->SliceMarkerViews();
  // A refusal ends the command before anything is sliced, so this question must stay ahead of the
  // slicer.
  if (!markers.ConfirmClearOtherSamples()) {
    return;
  }
  // The sample is taken from the marker list after the confirmation, not reused from the check
  // above, and may be null, in which case nothing happens. The TPtr keeps it alive while the
  // slicer works on it.
  if (const TPtr<TSample> shown = markers.AttachedSample()) {
    const TPtr<TOnsetSampleSlicer> slicer(new TOnsetSampleSlicer());
    slicer->SliceSample(*shown);
  }
}

void TSampleEditorView::ToggleSliceTool() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TSample* sample = SelectedSample();
  // For a missing sample or an alias the switch keeps its present value, even if it is on; it is
  // not forced off here.
  if (sample && !sample->IsAlias()) {
    mSliceTool = !mSliceTool.Value();
    // Called after the switch is flipped, so that the wave view sees the new value.
    mWaveView->UpdateCursor();
  }
}

void TSampleEditorView::RenderSlicesToPhrase() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The leading :: below picks the free function; without it the member of the same name would
  // hide it and the call would not compile. The options are read from the preferences on each run,
  // so a changed preference applies to the next render.
  if (TKorvaneSong* song = mSong.Get()) {
    ::RenderSlicesToPhrase(*song, SliceRenderOptionsFromPrefs());
  }
}

void TSampleEditorView::DestructivelyRenderSlices() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TKorvaneSong* song = mSong.Get();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  if (instrument && instrument->SampleGenerator().IsSliced()) {
    // Holds the instrument through the render. It is declared before the step scope, so it is
    // released after it and the instrument still exists when the step closes.
    const TPtr<TKorvaneInstrument> keep(instrument);
    const TManeuverScope step(song);
    instrument->SampleGenerator().RenderSlicesToSamples();
  }
}

// ---- files -------------------------------------------------------------------------------------------

void TSampleEditorView::LoadSample() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The dialog returns at once and answers later, when the page may be gone. The callback
  // therefore holds the page weakly and does nothing if it has died or the path is empty.
  const TWeakPtr<TSampleEditorView> self(this);
  ShowOpenFileDialogAsync(FileHandlerExtensions(TFileHandlerHook::kFileKindSample), TDirectory(), TString(),
                          TString(u"Load a Sample"), [self](const TString& path) {
                            TSampleEditorView* editor = self.Get();
                            if (editor && !path.IsEmpty()) {
                              editor->LoadPath(path);
                            }
                          });
}

// Both the open dialog and a file drop end here. The callers do the checking: the dialog callback
// drops an empty path, and OnDrop lets through only what AcceptsDrop approved.
void TSampleEditorView::LoadPath(const TString& path) {
  // Chosen in a dialog that outlived the step of the key or menu that opened it.
  const TManeuverScope step(mSong.Get(), true);
  LoadFileThroughHandler(ExtractDirectory(path), ExtractFileName(path), -1, 0, true, true);
}

TStringDeque TSampleEditorView::SavePatterns(const TSample& sample) {
  TStringDeque patterns;
  patterns.push_back(TString(u"*.wav"));
  const int rate = sample.SampleRate();
  const int bits = sample.BitsPerSample();
  // WAV is offered for every sample, FLAC only within these limits: 44100 Hz at 16 bits gets both
  // patterns, 44100 Hz at 32 bits gets WAV alone.
  if (rate >= 1 && rate <= 655350 && (bits == 4 || bits == 8 || bits == 16 || bits == 24)) {
    patterns.push_back(TString(u"*.flac"));
  }
  return patterns;
}

void TSampleEditorView::SaveSampleAs() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = SelectedSample();
  TKorvaneSong* song = mSong.Get();
  if (!song || !sample || sample->FrameCount() <= 0) {
    return;
  }
  // A sample without a name still needs a suggested file name.
  const TString name = sample->mName.Value().IsEmpty() ? TString(u"Untitled") : sample->mName.Value();
  // The callback holds the song, not the sample or the page, so a save still goes through after
  // the page has closed, but not after the song has.
  const TWeakPtr<TKorvaneSong> weakSong(song);
  ShowSaveFileDialogAsync(SavePatterns(*sample), TDirectory(), name, TString(u"Save Sample As..."),
                          [weakSong](const TString& path) {
                            TKorvaneSong* chosenSong = weakSong.Get();
                            // Nothing is saved beside the plug-in, where an update would overwrite it.
                            if (chosenSong && !path.IsEmpty() && CheckSaveDirectory(ExtractDirectory(path))) {
                              SaveSelectedSampleToFile(*chosenSong, ExtractDirectory(path), ExtractFileName(path));
                            }
                          });
}

// Judges by the file name alone; neither the file's existence nor its content is looked at. Two
// dropped files are refused even if both are samples, since only one can be loaded.
bool TSampleEditorView::IsLoadableDrop(const std::vector<TString>& paths) {
  if (paths.size() != 1) {
    return false;
  }
  const TString name = ExtractFileName(paths.front());
  TStringDeque patterns;
  return MatchesFilePatterns(name, DropPatternsOf(TFileHandlerHook::kFileKindSample, patterns)) ||
         MatchesFilePatterns(name, DropPatternsOf(TFileHandlerHook::kFileKindInstrument, patterns));
}

bool TSampleEditorView::AcceptsDrop(int, int, TDragContent* content, int) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The cast yields null for any other kind of content, and for a null pointer, so both are
  // refused. Position and operation play no part: the whole page is one drop target.
  const auto* files = dynamic_cast<const TFileDragContent*>(content);
  return files && files->ContentType() == TString(u"File") && IsLoadableDrop(files->Paths());
}

void TSampleEditorView::OnDrop(int x, int y, TDragContent* content, int operation) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (AcceptsDrop(x, y, content, operation)) {
    // The static cast and front() rely on the check above, which has established the content's
    // type and that it carries exactly one path.
    LoadPath(static_cast<const TFileDragContent*>(content)->Paths().front());
  }
}

// ---- context menu ------------------------------------------------------------------------------------

void TSampleEditorView::ShowContextMenu(const TPointT<int>& point) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  new TContextMenu(this, TString(u"Sample Editor"), ContextMenuEntries(), point, false);
}

// Built anew for each showing. Enabled states are queries that read the page when asked, but the
// label of the create or adjust entry and the presence of Copy Into New Instrument are fixed here,
// from the state at build time.
TMenuEntry::TEntries TSampleEditorView::ContextMenuEntries() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TWeakPtr<TSampleEditorView> self(this);
  // The conditions read the page afresh whenever the menu asks.
  using TCondition = bool (*)(const TSampleEditorView&);
  // The text is what the user reads, the command is the name looked up in SampleEditorCommands,
  // and the two may differ: "Maximize Volume" runs "Normalize Volume". An unknown command name
  // still gives an entry, but one that is never enabled.
  const auto entry = [self](TMenuEntry::TEntries& entries, const char16_t* text, const char16_t* command,
                            TCondition condition, bool beginsGroup = false) {
    const TKeyBindingFunction function = FindSampleEditorCommand(TString(command));
    TPtr<TMenuEntry> item = function ? TPtr<TMenuEntry>(new TMenuEntry(function)) : TMenuEntry::Named(text, nullptr);
    item->mName = TString(text);
    item->mBeginsGroup = beginsGroup;
    // Captures the page weakly because the menu entry may outlive it; the view is tested before
    // the condition dereferences it.
    item->SetEnabledQuery([self, condition, function] {
      const TSampleEditorView* view = self.Get();
      return function && view && condition(*view);
    });
    entries.push_back(item);
  };
  const auto subMenu = [self](TMenuEntry::TEntries& entries, const char16_t* text, const TMenuEntry::TEntries& items,
                              TCondition condition) {
    TPtr<TMenuEntry> menu(new TMenuEntry(items));
    menu->mName = TString(text);
    menu->mBeginsGroup = true;
    menu->SetEnabledQuery([self, condition] {
      const TSampleEditorView* view = self.Get();
      return view && condition(*view);
    });
    entries.push_back(menu);
  };
  // Captureless lambdas, so they convert to the plain function pointer the helpers take. Being
  // written inside a member function, they may use the private HasData() and mWaveView.
  static constexpr TCondition data = [](const TSampleEditorView& v) { return v.HasData(); };
  static constexpr TCondition editable = [](const TSampleEditorView& v) { return v.HasData() && !v.IsAlias(); };
  static constexpr TCondition notAlias = [](const TSampleEditorView& v) { return !v.IsAlias(); };
  // The order matters: HasData() is asked before the selected sample is dereferenced for its
  // channel count.
  static constexpr TCondition stereoEditable = [](const TSampleEditorView& v) {
    return v.HasData() && !v.IsAlias() && v.SelectedSample()->ChannelCount() == 2;
  };
  static constexpr TCondition proper = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasProperSelection();
  };
  static constexpr TCondition properEditable = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasProperSelection() && !v.IsAlias();
  };
  // Paste works without sample data, so the clipboard and a non-alias are enough. Mix paste,
  // below, also needs existing data to mix into.
  static constexpr TCondition clip = [](const TSampleEditorView& v) { return SampleClipboardHasData() && !v.IsAlias(); };
  static constexpr TCondition clipData = [](const TSampleEditorView& v) {
    return SampleClipboardHasData() && v.HasData() && !v.IsAlias();
  };
  static constexpr TCondition zoomed = [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->IsZoomedIn();
  };

  TMenuEntry::TEntries entries;
  entry(entries, u"Cut", u"Cut", properEditable);
  entry(entries, u"Copy", u"Copy", proper);
  entry(entries, u"Paste", u"Paste", clip);
  entry(entries, u"Mix Paste...", u"Mix Paste", clipData);
  entry(entries, u"Insert Silence...", u"Insert Silence", editable, true);
  // Follows the two cases of Delete(): a selected marker enables the entry even when there is only
  // a cursor.
  entry(entries, u"Delete", u"Delete", [](const TSampleEditorView& v) {
    return (v.HasData() && v.mWaveView->HasProperSelection() && !v.IsAlias()) ||
           v.mWaveView->SliceMarkerViews().HasSelectedMarkers();
  });
  entry(entries, u"Trim", u"Trim", properEditable);
  entry(entries, u"Copy Into New Sample", u"Copy Into New Sample", editable, true);
  // Left out altogether, not just disabled, when the song is a TLumboSong. With no song the cast
  // gives null and the entry is added.
  if (!dynamic_cast<const TLumboSong*>(mSong.Get())) {
    entry(entries, u"Copy Into New Instrument", u"Copy Into New Instrument", data);
  }
  entry(entries, u"Load Sample...", u"Load Sample", notAlias, true);
  entry(entries, u"Save Sample...", u"Save Sample As", data);
  // One command serves both labels; it is offered without data too, since creating a sample is
  // then the point.
  entry(entries, HasData() ? u"Adjust Sample Format..." : u"Create Sample...", u"Create or Adjust Type", notAlias,
        true);
  entry(entries, u"Select All", u"Select All", data, true);
  entry(entries, u"Select Loop", u"Select Loop", [](const TSampleEditorView& v) {
    return v.HasData() && v.SelectedSample()->mLoopMode.Value() != TAudioTypes::kLoopModeOff;
  });
  entry(entries, u"Select Current Slice", u"Select Current Slice", [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasCursorOnly() && v.SelectedSample()->IsSliced();
  });

  TMenuEntry::TEntries process;
  entry(process, u"Adjust Volume...", u"Adjust Volume", editable);
  entry(process, u"Maximize Volume", u"Normalize Volume", editable);
  entry(process, u"Silence Selection", u"Mute", editable);
  entry(process, u"Fade In Linear", u"Fade In", editable, true);
  entry(process, u"Fade In Logarithmic", u"Fade In Log", editable);
  entry(process, u"Fade Out Linear", u"Fade Out", editable);
  entry(process, u"Fade Out Logarithmic", u"Fade Out Log", editable);
  entry(process, u"Cross Fade", u"Cross Fade", editable);
  entry(process, u"Reverse", u"Reverse", editable, true);
  entry(process, u"Cross Reverse", u"XReverse", stereoEditable);
  entry(process, u"Adjust DC Offset", u"DC Adjust", editable);
  entry(process, u"Invert Phase", u"Invert Phase", editable);
  entry(process, u"Swap Stereo Channels", u"Swap Stereo Channels", stereoEditable);
  // The nested lambda can call editable without capturing it because that is a static constexpr; a
  // capture would stop it converting to a function pointer.
  entry(process, u"Process DSP FX", u"Process DSP FX", [](const TSampleEditorView& v) {
    return editable(v) && TSampleProcessor::IsOperationAvailable(TSampleProcessor::kProcessDeviceChain);
  }, true);
  entry(process, u"Smooth / Interpolate", u"Smooth", editable);
  entry(process, u"Cross Fade Loop", u"Cross Fade Loop", editable, true);
  entry(process, u"Set Loop Start", u"Set Loop Start/Range", data);
  entry(process, u"Set Loop End", u"Set Loop End/Range", data);
  // The submenu has its own condition on top of its entries': the two loop entries ask only for
  // data, but for an alias the whole submenu is disabled.
  subMenu(entries, u"Process", process, editable);

  TMenuEntry::TEntries slices;
  entry(slices, u"Add Marker", u"Add Slice Marker", [](const TSampleEditorView& v) {
    return v.HasData() && v.mWaveView->HasCursorOnly() && !v.IsAlias();
  });
  // The marker list appends its own entries after Add Marker, so this has to come before the
  // submenu is made from the list.
  mWaveView->SliceMarkerViews().AddMenuEntries(slices);
  subMenu(entries, u"Slices", slices, data);

  TMenuEntry::TEntries zoom;
  entry(zoom, u"Show All", u"Zoom Out Full", zoomed);
  entry(zoom, u"Zoom to Selection", u"Zoom Selection", proper);
  entry(zoom, u"Zoom In", u"Zoom In", data);
  entry(zoom, u"Zoom Out", u"Zoom Out", zoomed);
  entry(zoom, u"Zoom In Vertical", u"Zoom In Vertical", data);
  // A factor of 1.0 is the full height and smaller values are zoomed in: at 0.5 the entry is
  // enabled, at 1.0 there is nothing left to zoom out.
  entry(zoom, u"Zoom Out Vertical", u"Zoom Out Vertical", [](const TSampleEditorView& v) {
    return v.HasData() && v.SelectedSample()->mVZoomFactor.Value() < 1.0f;
  });
  subMenu(entries, u"Zoom", zoom, data);
  return entries;
}
