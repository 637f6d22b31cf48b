// The sample clipboard of the processor: a copy writes the selection into a temporary WAV file
// and puts its path on the audio clipboard; a paste reads that file back, through a copy of its
// own in the song's temporary files, so that the sample can keep referring to the data after
// the clipboard moved on; a mix paste adds or multiplies the clipboard into the sample.
//
// The clipboard's slot may name a file someone else put there (another instance, the system
// clipboard, the user): the editor deletes only files its own copies wrote.

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"
#include "document/Maneuver.h"
#include "formats/audio/AudioFile.h"
#include "formats/audio/AudioFileReaders.h"
#include "formats/audio/AudioStream.h"
#include "model/GlobalSongData.h"
#include "model/hooks/AudioClipboardHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleBuffers.h"
#include "model/instrument/SampleSliceMarkerList.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/sample_editing/SampleStates.h"
#include "model/song/KorvaneSong.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>

namespace {

// Keys compare the path text exactly; the same file spelled in another way does not count as one
// of our own.
std::u16string ClipboardKey(const TString& path) { return std::u16string(path.Chars(), size_t(path.Length())); }

// Placeholders are expanded before the argument goes in, so text inside a path or an error message
// is not expanded.
TString Formatted(const char16_t* text, const TString& argument) {
  return FormatWithString(ExpandProductPlaceholders(TString(text)), argument);
}

void ShowClipboardError(const TString& text) { ShowStatusMessage(text, 2); }

// Reads the whole stream in its own block size, handing each block to `consume` with the
// block's buffers (one per target channel) and the frames read before it. Any failure of the
// read becomes a TReadableException with the paste's text.
template <class TConsume>
void ReadClipboardBlocks(TAudioFile& file, int channels, TConsume consume) {
  const TPtr<TAudioStream> stream = file.Stream();
  try {
    if (!stream || file.Channels() < 1 || file.Channels() > 2) {
      // This throw is caught by the last handler below, so the user reads it inside the paste's
      // text: "Failed to paste a selection from the clipboard (The clipboard holds no mono or
      // stereo audio.)!".
      throw TReadableException(TString(u"The clipboard holds no mono or stereo audio."));
    }
    // A block size of 0 would make count 0 below, and the loop would never advance.
    const int blockSize = std::max(stream->PreferredBlockSize(), 1);
    std::vector<std::vector<float>> blocks(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockSize)));
    std::vector<float*> pointers;
    for (std::vector<float>& block : blocks) {
      pointers.push_back(block.data());
    }
    const int64_t total = file.FrameCount();
    for (int64_t done = 0; done < total;) {
      // The last block may be shorter: 1000 frames in blocks of 512 arrive as 512 and 488.
      // Consumers must use count, since the buffers' tails still hold the block before.
      const int count = int(std::min<int64_t>(blockSize, total - done));
      stream->ReadFloatFrames(TChannelBufferSet{pointers.data(), channels}, count);
      consume(pointers.data(), done, count);
      done += count;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory keeps an exception type of its own, without the paste's text, so that
    // callers can tell it from an unreadable file.
    throw TOutOfMemoryException();
  } catch (const TOutOfMemoryException&) {
    throw;
  } catch (const TReadableException& exception) {
    throw TReadableException(Formatted(u"Failed to paste a selection from the clipboard (%s)!", exception.Message()));
  }
}

}  // namespace

void TSampleProcessor::Copy() { CopySelection(); }

