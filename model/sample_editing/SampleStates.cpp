/*
 * Captures a sample's values and view settings while a state is being constructed, and puts them
 * back when Restore is called with the document root. Both directions look the sample up through
 * LocateSample, so the stored indices must name the same sample at both moments. For data kept in
 * a file, the restores check the path, load the frames, correct the depth and then set the view,
 * in that order. A TReadableException raised on the way ends in a status message; a failed capture
 * also marks its state, which the caller has to ask for through Succeeded().
 */
#include "model/sample_editing/SampleStates.h"

#include "base/desktop/StatusMessages.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/ClassNames.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentRoot.h"
#include "document/DocumentTypeRegistry.h"
#include "document/FileBasedChain.h"
#include "document/UndoChain.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {

const char16_t kRestoreError[] = u"There was a file I/O error while trying to restore a sample action!";

void ShowError(const TString& text) { ShowStatusMessage(text, 2); }

// Runs in the constructors' initialiser lists, before LocateSample can turn down a null song, so
// it has to accept null itself.
TUndoChain* ChainOf(TKorvaneSong* song) { return song ? &song->UndoChain() : nullptr; }

// FLAC holds rates of 1 … 655350 Hz and these depths; everything else goes to WAV.
// Deeper samples are written to FLAC at 24 bits, which would lose their lowest bits: they are
// kept in float WAVs, which hold every value of the buffer.
bool CanStoreAsFlac(const TSample& sample) {
  const int rate = sample.SampleRate();
  const int bits = sample.BitsPerSample();
  return rate >= 1 && rate <= 655350 && (bits == 4 || bits == 8 || bits == 16 || bits == 24);
}

// The depth writes every value of the frames exactly: whole steps of its grid within its range
// (a negative zero would come back positive).
bool DepthHoldsFrames(const TSample& sample, int64_t start, int64_t end) {
  const int bits = sample.BitsPerSample();
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return false;
  }
  // One step of the depth's grid on the 16-bit value scale: 256 at 8 bits, 1 at 16 bits, 1/256 at
  // 24 bits. Being a power of two, it lets the division and multiplication below test the grid
  // without adding rounding of their own.
  const float step = std::ldexp(1.0f, 16 - bits);
  const float lowest = -32768.0f;
  // The readers give back at most 32767.
  const float highest = std::min(32767.0f, 32768.0f - step);
  // All channels are tested, also those a range state will not write, so a value off the grid in
  // an unselected channel is enough to choose the float file.
  for (int channel = 0; channel < sample.ChannelCount(); ++channel) {
    const float* data = sample.ChannelData(channel);
    for (int64_t frame = start; frame < end; ++frame) {
      const float value = data[frame];
      // The range test is negated so that a NaN, for which both comparisons are false, is rejected
      // too. At 8 bits the value 512 passes (2 steps), 300 fails (1.17 steps, rounded back to
      // 256), and 32600 is above the highest value of 32512.
      if (!(value >= lowest && value <= highest) || std::nearbyint(value / step) * step != value ||
          (std::signbit(value) && value == 0.0f)) {
        return false;
      }
    }
  }
  return true;
}

// What the stored channel selects: 0 left, 1 right, anything else (undo files included) both.
int ChannelSelection(int channel) {
  return channel == TAudioTypes::kChannelMixLeft || channel == TAudioTypes::kChannelMixRight
             ? channel
             : int(TAudioTypes::kChannelMixLeftAndRight);
}

// The creator uses the default constructor, which leaves a null chain and indices of -1; such a
// state locates no sample until its registered members have been filled in.
template <class TState>
void RegisterKind(const char16_t* className) {
  DeclareClassName(typeid(TState), TString(className));
  RegisterRestorableStateClass(TString(className),
                               []() -> TPtr<TRestorableState> { return TPtr<TRestorableState>(new TState()); });
}

}  // namespace

void RegisterSampleEditorRestorableStates() {
  RegisterKind<TVoidRestoreableSampleState>(u"TVoidRestoreableSampleState");
  RegisterKind<TRestoreableSampleState>(u"TRestoreableSampleState");
  RegisterKind<TRestoreableSampleRangeState>(u"TRestoreableSampleRangeState");
}

// --- void ---------------------------------------------------------------------------------------

TVoidRestoreableSampleState::TVoidRestoreableSampleState() { InitTypeName(); }

void TVoidRestoreableSampleState::Restore(TDocumentNode*) { LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui); }

// --- base ---------------------------------------------------------------------------------------

