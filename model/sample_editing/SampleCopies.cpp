// The copies of a selection into a sample of its own: a new sample of the same instrument, or
// the first sample of a new instrument. The copy goes through a temporary file of the song,
// which the new sample refers to, so that undo and redo of the step can drop and read back its
// data through that reference; the file is released on every path that does not keep it.

#include "base/text/ReadableException.h"
#include "base/desktop/StatusMessages.h"
#include "base/text/NumberFormatting.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/sample_editing/SampleProcessor.h"
#include "model/song/KorvaneSong.h"

namespace {

// Digits and blanks share one test, so a trailing " 02" goes in one run, while a mark such as "#"
// ends the run.
bool IsCopyNameStripped(char16_t unit) { return unit == u' ' || unit == u'\t' || (unit >= u'0' && unit <= u'9'); }

// The text of a failure, with the exception's message in its parentheses.
TString CopyFailureText(const char16_t* prefix, const TReadableException& exception) {
  return TString(prefix) + exception.Message() + TString(u")!");
}

}  // namespace

// Builds the name from the source's stem and the next number: "Kick 02" with the counter at 4
// becomes "#Kick 05", and copying that gives "#Kick 06". The caller's counter is advanced through
// the reference, so numbers are not derived from the digits in the source name.
TString TSampleProcessor::CopyName(const TString& source, TObservableBaseType<int>& counter) {
  int length = source.Length();
  // Cuts from the end only, so digits further in survive: "808 Kick 3" keeps "808 Kick". A name of
  // nothing but digits and blanks ends up empty.
  while (length > 0 && IsCopyNameStripped(source[length - 1])) {
    --length;
  }
  const TString stripped = source.SubString(0, length);
  const TString number = IntToString(counter.Value() + 1, TString(u"%.2d"));
  counter = counter.Value() + 1;
  // The mark is added once: a copy of a copy keeps its single "#", and an empty stem gets none.
  const bool marked = !stripped.IsEmpty() && !stripped.StartsWith(TString(u"#"));
  return (marked ? TString(u"#") : TString()) + stripped + TString(u" ") + number;
}

int TSampleProcessor::ChannelSelection(const TTarget& target) {
  // A single channel is passed on only for a stereo sample. A mono sample also has equal first and
  // last channels, but falls through to the mix value.
  return target.mFirstChannel == target.mLastChannel && target.mSample && target.mSample->ChannelCount() == 2
             ? target.mFirstChannel
             : int(TAudioTypes::kChannelMixLeftAndRight);
}

// Returns an empty string on failure, after showing the message and releasing the path. On success
// the caller owns the path and must either release it or hand it to a sample. The target's sample
// is dereferenced unchecked, so callers first make sure that one with frames is selected.
TString TSampleProcessor::WriteSelectionToTempFile() {
  const TTarget target = Target();
  TSample& source = *target.mSample;
  // One flag picks both the extension and the encoding, which keeps the two in agreement.
  const bool asFlac = source.IsFlacEligible();
  const TString path = mSong->NewTempSampleRefPath(TString(asFlac ? u".flac" : u".wav"));
  try {
    source.SaveRangeToFile(target.mStart, target.Length(), ChannelSelection(target), path, asFlac, false);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(CopyFailureText(u"Failed to create a temporary sample selection file (", exception), 2);
    mSong->ReleaseTempSampleRef(path);
    return TString();
  }
  return path;
}

// On false the message has been shown and the path released, so the caller just returns and must
// not release it again. On true the target holds the reference to the file.
bool TSampleProcessor::LoadCopy(TSample& target, TSample& source, const TString& path) {
  try {
    target.LoadFromFile(path, false);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(CopyFailureText(u"Failed to load a temporary sample selection file (", exception), 2);
    mSong->ReleaseTempSampleRef(path);
    return false;
  }
  // Set only after the load succeeded, so a failed copy never refers to a released path.
  target.SetFileReference(path, true);
  target.CopyPropertiesFrom(source);
  return true;
}