// Returns true only after the file is written and the clipboard slot names it. Cut relies on this
// before it deletes anything. Failures are shown as a status message and not thrown.
bool TSampleProcessor::CopySelection() {
  ShowStatus(u"Copying...");
  bool copied = false;
  const TTarget target = Target();
  TAudioClipboardHook* clipboard = SampleClipboard();
  if (target.mSample && target.mSample->FrameCount() > 0 && clipboard) {
    TSample& sample = *target.mSample;
    int64_t start = target.mStart;
    int64_t length = target.Length();
    if (length == 0) {
      // A cursor copies nothing useful: the whole sample goes, as without a selection.
      start = 0;
      length = sample.FrameCount();
    }
    const int channelSelection = ChannelSelection(target);
    TString path;
    try {
      // Assigned inside the try block: if no path could be made, path stays empty and the handler
      // has no file to remove.
      path = UniqueTempFilePath(TemporaryDirectory(), TString(u".wav"));
      sample.SaveRangeToFile(start, length, channelSelection, path, false, false);
      const TString previous = clipboard->GetFilePath();
      // mClipboardSamples holds just the path of this processor's last successful copy. A slot
      // that has since been filled by anyone else therefore fails the lookup and takes the branch
      // that spares the old file.
      if (!previous.IsEmpty() && mClipboardSamples.count(ClipboardKey(previous)) > 0) {
        clipboard->SetFilePath(path);
      } else {
        // Not a file of ours: the slot takes the new path and leaves the old file alone.
        const std::vector<uint8_t> bytes = path.ToBytes(TString::kEncodingSystem);
        clipboard->SetContent(bytes);
      }
      mClipboardSamples.clear();
      // Remembers which sample the file came from, so that a later whole-sample paste can take
      // over its properties. The pointer is weak, since the sample may be deleted before that.
      mClipboardSamples[ClipboardKey(path)] = TWeakPtr<TSample>(&sample);
      copied = true;
    } catch (const TReadableException& exception) {
      // A failed write can leave a partial file behind; nobody else knows its name, so it is
      // removed here.
      if (!path.IsEmpty()) {
        TFile file(path);
        if (file.Exists()) {
          file.Delete();
        }
      }
      ShowClipboardError(Formatted(u"Failed to copy the sample selection into the clipboard (%s)!", exception.Message()));
    }
  }
  ShowStatus(u"Done.");
  return copied;
}

void TSampleProcessor::Cut() {
  // Deleting what did not reach the clipboard would lose it.
  if (CopySelection()) {
    DeleteSelection();
  }
}

// Pastes over the whole sample or into the selection. Failures leave as exceptions, unlike in
// CopySelection and MixPaste, which show them.
void TSampleProcessor::Paste() {
  ShowStatus(u"Pasting Sample...");
  TSample* sample = mSong->GetSelectedSample();
  const TAudioClipboardHook* clipboard = SampleClipboard();
  if (!sample || !clipboard || !clipboard->HasContent()) {
    return;
  }
  const TString clipboardPath = clipboard->GetFilePath();
  const TString extension = ExtractFileExtension(clipboardPath);
  // The extension comes without its dot, so the dot is added back; a clipboard file without an
  // extension gets a copy without one.
  const TString copyPath = mSong->NewTempSampleRefPath(extension.IsEmpty() ? TString() : TString(u".") + extension);
  if (!CopyFileOrFolder(clipboardPath, copyPath)) {
    // Nothing could read the paste's data later: the paste ends before anything changed.
    mSong->ReleaseTempSampleRef(copyPath);
    throw TReadableException(
        ExpandProductPlaceholders(TString(u"Failed to create a temporary file. Undoing this paste action will not work.")));
  }
  const int64_t frames = sample->FrameCount();
  const TTarget target = Target();
  const bool allChannels = target.mFirstChannel == 0 && target.mLastChannel == sample->ChannelCount() - 1;
  // Replacing everything needs all frames and all channels to be selected. In a stereo sample with
  // only the left channel selected over its full length, the paste goes into the selection, so the
  // right channel survives.
  if (frames == 0 || !HasSelectionOrCursor(*sample) || (target.Length() == frames && allChannels)) {
    PasteWholeSample(*sample, clipboardPath, copyPath);
  } else {
    PasteIntoSelection(*sample, copyPath);
  }
  ShowStatus(u"Done.");
}