TRestoreableSampleStateBase::TRestoreableSampleStateBase(TUndoChain* chain, int instrumentIndex, int sampleIndex)
    : TRestorableState(chain), mpSampleDataBags(new TDocumentList<TDocumentByteBag>()) {
  mInstrumentIndex = instrumentIndex;
  mSampleIndex = sampleIndex;
  RegisterMembers();
}

// Defined here because the header only forward-declares TDocumentByteBag, while this file has the
// complete type that the bag list may need.
TRestoreableSampleStateBase::~TRestoreableSampleStateBase() = default;

// mFailed is not registered, so a state that is read back reports Succeeded() as true whatever
// happened at its capture.
void TRestoreableSampleStateBase::RegisterMembers() {
  // Written and read, never undoable: a state belongs to no document root.
  AddObservableMember(mInstrumentIndex, LUMBO_MEMBER_ELEMENT_NAME(mInstrumentIndex), kXmlReadWrite);
  AddObservableMember(mSampleIndex, LUMBO_MEMBER_ELEMENT_NAME(mSampleIndex), kXmlReadWrite);
  AddObservableMember(mSampleDataFileRef, LUMBO_MEMBER_ELEMENT_NAME(mSampleDataFileRef), kXmlReadWrite);
  AddNodeMember(mpSampleDataBags.Get(), LUMBO_MEMBER_ELEMENT_NAME(mpSampleDataBags), kXmlReadWrite);
  AddObservableMember(mProcessingRange, LUMBO_MEMBER_ELEMENT_NAME(mProcessingRange), kXmlReadWrite);
  AddObservableMember(mSelectionRange, LUMBO_MEMBER_ELEMENT_NAME(mSelectionRange), kXmlReadWrite);
  AddObservableMember(mDisplayRange, LUMBO_MEMBER_ELEMENT_NAME(mDisplayRange), kXmlReadWrite);
  AddObservableMember(mSelectedChannel, LUMBO_MEMBER_ELEMENT_NAME(mSelectedChannel), kXmlReadWrite);
  AddObservableMember(mBitsPerSample, LUMBO_MEMBER_ELEMENT_NAME(mBitsPerSample), kXmlReadWrite);
}

// Serves capture and restore alike. A null root fails the cast, and the -1 of a
// default-constructed state fails the range checks, so callers only have to test the result for
// null.
TSample* TRestoreableSampleStateBase::LocateSample(TDocumentNode* root) const {
  auto* song = dynamic_cast<TKorvaneSong*>(root);
  if (!song) {
    return nullptr;
  }
  const int instrumentIndex = mInstrumentIndex.Value();
  if (instrumentIndex < 0 || instrumentIndex >= song->Instruments().Count()) {
    return nullptr;
  }
  TInstrumentSampleGenerator& generator = song->Instruments().At(instrumentIndex)->SampleGenerator();
  const int sampleIndex = mSampleIndex.Value();
  if (sampleIndex < 0 || sampleIndex >= generator.GetSampleCount()) {
    return nullptr;
  }
  return generator.GetSample(sampleIndex);
}

TString TRestoreableSampleStateBase::NewDataFilePath(const TSample& sample, bool& asFlac) {
  asFlac = CanStoreAsFlac(sample);
  return NewTemporaryFilePath(asFlac ? TString(u".flac") : TString(u".wav"));
}

TString TRestoreableSampleStateBase::CheckedDataFilePath(TDocumentNode* root) const {
  auto* documentRoot = dynamic_cast<TDocumentRoot*>(root);
  const TString& path = mSampleDataFileRef.Value();
  if (!documentRoot || path.IsEmpty()) {
    return TString();
  }
  // Only a file right inside the chain's own folder: a path read back from an undo file must
  // not name anything else on the disk.
  const TString& folder = documentRoot->UndoChain().FileChain().Folder().Path();
  if (folder.IsEmpty() || !path.StartsWith(folder)) {
    return TString();
  }
  // The folder's path has to end in a slash. With "/t/undo/", the path "/t/undo/a.flac" leaves
  // "a.flac" and is accepted, while "/t/undo/../b.wav" leaves "../b.wav" and is refused for its
  // slash. Without the closing slash the rest would be "/a.flac", and every file of the folder
  // would be refused.
  const TString name = path.SubString(folder.Length());
  if (name.IsEmpty() || name.FindChar(u'/') >= 0 || name == u"." || name == u"..") {
    return TString();
  }
  return path;
}

