/*
 * Carries out the sample editor's commands on the song's selected sample. ProcessSample looks the
 * kind up in a table, opens a maneuver, makes sure there is something selected and hands over to
 * one of two runners, one for edits inside the selection and one for edits of the whole sample;
 * the copying kinds are called directly. Both runners keep the same order: snapshot, guarded run,
 * format and overview update, second snapshot, action record. The order matters because a failed
 * run is put back from the first snapshot. CreateNewSample follows a similar path of its own and
 * takes its snapshots whatever the undo preference says.
 */
#include "model/sample_editing/SampleProcessor.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "model/hooks/AudioClipboardHook.h"
#include "model/hooks/FileHandlerHook.h"
#include "model/hooks/SampleChainRenderHook.h"
#include "model/instrument/InstrumentPluginGenerator.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleDisplay.h"
#include "model/sample_editing/SampleEditingPrefs.h"
#include "model/sample_editing/SampleStates.h"
#include "model/GlobalSongData.h"
#include "model/song/KorvaneSong.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

using TProcessor = TSampleProcessor;

// Two seconds, handed to SetManeuverName beside the false that marks a name as not mergeable.
constexpr float kManeuverMergeMilliseconds = 2000.0f;

// Indexed directly by the TOperation number, so the rows must stay in enum order: row 7 has to be
// Reverse because kReverse is 7. Row 12 is the kUnassigned entry that Operation also returns for
// numbers out of range, so its null function must stay null. The runners pass the undo name on
// without a null check, so a range or whole-sample kind needs one.
const TProcessor::TOperationInfo kOperations[TProcessor::kOperationCount] = {
    {u"Delete Selection", TProcessor::kWholeSampleSnapshot, false, false, &TProcessor::DeleteSelection},
    {u"Cut Sample", TProcessor::kWholeSampleSnapshot, false, false, &TProcessor::Cut},
    {nullptr, TProcessor::kNoSnapshot, false, false, &TProcessor::Copy},
    {u"Copy into New Sample", TProcessor::kNoSnapshot, false, false, &TProcessor::CopyIntoNewSample},
    {u"Copy into New Instrument", TProcessor::kNoSnapshot, false, false, &TProcessor::CopyIntoNewInstrument},
    {u"Paste in Sample", TProcessor::kWholeSampleSnapshot, false, false, &TProcessor::Paste},
    {u"Trim Sample", TProcessor::kWholeSampleSnapshot, false, false, &TProcessor::Trim},
    {u"Reverse Sample", TProcessor::kRangeSnapshot, false, false, &TProcessor::Reverse},
    {u"Cross Reverse Sample", TProcessor::kRangeSnapshot, false, false, &TProcessor::CrossReverse},
    {u"Cross Fade Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::CrossFade},
    {u"Normalize Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::Normalize},
    {u"DC Adjust Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::DcAdjust},
    {nullptr, TProcessor::kNoSnapshot, false, false, nullptr},
    {u"Fade Out Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::FadeOut},
    {u"Fade Out Sample Logarithmic", TProcessor::kRangeSnapshot, true, false, &TProcessor::FadeOutLogarithmic},
    {u"Fade In Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::FadeIn},
    {u"Fade In Sample Logarithmic", TProcessor::kRangeSnapshot, true, false, &TProcessor::FadeInLogarithmic},
    {u"Smooth Sample", TProcessor::kRangeSnapshot, false, true, &TProcessor::Smooth},
    {u"Process DSP chain on Sample", TProcessor::kRangeSnapshot, false, true, &TProcessor::ProcessDeviceChain},
    {u"Mute Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::Mute},
    {u"Invert Sample", TProcessor::kRangeSnapshot, true, false, &TProcessor::Invert},
    {u"Swap Stereo Channels", TProcessor::kRangeSnapshot, true, false, &TProcessor::SwapStereoChannels},
    {u"Cross Fade Loop", TProcessor::kRangeSnapshot, true, false, &TProcessor::CrossFadeLoop},
    {u"Insert Silence in Sample", TProcessor::kWholeSampleSnapshot, false, false,
     &TProcessor::InsertSilenceOfSelection},
};

// The display's busy cursor for a scope; ended only on a display that still lives.
class TBusyDisplay {
public:
  // Takes a weak reference next to the raw pointer, because an operation may run long enough for
  // the display to go away before the scope ends. A null display makes the whole scope do nothing.
  explicit TBusyDisplay(TSampleDisplay* display)
      : mDisplay(display), mObject(display ? display->DisplayObject() : nullptr) {
    if (mDisplay) {
      mDisplay->BeginBusyDisplay();
    }
  }
  // The weak reference turns null once the display's object is gone, so the raw pointer is not
  // touched after that.
  ~TBusyDisplay() {
    if (mDisplay && mObject) {
      mDisplay->EndBusyDisplay();
    }
  }
  // A copy would end the busy state a second time for a single begin.
  TBusyDisplay(const TBusyDisplay&) = delete;
  TBusyDisplay& operator=(const TBusyDisplay&) = delete;

private:
  TSampleDisplay* mDisplay;
  TWeakPtr<TWeakReferenceable> mObject;
};

}  // namespace

void TSampleProcessor::ShowStatus(const char16_t* text, int severity) {
  ShowStatusMessage(ExpandProductPlaceholders(TString(text)), severity);
}

// Without a preferences instance undo counts as on, so edits stay undoable by default.
bool TSampleProcessor::UndoInSampleEditor() {
  const TSampleEditingPrefs* prefs = TSampleEditingPrefs::Instance();
  return !prefs || prefs->UndoInSampleEditor();
}

// The scope is built in place inside the optional and lasts as long as the caller keeps the
// result, so the caller must store it in a local for the length of its changes.
std::optional<TInternalChangeScope> TSampleProcessor::UnrecordedWithoutUndo() const {
  if (UndoInSampleEditor()) {
    return std::nullopt;
  }
  return std::optional<TInternalChangeScope>(std::in_place, mSong.Get());
}

TAudioClipboardHook* TSampleProcessor::SampleClipboard() { return TAudioClipboardHook::Instance(); }

// A number out of range resolves to the kUnassigned entry and so gives false. Device chain
// processing has a function in the table but also needs a registered render hook that can render
// at the moment, so its answer can change between calls.
bool TSampleProcessor::IsOperationAvailable(int kind) {
  if (!Operation(kind).mRun) {
    return false;
  }
  if (kind != kProcessDeviceChain) {
    return true;
  }
  const TSampleChainRenderHook* render = TSampleChainRenderHook::Instance();
  return render && render->CanRender();
}

// Does nothing when no sample is selected or the hook cannot render; IsOperationAvailable makes
// the same hook test, so callers can ask beforehand.
void TSampleProcessor::ProcessDeviceChain() {
  TSample* sample = mSong->GetSelectedSample();
  TSampleChainRenderHook* render = TSampleChainRenderHook::Instance();
  if (sample && render && render->CanRender()) {
    render->RenderDeviceChain(*mSong, *sample, mSong->mSelectedInstrumentIndex.Value());
  }
}

bool TSampleProcessor::SampleClipboardHasContent() {
  const TAudioClipboardHook* clipboard = SampleClipboard();
  return clipboard && clipboard->HasContent();
}

// -1 in either bound means that nothing is selected. Equal bounds are a cursor: 500 to 500 passes
// here but fails HasProperSelection.
bool TSampleProcessor::HasSelectionOrCursor(const TSample& sample) {
  return sample.mSelectionRangeStart.Value() != -1 && sample.mSelectionRangeEnd.Value() != -1;
}

// The end is exclusive, so 500 to 501 is the smallest proper selection and holds one frame.
bool TSampleProcessor::HasProperSelection(const TSample& sample) {
  return HasSelectionOrCursor(sample) && sample.mSelectionRangeEnd.Value() > sample.mSelectionRangeStart.Value();
}

// Bounds that are only half set are passed on as -1 to -1, the form for no selection. The display
// range is turned from start and length into start and end: start 1000 with length 500 becomes
// 1000 to 1500.
TPtr<TRestoreableSampleStateBase> TSampleProcessor::TakeRangeSnapshot(TKorvaneSong& song, const TSample& sample,
                                                                      int instrument, int sampleIndex) {
  const TIntRange selection = HasSelectionOrCursor(sample)
                                  ? TIntRange(sample.mSelectionRangeStart.Value(), sample.mSelectionRangeEnd.Value())
                                  : TIntRange(-1, -1);
  const int displayStart = sample.mDisplayStart.Value();
  const TIntRange display(displayStart, displayStart + sample.mDisplayLength.Value());
  return TPtr<TRestoreableSampleStateBase>(new TRestoreableSampleRangeState(
      &song, instrument, sampleIndex, selection, selection, display, int(sample.mSelectedChannel.Value())));
}

TPtr<TRestoreableSampleStateBase> TSampleProcessor::TakeWholeSnapshot(TKorvaneSong& song, int instrument,
                                                                      int sampleIndex) {
  return TPtr<TRestoreableSampleStateBase>(new TRestoreableSampleState(&song, instrument, sampleIndex));
}

// The snapshot must not be null, since it is asked for its success at once. A failed one is never
// attached, so a record with an undo state always has usable data, which the runners rely on when
// they test UndoState().
bool TSampleProcessor::SetUndoSnapshot(TActionRecord& record, const TPtr<TRestoreableSampleStateBase>& before) {
  if (!before->Succeeded()) {
    return false;
  }
  record.SetUndoState(before);
  return true;
}

TPtr<TRestoreableSampleStateBase> TSampleProcessor::RecordWholeUndoState(TActionRecord& record, int instrument,
                                                                         int sampleIndex) const {
  ShowStatus(u"Generating undo data...");
  TPtr<TRestoreableSampleStateBase> before = TakeWholeSnapshot(*mSong, instrument, sampleIndex);
  return SetUndoSnapshot(record, before) ? before : TPtr<TRestoreableSampleStateBase>();
}

// Expects the undo state to be in the record already. The redo state is attached before the song
// receives the record, so the song gets a complete step.
void TSampleProcessor::AddEditRecord(const TPtr<TActionRecord>& record,
                                     const TPtr<TRestoreableSampleStateBase>& after) const {
  record->SetRedoState(after->Succeeded() ? TPtr<TRestorableState>(after)
                                          : TPtr<TRestorableState>(new TVoidRestoreableSampleState()));
  mSong->AddActionRecord(record);
}

// Keeps the sample rate and changes only the bit depth; callers pass 32 where the operation leaves
// unquantised data. The overview is rebuilt here because it is derived from the data that just
// changed.
void TSampleProcessor::FinishEdit(TSample& sample, int bits) {
  TSample::TBuffer& buffer = sample.Buffer();
  buffer.SetFormat(bits, buffer.SampleRate());
  sample.MarkFileReferenceModified();
  sample.SetModified();
  sample.RebuildOverview();
}

void TSampleProcessor::AbortSampleLoading() {
  if (TFileHandlerHook* files = TFileHandlerHook::Instance()) {
    files->AbortSampleLoading();
  }
}

void TSampleProcessor::NameManeuver(const char16_t* name) const {
  mSong->SetManeuverName(ExpandProductPlaceholders(TString(name)), false, kManeuverMergeMilliseconds);
}

// Never fails, so callers may read the entry without checking the kind first. ProcessSample still
// tests the range itself, because otherwise 99 would look like kUnassigned.
const TSampleProcessor::TOperationInfo& TSampleProcessor::Operation(int kind) {
  return kind >= 0 && kind < kOperationCount ? kOperations[kind] : kOperations[kUnassigned];
}

// Covers 7 to 22 without 12. A new in-place operation numbered outside that span would not reach
// RunRangeKind.
bool TSampleProcessor::IsRangeKind(int kind) { return kind >= kReverse && kind <= kCrossFadeLoop && kind != kUnassigned; }

// Together with IsRangeKind this leaves only the three copying kinds and kUnassigned, which belong
// to neither group.
bool TSampleProcessor::IsWholeSampleKind(int kind) {
  return kind == kDeleteSelection || kind == kCut || kind == kPaste || kind == kTrim || kind == kInsertSilence;
}

// The song is held by a counted pointer, the display only weakly, so the processor does not keep
// the display alive.
TSampleProcessor::TSampleProcessor(TSampleDisplay* display, TKorvaneSong* song)
    : mDisplay(display), mDisplayObject(display ? display->DisplayObject() : nullptr), mSong(song) {}

TSampleProcessor::~TSampleProcessor() = default;

// Use this instead of mDisplay, which still holds its old address after the display is gone.
TSampleDisplay* TSampleProcessor::Display() const { return mDisplayObject ? mDisplay : nullptr; }

void TSampleProcessor::InvalidateWaveView() const {
  if (TSampleDisplay* display = Display()) {
    display->RedrawDisplay();
  }
}

void TSampleProcessor::ProcessSample(int kind) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (kind < 0 || kind >= kOperationCount) {
    return;
  }
  const TOperationInfo& info = Operation(kind);
  // kUnassigned passes this test in spite of its null function: it goes on to the selection step
  // and then matches none of the branches at the end, so the null is not called.
  if (!info.mRun && kind != kUnassigned) {
    assert(false && "the sample operation of this kind is not available");
    return;
  }
  // Opened before anything changes, so that a sample inserted for a paste and the edit itself
  // belong to one maneuver. Locals end in reverse order, so the busy display ends before the
  // maneuver closes.
  const TManeuverScope maneuver(mSong.Get());
  const TBusyDisplay busy(Display());
  TSample* sample = mSong->GetSelectedSample();
  if (kind == kPaste) {
    if (!SampleClipboardHasContent()) {
      return;
    }
    // A paste with no sample selected appends one to the instrument and selects it: with three
    // samples the new one gets index 3. The sample is then fetched again, as the rest of the flow
    // works on that pointer.
    if (!sample) {
      TKorvaneInstrument* instrument = mSong->SelectedInstrument();
      if (!instrument) {
        return;
      }
      TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
      generator.InsertSample(generator.GetSampleCount());
      generator.SelectSample(generator.GetSampleCount() - 1);
      sample = mSong->GetSelectedSample();
    } else if (sample->IsAlias()) {
      return;
    }
  } else if (kind != kCopy && kind != kCopyIntoNewInstrument && sample) {
    // An alias is refused for each kind that reaches this branch. kCopy and kCopyIntoNewInstrument
    // skip it and so may run on an alias.
    if (sample->IsAlias()) {
      return;
    }
    if (kind == kCopyIntoNewSample && sample->GetSampleGenerator() && sample->GetSampleGenerator()->IsSliced()) {
      return;
    }
  }
  // With undo off the edit leaves no step at all: a step of only the selection, loop or file
  // reference changes it makes would undo them without the data.
  std::optional<TInternalChangeScope> unrecorded;
  // Forced snapshots are left out of the suppression, as their step has to be recorded even while
  // undo is off. The optional lives to the end of the method and so covers the selection change
  // below as well as the edit.
  if (sample && !UndoInSampleEditor() && !IsUndoDataForced(sample, kind)) {
    unrecorded.emplace(mSong.Get());
  }
  SelectWholeSampleIfNoSelection(kind);
  // Read only after a paste may have appended and selected a sample, so that the snapshots address
  // the sample being edited.
  const int instrument = mSong->mSelectedInstrumentIndex.Value();
  const int sampleIndex = mSong->SelectedSampleIndex();
  if (!sample) {
    return;
  }
  // A range kind on an empty sample falls through all branches and does nothing, whereas a
  // whole-sample kind still runs, since a paste can fill an empty sample.
  if (sample->FrameCount() > 0 && IsRangeKind(kind)) {
    RunRangeKind(*sample, kind, instrument, sampleIndex);
  } else if (IsWholeSampleKind(kind)) {
    RunWholeSampleKind(*sample, kind, instrument, sampleIndex);
  } else if (kind == kCopy || kind == kCopyIntoNewSample || kind == kCopyIntoNewInstrument) {
    if (info.mUndoName) {
      NameManeuver(info.mUndoName);
    }
    (this->*info.mRun)();
  }
}

// Expects a sample with frames and a selection already settled by ProcessSample. The record is
// created in any case but reaches the song only if a snapshot was put into it.
void TSampleProcessor::RunRangeKind(TSample& sample, int kind, int instrument, int sampleIndex) {
  const TOperationInfo& info = Operation(kind);
  // The stereo-only operations only warn on other samples; an undo step would change nothing.
  if ((kind == kCrossReverse || kind == kSwapStereoChannels) && sample.ChannelCount() != 2) {
    (this->*info.mRun)();
    return;
  }
  const TPtr<TActionRecord> record(new TActionRecord());
  TPtr<TRestoreableSampleStateBase> before;
  if (UndoInSampleEditor() || IsUndoDataForced(&sample, kind)) {
    ShowStatus(u"Generating undo data...");
    before = TakeRangeSnapshot(*mSong, sample, instrument, sampleIndex);
    // Ends before the data is touched, since a change without its snapshot could not be taken
    // back.
    if (!SetUndoSnapshot(*record, before)) {
      return;
    }
  }
  ShowStatus(u"Processing sample...");
  NameManeuver(info.mUndoName);
  if (!RunGuarded(sample, kind, before)) {
    return;
  }
  if (info.mQuantize) {
    ShowStatus(u"Quantizing sample data...");
    // The selection's end is exclusive and QuantizeToBitDepth takes an inclusive last frame, hence
    // the minus one: a selection of 100 to 200 covers frames 100 to 199. It runs before the second
    // snapshot, so that redo brings back the quantised values.
    QuantizeToBitDepth(sample, TIntRange(sample.mSelectionRangeStart.Value(), sample.mSelectionRangeEnd.Value() - 1));
  }
  FinishEdit(sample, info.mLeavesFloatData ? 32 : sample.BitsPerSample());
  // An undo state is present only if the first snapshot was taken, so this needs no second look at
  // the preference, which could give another answer by now.
  if (record->UndoState()) {
    AddEditRecord(record, TakeRangeSnapshot(*mSong, sample, instrument, sampleIndex));
  }
  ShowStatus(u"Done.");
}

void TSampleProcessor::RunWholeSampleKind(TSample& sample, int kind, int instrument, int sampleIndex) {
  const TOperationInfo& info = Operation(kind);
  // Held until the method returns, so it spans the replacement of the buffer as well as both
  // snapshots.
  const TQueueFlushHold hold(kThreadRoleGui);
  // Comes before the first snapshot, so that a load still in progress does not go on while the
  // data is captured and replaced.
  AbortSampleLoading();
  const TPtr<TActionRecord> record(new TActionRecord());
  TPtr<TRestoreableSampleStateBase> before;
  if (UndoInSampleEditor() || IsUndoDataForced(&sample, kind)) {
    before = RecordWholeUndoState(*record, instrument, sampleIndex);
    if (!before) {
      return;
    }
  }
  ShowStatus(u"Processing sample...");
  // A paste takes its frames from the clipboard and may start from an empty sample; the other
  // kinds need frames of their own to work on.
  const bool runs = kind == kPaste ? SampleClipboardHasContent() : sample.FrameCount() > 0;
  if (runs) {
    NameManeuver(info.mUndoName);
    if (!RunGuarded(sample, kind, before)) {
      return;
    }
  }
  // Checked again after the run, because the edit may have changed the number of frames, and a
  // sample without frames has no data to format or draw.
  if (sample.FrameCount() > 0) {
    FinishEdit(sample, sample.BitsPerSample());
  }
  if (record->UndoState()) {
    AddEditRecord(record, TakeWholeSnapshot(*mSong, instrument, sampleIndex));
  }
  ShowStatus(u"Done.");
}

// Returns true only if the operation came back without throwing. With undo off and no forced
// snapshot, before is null, so an exception is reported but nothing is put back. An exception of a
// type not caught here passes on to the caller.
bool TSampleProcessor::RunGuarded(TSample& sample, int kind, const TPtr<TRestorableState>& before) {
  TString error;
  try {
    (this->*Operation(kind).mRun)();
    return true;
  } catch (const TReadableException& exception) {
    error = exception.Message();
  } catch (const std::exception& exception) {
    error = TString(exception.what());
  }
  // Whatever the operation changed goes back, so that no change stands without its undo step.
  if (before) {
    // Putting the data back must not become an undo step itself, so it happens in an internal
    // change scope.
    const TInternalChangeScope internal(mSong.Get());
    before->Restore(mSong.Get());
    sample.RebuildOverview();
  }
  // Goes past ShowStatus, so the exception's text is shown as it is, without placeholder
  // expansion.
  ShowStatusMessage(error, 2);
  return false;
}

void TSampleProcessor::SelectWholeSampleIfNoSelection(int kind) {
  TSample* sample = mSong->GetSelectedSample();
  if (!sample || HasProperSelection(*sample)) {
    return;
  }
  const bool cursorOnly =
      HasSelectionOrCursor(*sample) && sample->mSelectionRangeStart.Value() == sample->mSelectionRangeEnd.Value();
  // A cursor marks the place to insert at, so widening it would turn an insertion into a
  // replacement. With 44100 frames and a cursor at 500, a paste keeps 500 while a reverse gets 0
  // to 44100.
  if ((kind == kPaste || kind == kInsertSilence) && cursorOnly) {
    return;
  }
  // Selection bounds are ints but the frame count has 64 bits, so a larger count is capped rather
  // than wrapped to a negative end.
  const int frames = static_cast<int>(std::min<int64_t>(sample->FrameCount(), INT32_MAX));
  sample->SetSelectionRange(0, frames);
  sample->SetSelectedChannel(TAudioTypes::kChannelMixLeftAndRight);
  InvalidateWaveView();
}

// Range kinds are never forced. Slice markers force a snapshot for each whole-sample kind; a paste
// is also forced if the clipboard has content and the target is missing or empty.
bool TSampleProcessor::IsUndoDataForced(const TSample* sample, int kind) {
  if (!IsWholeSampleKind(kind)) {
    return false;
  }
  if (sample && sample->SliceMarkers().Count() > 0) {
    return true;
  }
  if (kind == kPaste) {
    return SampleClipboardHasContent() && (!sample || sample->FrameCount() == 0);
  }
  return false;
}

// Sample values span -32768 to 32767 as floats. Each is scaled by 65536 to fill 32 bits, the bits
// below the sample's depth are cleared, and the result is scaled back. At 16 bits the shift is 16,
// so 100.75 becomes 6602752, then 6553600, then 100.0; at 24 bits the shift is 8 and the grid step
// is 1/256.
void TSampleProcessor::QuantizeToBitDepth(TSample& sample, TIntRange frames) {
  const int bits = sample.BitsPerSample();
  if (bits > 24 || bits <= 0) {
    return;
  }
  // Bounds outside the buffer are cut to it; if the first frame then lies after the last, the loop
  // body does not run.
  const int64_t first = std::max<int64_t>(frames.Min(), 0);
  const int64_t last = std::min<int64_t>(frames.Max(), sample.FrameCount() - 1);
  const int shift = 32 - bits;
  for (int channel = 0; channel < sample.ChannelCount(); ++channel) {
    float* data = sample.ChannelData(channel);
    for (int64_t i = first; i <= last; ++i) {
      const float value = data[i];
      // Computed in double because a float cannot hold 2147483647 exactly, and the limit tests
      // below depend on that value.
      const double scaled = double(value) * 65536.0;
      // Saturating, so that values at or beyond full scale land on the outermost grid values.
      int32_t q = 0;
      if (scaled >= 2147483647.0) {
        q = INT32_MAX;
      } else if (scaled <= -2147483648.0) {
        // A NaN matches none of the branches and leaves q at 0, so it becomes silence; casting it
        // to an integer would be undefined.
        q = INT32_MIN;
      } else if (!std::isnan(scaled)) {
        q = static_cast<int32_t>(scaled);
      }
      // The left shift is done unsigned, as shifting a negative signed value left is undefined
      // before C++20.
      q = static_cast<int32_t>(static_cast<uint32_t>(q >> shift) << shift);
      // The factor is 1/65536. The clamp matters at 24 bits, where a saturated value would come
      // back as about 32767.996 and is held at 32767.
      const float quantized = std::clamp(float(q) * 1.52587890625e-05f, -32768.0f, 32767.0f);
      if (quantized != value) {
        data[i] = quantized;
      }
    }
  }
}

bool TSampleProcessor::CreateNewSample(TSample& sample, unsigned frames, unsigned channels, int bits, int rate) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  ShowStatus(u"Creating a new Sample...");
  // Named once the maneuver is open: a name given with none open would be lost.
  const TManeuverScope maneuver(mSong.Get());
  mSong->SetManeuverName(ExpandProductPlaceholders(TString(u"Create New Sample")), false, kManeuverMergeMilliseconds);
  const TQueueFlushHold hold(kThreadRoleGui);
  TKorvaneInstrument* instrument = sample.GetInstrument();
  // -1 stands for a sample that belongs to no instrument.
  const int instrumentIndex = instrument ? instrument->InstrumentIndex() : -1;
  const TPtr<TActionRecord> record(new TActionRecord());
  // Does not ask the undo preference, so creating a sample is recorded even with undo off in the
  // editor.
  if (!RecordWholeUndoState(*record, instrumentIndex, sample.SampleIndex())) {
    return false;
  }
  AbortSampleLoading();
  const bool created = sample.CreateSampleBuffer(frames, channels, bits, rate);
  if (created) {
    // The loop is set to span the whole new buffer, with the end exclusive as in a selection.
    sample.mLoopStart = 0u;
    sample.mLoopEnd = frames;
    TObservableBaseType<int>& counter = mSong->GlobalSongData().mNewSampleNameCounter;
    // The number has at least two digits: a counter at 4 gives "New Sample 05" and one at 122
    // gives "New Sample 123". The counter goes up only on success, so a failed attempt uses no
    // number.
    const TString name = TString(u"New Sample ") + IntToString(counter.Value() + 1, TString(u"%.2d"));
    counter = counter.Value() + 1;
    sample.mName = name;
    // The instrument takes the sample's name if it has none, or if this is its first sample and no
    // plugin device is in effect; otherwise its own name stays.
    if (instrument && (instrument->mName.Value().IsEmpty() ||
                       (sample.SampleIndex() == 0 && !instrument->PluginGenerator().GetEffectivePluginDevice()))) {
      instrument->mName = name;
    }
  } else {
    // Making the exception writes it to the log.
    const TOutOfMemoryException exception;
    ShowStatusMessage(exception.Message(), 2);
  }
  AddEditRecord(record, TakeWholeSnapshot(*mSong, instrumentIndex, sample.SampleIndex()));
  ShowStatus(u"Done.");
  return created;
}