// Replaces data, name, markers, loop and selection of the sample. The audio is loaded from the
// clipboard's file itself; the temporary copy only serves as a file reference. Each way out must
// either hand copyPath to the sample or release it.
void TSampleProcessor::PasteWholeSample(TSample& sample, const TString& clipboardPath, const TString& copyPath) {
  // Read before loading, because afterwards the frame count is that of the pasted audio.
  const bool wasEmpty = sample.FrameCount() == 0;
  try {
    sample.LoadFromFile(clipboardPath, false);
  } catch (const TOutOfMemoryException&) {
    mSong->ReleaseTempSampleRef(copyPath);
    throw;
  } catch (const TReadableException& exception) {
    mSong->ReleaseTempSampleRef(copyPath);
    throw TReadableException(
        Formatted(u"Failed to paste a sample selection from the clipboard (%s)!", exception.Message()));
  }
  if (wasEmpty) {
    sample.SetFileReference(copyPath, true);
  } else {
    // Only a sample that refers to the copy needs it.
    mSong->ReleaseTempSampleRef(copyPath);
  }
  TObservableBaseType<int>& counter = mSong->GlobalSongData().mNewSampleNameCounter;
  // The number is the counter plus one, with at least two digits: a counter of 4 names the sample
  // "New Sample 05", and the counter then moves to 5.
  const TString name = TString(u"New Sample ") + IntToString(counter.Value() + 1, TString(u"%.2d"));
  counter = counter.Value() + 1;
  sample.mName = name;
  TKorvaneInstrument* instrument = sample.GetInstrument();
  // An instrument with a name keeps it unless the paste went to its first sample.
  if (instrument && (instrument->mName.Value().IsEmpty() || sample.SampleIndex() == 0)) {
    instrument->mName = name;
  }
  // The old markers point into audio that has just been replaced.
  sample.SliceMarkers().DeleteAllMarkers(true);
  const auto source = mClipboardSamples.find(ClipboardKey(clipboardPath));
  if (source != mClipboardSamples.end()) {
    // Null when the copied sample has been deleted since; the paste then goes on without its
    // properties.
    if (TSample* copied = source->second.Get()) {
      if (copied != &sample) {
        sample.CopyPropertiesFrom(*copied);
      }
      // Copying the properties names a step of its own; this one stays the paste.
      NameManeuver(Operation(kPaste).mUndoName);
    }
  }
  // Set after the properties were copied, so that the loop fits this audio and not the source: if
  // 1000 frames were copied out of a longer sample, the loop runs from 0 to 1000.
  sample.mLoopRelease = false;
  sample.mLoopStart = 0u;
  sample.mLoopEnd = unsigned(sample.FrameCount());
  sample.SetSelectionRange(-1, -1);
  sample.SetSelectedChannel(TAudioTypes::kChannelMixLeftAndRight);
  ShowWholeSample(sample);
  // Pasting into the last instrument appends another one, so a free one remains at the end of the
  // list until the maximum count is reached.
  if (instrument && instrument->InstrumentIndex() == mSong->Instruments().Count() - 1 &&
      mSong->Instruments().Count() < TKorvaneSong::kMaxInstrumentCount) {
    mSong->InsertInstrument(mSong->Instruments().Count());
  }
}