void TRestoreableSampleStateBase::WriteDataFile(TSample& sample, int64_t start, int64_t end, int channelSelection) {
  const bool exact = DepthHoldsFrames(sample, start, end);
  bool asFlac = false;
  const TString path = exact ? NewDataFilePath(sample, asFlac) : NewTemporaryFilePath(TString(u".wav"));
  if (path.IsEmpty()) {
    throw TReadableException(TString(u"No temporary folder"));
  }
  if (exact) {
    // The save calls take a frame count and not an end: the range [100, 350) is passed as 100 and
    // 250.
    sample.SaveRangeToFile(start, end - start, channelSelection, path, asFlac, false);
  } else {
    sample.SaveRangeAsFloatWave(start, end - start, channelSelection, path);
    // Set only for a float file. Otherwise it stays 0, which RestoreDepth takes as nothing to
    // correct.
    mBitsPerSample = sample.BitsPerSample();
  }
  // Assigned last, so that a save that throws leaves no reference to a missing or partial file.
  mSampleDataFileRef = path;
}

void TRestoreableSampleStateBase::RestoreDepth(TSample& sample) const {
  const int bits = mBitsPerSample.Value();
  // The list of depths also filters out the 0 of an exact file and any odd number read back from
  // an undo file. The rate passed on is the sample's current one, so only the depth changes.
  if ((bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) && sample.BitsPerSample() != bits) {
    sample.Buffer().SetFormat(bits, sample.SampleRate());
  }
}

// Call this after the data is back: the sample clamps the ranges, and against a shorter length
// they would be cut.
void TRestoreableSampleStateBase::RestoreViewState(TSample& sample) const {
  sample.SetDisplayRange(mDisplayRange.Value().Min(), mDisplayRange.Value().Max());
  sample.SetSelectionRange(mSelectionRange.Value().Min(), mSelectionRange.Value().Max());
  sample.SetSelectedChannel(ChannelSelection(mSelectedChannel.Value()));
}

// --- whole sample -------------------------------------------------------------------------------

TRestoreableSampleState::TRestoreableSampleState() : TRestoreableSampleStateBase(nullptr, -1, -1) { InitTypeName(); }

TRestoreableSampleState::TRestoreableSampleState(TKorvaneSong* song, int instrumentIndex, int sampleIndex)
    : TRestoreableSampleStateBase(ChainOf(song), instrumentIndex, sampleIndex) {
  InitTypeName();
  TSample* sample = LocateSample(song);
  if (!sample || sample->FrameCount() == 0) {
    mSampleDataFileRef = TString();
    return;
  }
  try {
    // -1 is neither left nor right, so both channels are written even when only one is selected.
    WriteDataFile(*sample, 0, sample->FrameCount(), -1);
    mSelectionRange = TIntRange(sample->mSelectionRangeStart.Value(), sample->mSelectionRangeEnd.Value());
    // Stored as start and end, though the sample keeps start and length: a display start of 1000
    // with a length of 500 becomes 1000 to 1500.
    mDisplayRange =
        TIntRange(sample->mDisplayStart.Value(), sample->mDisplayStart.Value() + sample->mDisplayLength.Value());
    mSelectedChannel.SetValue(sample->mSelectedChannel.Value());
    mProcessingRange = TIntRange(0, static_cast<int>(sample->FrameCount()));
  } catch (const TReadableException& exception) {
    // The file reference is still empty here, and Restore would read that as a sample without data
    // and clear it. The mark is what tells the caller to drop this state.
    MarkFailed();
    ShowError(TString(u"There was a file I/O error while trying to generate a sample action (") +
              exception.Message() + u")!");
  }
}

void TRestoreableSampleState::Restore(TDocumentNode* root) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = LocateSample(root);
  if (!sample) {
    ShowError(TString(kRestoreError));
    return;
  }
  if (mSampleDataFileRef.Value().IsEmpty()) {
    sample->ClearSampleData();
    return;
  }
  try {
    // Checked inside the try so that a refused path and a failed load end in the same message.
    const TString path = CheckedDataFilePath(root);
    if (path.IsEmpty()) {
      throw TReadableException(TString(kRestoreError));
    }
    sample->LoadFromFile(path, false);
    RestoreDepth(*sample);
    RestoreViewState(*sample);
  } catch (const TReadableException&) {
    ShowError(TString(kRestoreError));
  }
}

// --- range --------------------------------------------------------------------------------------

TRestoreableSampleRangeState::TRestoreableSampleRangeState() : TRestoreableSampleStateBase(nullptr, -1, -1) {
  InitTypeName();
}

