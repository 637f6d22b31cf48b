/*
 * Turns SFZ text into the sample records of TMultiSampleFile and back. Reading goes in stages:
 * lines become entries, entries fill one control region and a chain of global, group and region
 * objects, and the finished regions become records in mSampleFiles. Inheritance and the default
 * path are resolved on the way, so records stand on their own and writing repeats inherited values
 * in each region. Both directions work through mPath, mSampleFiles and mOverlappingMode, and both
 * report failures as TReadableException.
 */
#include "formats/sfz/SfzMultiSampleFile.h"

#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/text/TextOrdering.h"
#include "formats/sfz/SfzFileFormat.h"

namespace {

using TControlRegion = TSfzFileFormat::TControlRegion;
using TSampleRegion = TSfzFileFormat::TSampleRegion;

[[noreturn]] void ThrowReadable(const char16_t* text) {
  throw TReadableException(ExpandProductPlaceholders(TString(text)));
}

// Applied twice: to single tokens while entries are built, and to finished entries in Read, where
// it tells section changes from opcodes.
bool IsHeader(const TString& text) { return text.Chars()[0] == u'<' && text.EndsWithChar(u'>'); }

// The first stage of reading: the file's text as a list of entries, each a header or an
// opcode with its value (or stray text, which the sections ignore).
TStringDeque SplitIntoEntries(const TStringDeque& lines) {
  // The accumulator holds the entry being built, and only the next header, the next token with '='
  // or the end of the text closes it. For example, "<region> sample=Grand Piano.wav volume=-3"
  // gives "<region>", "sample=Grand Piano.wav" and "volume=-3".
  TStringDeque entries;
  TString accumulator;
  auto moveAccumulator = [&] {
    accumulator.TrimRight();
    if (!accumulator.IsEmpty()) {
      entries.push_back(accumulator);
      accumulator.Clear();
    }
  };
  const TString commentStart(u"//");
  for (TString line : lines) {
    const int comment = line.Find(commentStart);
    if (comment >= 0) {
      line = line.SubString(0, comment);
    }
    // A line that held nothing but a comment is empty by now. Skipping it leaves the accumulator
    // alone, so the entry before it stays open.
    if (line.IsEmpty()) {
      continue;
    }
    bool firstToken = true;
    for (const TString& token : line.SplitAtChar(u' ')) {
      if (IsHeader(token) || token.FindChar(u'=') >= 0) {
        moveAccumulator();
      }
      if (accumulator.IsEmpty()) {
        accumulator = token;
      } else {
        // The space that the split removed is put back only between tokens of the same line; a
        // token that starts a line is joined to the open entry without one.
        if (!firstToken) {
          accumulator.AppendChar(u' ');
        }
        accumulator.Append(token);
      }
      firstToken = false;
    }
  }
  // No header or opcode follows the last entry, so it has to be moved here or it would be lost.
  moveAccumulator();
  return entries;
}

enum class TSection { kNone, kControl, kRegion };

bool SameSfzNameNoCase(const TString& a, const char16_t* b) { return CompareStringsNoCase(a, b) == 0; }

// Takes its argument by value, so the region's or control section's own text keeps its
// backslashes.
TString WithForwardSlashes(TString path) {
  path.ReplaceChar(u'\\', u'/');
  return path;
}

// Gives one record per region, in file order. It needs the complete control section, so Read calls
// it after the last entry; a default path thus applies to regions that stand before it in the file
// as well.
TMultiSampleFile::TSampleFiles RecordsOf(const std::vector<TPtr<TSampleRegion>>& regions,
                                         const TControlRegion& control) {
  const TString defaultPath = WithForwardSlashes(control.mDefaultPath);
  TMultiSampleFile::TSampleFiles records;
  for (const TPtr<TSampleRegion>& region : regions) {
    TPtr<TMultiSampleFile::TSampleFile> record(new TMultiSampleFile::TSampleFile());
    const TString sample = WithForwardSlashes(region->mSample);
    // A region without a sample keeps an empty path, so that it is dropped when the paths are
    // resolved instead of naming the default folder as its sample.
    if (!defaultPath.IsEmpty() && !sample.IsEmpty() && !IsAbsolutePath(ExtractDirectory(sample).Path())) {
      // The sample is appended directly, with no separator added here; the folder text comes from
      // TDirectory's Path() and not from the raw opcode value.
      record->mPath = TDirectory(defaultPath).Path() + sample;
    } else {
      record->mPath = sample;
    }
    switch (region->mLoopMode) {
      case TSfzFileFormat::kLoopNoLoop:
        record->mLoopMode = TMultiSampleFile::kLoopOff;
        break;
      case TSfzFileFormat::kLoopOneShot:
        record->mLoopMode = TMultiSampleFile::kLoopOneShot;
        break;
      case TSfzFileFormat::kLoopContinuous:
        record->mLoopMode = TMultiSampleFile::kLoopContinuous;
        break;
      case TSfzFileFormat::kLoopSustain:
        record->mLoopMode = TMultiSampleFile::kLoopSustain;
        break;
      default:
        record->mLoopMode = TMultiSampleFile::kLoopUnset;
        break;
    }
    record->mLoopStart = region->mLoopStart;
    record->mLoopEnd = region->mLoopEnd;
    record->mVolume = region->mVolume;
    record->mPanning = region->mPan;
    record->mBaseNote = region->mPitchKeyCenter;
    record->mTranspose = region->mTranspose;
    record->mFineTune = region->mTune;
    // The record knows only release or not release, so every other trigger value becomes false and
    // is not written back.
    record->mReleaseTrigger = region->mTrigger == TSfzFileFormat::kTriggerRelease;
    record->mLowKey = region->mLoKey;
    record->mHighKey = region->mHiKey;
    record->mLowVelocity = region->mLoVel;
    record->mHighVelocity = region->mHiVel;
    record->mKeyTracking = region->mPitchKeyTrack;
    record->mVelocityTracking = region->mAmpVelTrack;
    // Copied without translation, unlike the loop mode, so the record carries TSfzFileFormat's
    // numbers and AppendRegionLines switches on those.
    record->mInterpolation = region->mInterpolation;
    record->mOversampling = region->mOversampling > 0;
    record->mAutoFade = region->mAutoFade > 0;
    record->mAutoSeek = region->mAutoSeek > 0;
    record->mMuteGroup = region->mMuteGroup;
    record->mBeatSync = region->mBeatSync;
    records.push_back(record);
  }
  return records;
}

// Without a control section's say, sequence positions make a cycle and random ranges a
// random pick.
int InferredOverlappingMode(const std::vector<TPtr<TSampleRegion>>& regions) {
  // This loop covers all regions before random ranges are looked at, so one cycling region
  // outweighs any number of random ones. Length 2 with position 2 means a cycle; position 1 alone
  // does not, whatever the length.
  for (const TPtr<TSampleRegion>& region : regions) {
    if (region->mSeqLength > 1 && region->mSeqPosition > 1) {
      return TMultiSampleFile::kOverlapCycle;
    }
  }
  for (const TPtr<TSampleRegion>& region : regions) {
    // The full range from 0 to 1 restricts nothing. A region with the range 0 to 0.5 is enough to
    // make the mode random.
    if (region->mLoRand > 0 || region->mHiRand < 1) {
      return TMultiSampleFile::kOverlapRandom;
    }
  }
  return TMultiSampleFile::kOverlapAll;
}

TString IntLine(const char16_t* opcode, int value) { return TString(opcode) + IntToString(value); }
TString FloatLine(const char16_t* opcode, float value) { return TString(opcode) + FloatToString(value); }

void AppendRegionLines(TStringDeque& lines, const TMultiSampleFile::TSampleFile& sample) {
  lines.push_back(TString());
  lines.push_back(TString(u"<region>"));
  if (!sample.mPath.IsEmpty()) {
    lines.push_back(TString(u"sample=") + sample.mPath);
  }
  if (sample.mReleaseTrigger) {
    lines.push_back(TString(u"trigger=release"));
  }
  // Omitted opcodes are filled in by the reader's defaults, so the numbers compared here and below
  // must agree with those of TSampleRegion; otherwise a skipped value would read back as another
  // one.
  if (sample.mBaseNote != 60) {
    lines.push_back(IntLine(u"pitch_keycenter=", sample.mBaseNote));
  }
  // Both ends are written as soon as one differs: keys 0 to 59 give "lokey=0 hikey=59". The shared
  // line is fine for the reader, which splits at spaces.
  if (sample.mLowKey != 0 || sample.mHighKey != 127) {
    lines.push_back(IntLine(u"lokey=", sample.mLowKey) + u" " + IntLine(u"hikey=", sample.mHighKey));
  }
  if (sample.mLowVelocity != 0 || sample.mHighVelocity != 127) {
    lines.push_back(IntLine(u"lovel=", sample.mLowVelocity) + u" " + IntLine(u"hivel=", sample.mHighVelocity));
  }
  if (sample.mKeyTracking != 100) {
    lines.push_back(IntLine(u"pitch_keytrack=", sample.mKeyTracking));
  }
  if (sample.mVelocityTracking != 100) {
    lines.push_back(FloatLine(u"amp_veltrack=", sample.mVelocityTracking));
  }
  switch (sample.mInterpolation) {
    // Cubic is the mode that goes unwritten; a value that matches none of the cases is written as
    // no interpolation.
    case TSfzFileFormat::kInterpolateCubic:
      break;
    case TSfzFileFormat::kInterpolateLinear:
      lines.push_back(TString(u"interpolation=INTERPOLATE_LINEAR"));
      break;
    case TSfzFileFormat::kInterpolateSinc:
      lines.push_back(TString(u"interpolation=INTERPOLATE_SINC"));
      break;
    default:
      lines.push_back(TString(u"interpolation=NO_INTERPOLATION"));
      break;
  }
  if (sample.mOversampling) {
    lines.push_back(TString(u"oversampling=1"));
  }
  if (sample.mAutoFade) {
    lines.push_back(TString(u"autofade=1"));
  }
  if (sample.mAutoSeek) {
    lines.push_back(TString(u"autoseek=1"));
  }
  // Zero is a real group and is written; negative numbers mean none. The same holds for beatsync.
  if (sample.mMuteGroup >= 0) {
    lines.push_back(IntLine(u"mutegroup=", sample.mMuteGroup));
  }
  if (sample.mBeatSync >= 0) {
    lines.push_back(IntLine(u"beatsync=", sample.mBeatSync));
  }
  // Indexed by the record's loop mode, so the order must follow TMultiSampleFile's values 0 to 3.
  // A value outside that range writes no loop_mode line.
  static const char16_t* const kLoopModeLines[] = {u"loop_mode=NO_LOOP", u"loop_mode=ONE_SHOT",
                                                   u"loop_mode=LOOP_CONTINUOUS", u"loop_mode=LOOP_SUSTAIN"};
  if (sample.mLoopMode >= 0 && sample.mLoopMode <= 3) {
    lines.push_back(TString(kLoopModeLines[sample.mLoopMode]));
  }
  // Loop points are written even when they are 0, and also for a loop that is switched off.
  if (sample.mLoopMode != TMultiSampleFile::kLoopUnset && sample.mLoopMode != TMultiSampleFile::kLoopOneShot) {
    lines.push_back(IntLine(u"loop_start=", sample.mLoopStart));
    lines.push_back(IntLine(u"loop_end=", sample.mLoopEnd));
  }
  if (sample.mTranspose != 0) {
    lines.push_back(IntLine(u"transpose=", sample.mTranspose));
  }
  if (sample.mFineTune != 0) {
    lines.push_back(IntLine(u"tune=", sample.mFineTune));
  }
  if (sample.mVolume != 0) {
    lines.push_back(FloatLine(u"volume=", sample.mVolume));
  }
  if (sample.mPanning != 0) {
    lines.push_back(FloatLine(u"pan=", sample.mPanning));
  }
}

}  // namespace