// Has to run after LoadCopy, so that these loop values win over properties taken from the source.
// The loop end is the copy's own length: 1000 frames cut from a sample of 5000 give a loop range
// of 0 to 1000, switched off.
void TSampleProcessor::FinishCopy(TSample& copy) {
  copy.mLoopMode.SetEnumValue(TAudioTypes::kLoopModeOff);
  copy.mLoopRelease = false;
  copy.mLoopStart = 0u;
  copy.mLoopEnd = static_cast<unsigned>(copy.FrameCount());
  copy.RebuildOverview();
}

void TSampleProcessor::CopyIntoNewSample() {
  ShowStatus(u"Copying into New Sample...");
  TSample* source = mSong->GetSelectedSample();
  TKorvaneInstrument* instrument = mSong->SelectedInstrument();
  if (!source || !instrument || source->FrameCount() == 0) {
    ShowStatus(u"Done.");
    return;
  }
  // The source stays alive while samples are inserted behind it.
  const TPtr<TSample> keep(source);
  // Written before a slot is looked for, so a failed write returns without having inserted an
  // empty sample.
  const TString path = WriteSelectionToTempFile();
  if (path.IsEmpty()) {
    return;
  }
  const int slot = mSong->FindOrInsertEmptySample();
  // A negative slot means that no sample could be found or inserted, and it ends in the same
  // branch as a null sample.
  TSample* copy = slot >= 0 ? instrument->SampleGenerator().GetSample(slot) : nullptr;
  if (!copy) {
    ShowStatus(u"No more free sample slots available. Please delete a sample slot first!", 2);
    mSong->ReleaseTempSampleRef(path);
    return;
  }
  if (!LoadCopy(*copy, *source, path)) {
    return;
  }
  // The counter belongs to the instrument, not to the sample: from 0, copying "Kick" and then
  // "Snare" gives "#Kick 01" and "#Snare 02".
  copy->mName = CopyName(source->mName.Value(), instrument->mCopyIntoNewSampleNameCounter);
  FinishCopy(*copy);
  ShowStatus(u"Done.");
}

void TSampleProcessor::CopyIntoNewInstrument() {
  ShowStatus(u"Copying into New Instrument...");
  TSample* source = mSong->GetSelectedSample();
  TKorvaneInstrument* sourceInstrument = mSong->SelectedInstrument();
  if (!source || !sourceInstrument || source->FrameCount() == 0) {
    ShowStatus(u"Done.");
    return;
  }
  const TPtr<TSample> keep(source);
  // The source instrument is held as well, since its name and counter are still needed after the
  // new instrument was inserted.
  const TPtr<TKorvaneInstrument> keepInstrument(sourceInstrument);
  const TString path = WriteSelectionToTempFile();
  if (path.IsEmpty()) {
    return;
  }
  const int slot = mSong->FindOrInsertEmptyInstrument();
  TKorvaneInstrument* instrument = slot >= 0 ? mSong->GetInstrument(slot) : nullptr;
  if (!instrument) {
    ShowStatus(u"No more free instrument slot available. Please delete an instrument!", 2);
    mSong->ReleaseTempSampleRef(path);
    return;
  }
  TInstrumentSampleGenerator& generator = instrument->SampleGenerator();
  TSample* copy = generator.GetSelectedSample();
  // Without a selected sample one is appended and selected, and the pointer is fetched again. With
  // no samples the insert position and the selected index are both 0.
  if (!copy) {
    generator.InsertSample(generator.GetSampleCount());
    generator.SelectSample(generator.GetSampleCount() - 1);
    copy = generator.GetSelectedSample();
  }
  if (!LoadCopy(*copy, *source, path)) {
    return;
  }
  // Here the instrument gets the numbered name and the sample keeps its own. The counter is the
  // source instrument's, separate from the one that numbers sample copies.
  instrument->mName = CopyName(sourceInstrument->mName.Value(), sourceInstrument->mCopyIntoNewInstrumentNameCounter);
  copy->mName = source->mName.Value();
  FinishCopy(*copy);
  const int count = mSong->Instruments().Count();
  // When the copy took the last slot, another instrument is appended behind it, unless the song is
  // at its maximum: slot 7 of 8 leads to an insert at 8.
  if (slot == count - 1 && count < TKorvaneSong::kMaxInstrumentCount) {
    mSong->InsertInstrument(count);
  }
  ShowStatus(u"Done.");
}