TRestoreableSampleRangeState::TRestoreableSampleRangeState(TKorvaneSong* song, int instrumentIndex, int sampleIndex,
                                                           TIntRange processingRange, TIntRange selectionRange,
                                                           TIntRange displayRange, int selectedChannel)
    : TRestoreableSampleStateBase(ChainOf(song), instrumentIndex, sampleIndex) {
  InitTypeName();
  TSample* sample = LocateSample(song);
  const int64_t frames = sample ? sample->FrameCount() : 0;
  // Without a sample, frames is 0 and both ends become 0. The end is clamped from the start
  // upwards, so the range cannot be reversed: on 120 frames, 90 to 150 becomes 90 to 120, and 200
  // to 300 becomes the empty 120 to 120.
  const int start = static_cast<int>(std::clamp<int64_t>(processingRange.Min(), 0, frames));
  const int end = static_cast<int>(std::clamp<int64_t>(processingRange.Max(), start, frames));
  if (!sample || start == end) {
    return;
  }
  const TIntRange range(start, end);
  const int channels = sample->ChannelCount();
  // Widened before multiplying, so a long sample cannot overflow int. In stereo, 131071 frames
  // give 262142 values and go to the bags; 131072 frames give 262144 and go to a file.
  const int64_t values = int64_t(channels) * (end - start);
  if (values > kMaximumByteBagValues) {
    try {
      WriteDataFile(*sample, start, end, ChannelSelection(selectedChannel));
    } catch (const TReadableException&) {
      MarkFailed();
      ShowError(TString(u"There was a file I/O error while trying to generate a sample action!"));
      return;
    }
  } else {
    mpSampleDataBags->Clear();
    for (int channel = 0; channel < channels; ++channel) {
      auto* bag = new TDocumentByteBag();
      mpSampleDataBags->AppendNode(bag);
      bag->SetData(sample->ChannelData(channel) + start, std::size_t(end - start) * sizeof(float));
    }
  }
  // The clamped range is stored, not the requested one, because its start is where Restore writes
  // the frames back.
  mProcessingRange = range;
  mSelectionRange = selectionRange;
  mSelectedChannel.SetValue(ChannelSelection(selectedChannel));
  mDisplayRange = displayRange;
}

void TRestoreableSampleRangeState::Restore(TDocumentNode* root) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  TSample* sample = LocateSample(root);
  if (!sample) {
    ShowError(TString(kRestoreError));
    return;
  }
  const int64_t frames = sample->FrameCount();
  if (frames == 0) {
    return;
  }
  const int64_t start = mProcessingRange.Value().Min();
  // The presence of bags tells which storage the capture chose.
  if (mpSampleDataBags->Count() > 0) {
    // Keeps frames - start positive below, so the copy can neither get a negative count nor begin
    // outside the channel.
    if (start < 0 || start >= frames) {
      ShowError(TString(kRestoreError));
      return;
    }
    const int channels = std::min(sample->ChannelCount(), mpSampleDataBags->Count());
    int64_t written = 0;
    for (int channel = 0; channel < channels; ++channel) {
      const TDocumentByteBag& bag = *mpSampleDataBags->At(channel);
      // A bag read back from a file may be longer than the sample is now.
      const int64_t count = std::min<int64_t>(int64_t(bag.Size() / sizeof(float)), frames - start);
      std::memcpy(sample->ChannelData(channel) + start, bag.Data(), std::size_t(count) * sizeof(float));
      // The longest copy over the channels, so the overview update covers every frame that
      // changed.
      written = std::max(written, count);
    }
    TSample::TBuffer& buffer = sample->Buffer();
    // The depth and rate are the sample's own: bags hold the floats themselves, and their capture
    // records no depth to give back.
    buffer.SetFormat(sample->BitsPerSample(), sample->SampleRate());
    sample->UpdateOverview(start, written);
    RestoreViewState(*sample);
    return;
  }
  try {
    const TString path = CheckedDataFilePath(root);
    if (path.IsEmpty() || start < 0 || start >= frames) {
      throw TReadableException(TString(kRestoreError));
    }
    // The file may hold a single channel, so the stored selection decides where its frames go. It
    // is mapped again because it may have been read back from an undo file.
    sample->LoadFileIntoRange(start, ChannelSelection(mSelectedChannel.Value()), path);
    RestoreDepth(*sample);
    RestoreViewState(*sample);
  } catch (const TReadableException&) {
    ShowError(TString(kRestoreError));
  }
}