void TSfzMultiSampleFile::Read() {
  TStringDeque lines;
  {
    TFile file(mPath);
    if (!FileExists(mPath) || !file.Open(TFile::kModeRead)) {
      ThrowReadable(u"Could not open the file for reading!");
    }
    file.ReadLines(lines, TString());
  }

  // Everything is parsed into locals, so a failure up to the check for empty regions leaves the
  // object's records and mode as they were.
  TControlRegion control;
  TPtr<TSampleRegion> global(new TSampleRegion());
  TPtr<TSampleRegion> group;
  TPtr<TSampleRegion> current = global;
  std::vector<TPtr<TSampleRegion>> regions;
  // Opcodes before the first header are dropped, although current already points to the global
  // region.
  TSection section = TSection::kNone;
  for (const TString& entry : SplitIntoEntries(lines)) {
    if (IsHeader(entry)) {
      if (SameSfzNameNoCase(entry, u"<control>")) {
        section = TSection::kControl;
      } else if (SameSfzNameNoCase(entry, u"<global>")) {
        section = TSection::kRegion;
        current = global;
      } else if (SameSfzNameNoCase(entry, u"<group>")) {
        section = TSection::kRegion;
        // A copy taken at the header, not a link: global opcodes that come later do not reach this
        // group. Regions copy their group in the same way, or the global region while no group has
        // begun.
        group = new TSampleRegion(*global);
        current = group;
      } else if (SameSfzNameNoCase(entry, u"<region>")) {
        section = TSection::kRegion;
        current = new TSampleRegion(group ? *group : *global);
        // The list shares the object with current, so opcodes parsed after this still reach the
        // stored region.
        regions.push_back(current);
      }
    } else if (entry.FindChar(u'=') >= 0) {
      if (section == TSection::kControl) {
        control.ParseOpcode(entry);
      } else if (section == TSection::kRegion) {
        current->ParseOpcode(entry);
      }
    }
  }

  if (regions.empty()) {
    ThrowReadable(u"No sample regions found. Maybe the file is broken or not a SFZ instrument file.");
  }
  // Anything but cycle or random becomes kOverlapAll, which the check further down treats as no
  // choice made and replaces with the inferred mode.
  mOverlappingMode = control.mOverlappingMode == kOverlapCycle || control.mOverlappingMode == kOverlapRandom
                         ? control.mOverlappingMode
                         : kOverlapAll;
  mSampleFiles = RecordsOf(regions, control);
  if (mOverlappingMode == kOverlapAll) {
    mOverlappingMode = InferredOverlappingMode(regions);
  }
}