// Builds the new audio completely in working arrays and only then swaps it in, so a read error
// leaves the sample as it was. The clipboard data replaces the frames from start up to, but not
// including, end; with a cursor, where both are equal, it is a pure insertion.
void TSampleProcessor::PasteIntoSelection(TSample& sample, const TString& copyPath) {
  TPtr<TAudioFile> file;
  TString error;
  if (!OpenAudioFileForReading(copyPath, file, error)) {
    mSong->ReleaseTempSampleRef(copyPath);
    throw TReadableException(Formatted(u"Failed to paste a sample selection from the clipboard (%s)!", error));
  }
  const TTarget target = Target();
  const int channels = sample.ChannelCount();
  const int64_t frames = sample.FrameCount();
  const int64_t start = target.mStart;
  const int64_t end = target.mEnd;
  const int64_t pasted = std::max<int64_t>(file->FrameCount(), 0);
  const bool allChannels = target.mFirstChannel == 0 && target.mLastChannel == channels - 1;
  // Head, pasted part and tail. With 1000 frames, a selection from 200 to 500 and 100 pasted
  // frames, this is 200 + 100 + 500 = 800.
  const int64_t joined = start + pasted + (frames - end);
  // All channels share one length. If only some are edited, the sample must not become shorter
  // than the untouched ones: the example above stays at 1000 frames, while 400 pasted frames would
  // make it 1100.
  const int64_t newFrames = allChannels ? joined : std::max(frames, joined);
  TWorkingArrays arrays = NewWorkingArrays(channels, newFrames);
  for (int channel = 0; channel < channels; ++channel) {
    const float* data = sample.ChannelData(channel);
    // The copy returns the position after the head. The edited channels leave a gap of pasted
    // frames there, which the blocks fill below; the others simply continue with their old data.
    float* out = std::copy(data, data + start, arrays[channel].data());
    if (channel >= target.mFirstChannel && channel <= target.mLastChannel) {
      std::copy(data + end, data + frames, out + pasted);
    } else {
      std::copy(data + start, data + frames, out);
    }
  }
  const int affected = target.mLastChannel - target.mFirstChannel + 1;
  ReadClipboardBlocks(*file, affected, [&](float* const* block, int64_t done, int count) {
    for (int channel = 0; channel < affected; ++channel) {
      // Block channels count from 0, so they are offset by the first selected channel: with only
      // the right channel selected, block 0 lands in array 1.
      std::copy(block[channel], block[channel] + count, arrays[size_t(target.mFirstChannel + channel)].data() + start + done);
    }
  });
  // Closed before its temporary reference is released, so that this reader no longer holds the
  // file open.
  file->Close();
  file.Reset();
  // The data is in the arrays now; nothing refers to the copy.
  mSong->ReleaseTempSampleRef(copyPath);
  // The view is taken before the new buffer goes in and restored afterwards, once the loop has
  // been moved.
  const TViewRecall view = RecallView(sample);
  InstallWorkingArrays(sample, arrays, sample.BitsPerSample(), true);
  // Uses the old range, since markers inside the replaced audio have lost their place. This must
  // come before the shift below, which works with the pasted range.
  sample.SliceMarkers().DeleteMarkersInRange(TRange<int>(int(start), int(end)));
  {
    const std::optional<TInternalChangeScope> internal = UnrecordedWithoutUndo();
    // The last argument is the change in length: 100 frames pasted over 300 give -200. The new
    // selection then covers exactly the pasted frames, 200 to 300.
    MoveLoopForInsert(sample, start, end, pasted - (end - start));
    RestoreView(sample, view);
    sample.SetSelectionRange(int(start), int(start + pasted));
  }
  sample.SliceMarkers().ShiftMarkersAfter(TRange<int>(int(start), int(start + pasted)));
}

// Mixes the clipboard into the selected sample from the selection's start on. It reads the
// clipboard's file directly and needs no temporary copy, because undo works from snapshots of the
// whole sample.
void TSampleProcessor::MixPaste(float volume, int mode) {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  const TManeuverScope maneuver(mSong.Get());
  ShowStatus(u"Mix Pasting Sample...");
  const TAudioClipboardHook* clipboard = SampleClipboard();
  const TString path = clipboard ? clipboard->GetFilePath() : TString();
  TSample* sample = mSong->GetSelectedSample();
  if (!sample || sample->FrameCount() == 0 || path.IsEmpty()) {
    ShowStatus(u"Nothing to mix-paste (need a valid src file and a filled clipboard).");
    return;
  }
  if (sample->IsAlias()) {
    return;
  }
  TPtr<TAudioFile> file;
  TString error;
  if (!OpenAudioFileForReading(path, file, error)) {
    ShowClipboardError(Formatted(u"Failed to load a temporary clipboard file (Error: %s)", error));
    return;
  }
  SelectWholeSampleIfNoSelection(kPaste);
  const TTarget target = Target();
  const int channels = sample->ChannelCount();
  const int64_t frames = sample->FrameCount();
  const int64_t start = target.mStart;
  // Only the start of the selection counts; its end does not limit the mix. A 500-frame clipboard
  // mixed in at 800 of 1000 frames extends the sample to 1300.
  const int64_t newFrames = std::max(frames, start + std::max<int64_t>(file->FrameCount(), 0));
  const bool multiply = mode == TAudioTypes::kSampleMixModeMultiply;
  const int affected = target.mLastChannel - target.mFirstChannel + 1;
  try {
    TWorkingArrays arrays = NewWorkingArrays(channels, newFrames);
    for (int channel = 0; channel < channels; ++channel) {
      const float* data = sample->ChannelData(channel);
      std::copy(data, data + frames, arrays[channel].data());
    }
    ReadClipboardBlocks(*file, affected, [&](float* const* block, int64_t done, int count) {
      for (int channel = 0; channel < affected; ++channel) {
        float* out = arrays[size_t(target.mFirstChannel + channel)].data() + start + done;
        for (int k = 0; k < count; ++k) {
          const float scaled = volume * block[channel][k];
          // Sample values are in 16-bit units, so multiplying divides by 32767: at volume 1 a
          // clipboard value of 32767 leaves the sample's value unchanged. The volume scales only
          // the clipboard's side.
          const float mixed = multiply ? scaled / 32767.0f * out[k] : scaled + out[k];
          // Adding 20000 to 20000 would give 40000 and is held at 32767.
          out[k] = std::clamp(mixed, -32768.0f, 32767.0f);
        }
      }
    });
    file->Close();
    file.Reset();
    const int instrument = mSong->mSelectedInstrumentIndex.Value();
    const int sampleIndex = mSong->SelectedSampleIndex();
    const bool undo = UndoInSampleEditor();
    std::optional<TInternalChangeScope> unrecorded;
    const TPtr<TActionRecord> record(new TActionRecord());
    if (undo) {
      NameManeuver(u"Mix Paste");
      // Taken while the sample is still unchanged. If the state cannot be recorded, the mix is
      // given up here, before there is a change that could not be undone.
      if (!RecordWholeUndoState(*record, instrument, sampleIndex)) {
        return;
      }
    } else {
      // Declared outside this branch so that the scope lasts to the end of the try block and
      // covers the changes below.
      unrecorded.emplace(mSong.Get());
    }
    const TQueueFlushHold hold(kThreadRoleGui);
    // Stops a running load before the buffer is replaced.
    AbortSampleLoading();
    const TViewRecall view = RecallView(*sample);
    // The user's own selection is kept, not the mixed range, so it is read before the new buffer
    // goes in.
    const int selectionStart = sample->mSelectionRangeStart.Value();
    const int selectionEnd = sample->mSelectionRangeEnd.Value();
    // Stored at 32 bits whatever the sample had before, whereas PasteIntoSelection keeps the
    // sample's depth.
    InstallWorkingArrays(*sample, arrays, 32, true);
    sample->ClampLoopRange();
    RestoreView(*sample, view);
    sample->SetSelectionRange(selectionStart, selectionEnd);
    if (undo) {
      // The second half of the undo step: the state after the mix, taken once loop, view and
      // selection are in place and with the same indices as the state before it.
      AddEditRecord(record, TakeWholeSnapshot(*mSong, instrument, sampleIndex));
    }
  } catch (const TReadableException& exception) {
    // Nothing of the sample changed before the new buffer was in place.
    ShowClipboardError(exception.Message());
    return;
  }
  // Reached only after a successful mix, when the flush hold and the unrecorded scope have ended
  // with the try block.
  FinishEdit(*sample, 32);
  ShowStatus(u"Done.");
}