void TSfzMultiSampleFile::Write() {
  TStringDeque lines;
  lines.push_back(ExpandProductPlaceholders(TString(u"// Created with $MProductNameAndVersionString")));
  // Region lines carry no sequence or random opcodes, so this control section is the only place
  // where a cycle or random mode survives in the written file.
  if (mOverlappingMode != kOverlapAll) {
    lines.push_back(TString());
    lines.push_back(TString(u"<control>"));
    lines.push_back(TString(mOverlappingMode == kOverlapCycle    ? u"overlapping_mode=CYCLE"
                            : mOverlappingMode == kOverlapRandom ? u"overlapping_mode=RANDOM"
                                                                 : u"overlapping_mode=ALL"));
  }
  for (const TPtr<TSampleFile>& sample : mSampleFiles) {
    AppendRegionLines(lines, *sample);
  }

  // Opened only once all lines are ready, so nothing that fails while they are built touches an
  // existing file.
  TFile file(mPath);
  if (!file.Open(TFile::kModeWrite)) {
    ThrowReadable(u"Could not open the file for writing!");
  }
  file.WriteLines(lines, TString(u"UTF-8"), TString(u"\n"));
  // Closing counts as part of writing: a non-zero result is thrown as a failed write.
  if (file.Close() != 0) {
    throw TReadableException(FileWriteFailedText());
  }
}
