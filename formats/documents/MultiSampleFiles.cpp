/*
 * Imports a multi-sample file into the selected instrument and exports that instrument's samples
 * as an sfz file with a folder of audio files. An import first decodes every region's file into a
 * list that runs parallel to the regions, and only then replaces the samples in one batch, so a
 * refusal, a cancel or a failed reading changes nothing. An export prepares the samples folder,
 * saves the audio files and writes the sfz file last. ApplyRegionProperties and RegionOf convert
 * between regions and samples in opposite directions, so a change to one usually needs its
 * counterpart in the other.
 */
#include "formats/documents/MultiSampleFiles.h"

#include "base/desktop/MessageBoxes.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/Path.h"
#include "base/text/Formatting.h"
#include "base/text/NumberFormatting.h"
#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadCommunicator.h"
#include "document/DocumentRoot.h"
#include "formats/documents/DocumentArchiveWriter.h"
#include "formats/documents/DocumentFileNames.h"
#include "formats/documents/FileKind.h"
#include "formats/documents/LoadedPresets.h"
#include "formats/sfz/SfzMultiSampleFile.h"
#include "model/devices/PresetLibraries.h"
#include "model/hooks/BusyCursorHook.h"
#include "model/hooks/EditorFrameHook.h"
#include "model/instrument/InstrumentSampleGenerator.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/instrument/Sample.h"
#include "model/instrument/SampleSplitMap.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/song/KorvaneSong.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using TSampleFile = TMultiSampleFile::TSampleFile;

// Instrument keys end at 119, sfz keys at 127. The import clamps to the lower limit, and RegionOf
// widens a full key range to the higher one.
constexpr int kLastKey = 119;
constexpr int kLastSfzKey = 127;
constexpr int kLastVelocity = 127;

std::string NativePath(const TString& path) { return path.ToStdString(TString::kEncodingUtf8); }

// The regular file that the path names once links and relative parts are resolved; empty for
// anything else (missing, a folder, a device, a FIFO, a socket).
TString ResolvedRegularFile(const TString& path, struct stat* status = nullptr) {
  // realpath allocates the returned string with malloc, hence the free as its deleter.
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(NativePath(path).c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    return TString();
  }
  struct stat own {};
  struct stat& info = status ? *status : own;
  // A caller's status may be filled even when the result is empty, so it counts only together with
  // a path.
  if (::stat(resolved.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return TString();
  }
  return TString(resolved.get(), TString::kEncodingUtf8);
}

// Weighs compressed files by a rough factor for their decoded size: 3 MB of ogg count as 30 MB, 3
// MB of flac as 6 MB.
int64_t EstimatedFileWeight(const TString& path, int64_t size) {
  if (MatchesFilePatterns(path, TStringDeque{TString(u"*.ogg"), TString(u"*.mp3")})) {
    return size * 10;
  }
  if (MatchesFilePatterns(path, TStringDeque{TString(u"*.flac")})) {
    return size * 2;
  }
  return size;
}

// The import asks no question about the size for files in these folders.
bool IsInLibraryFolder(const TDirectory& folder) {
  for (const TDirectory& library : {GetUserLibraryPath(), GetFactoryLibraryPath(), GetInstalledLibrariesPath()}) {
    if (!library.IsEmpty() && folder.IsSameOrSubDirectoryOf(library)) {
      return true;
    }
  }
  return false;
}

// Rounds half away from zero.
int RoundedInt(double value) { return static_cast<int>(std::lround(value)); }

// ---- region to sample

float ImportedVolume(float decibels) {
  // -200 dB and below is silence, the same value that ExportedVolume writes for a silent sample.
  if (decibels <= -200.0f) {
    return 0.0f;
  }
  if (decibels == 0.0f) {
    return 1.0f;
  }
  // Gain is capped at 12 dB, a factor of about 3.98; -6 dB becomes about 0.5.
  return static_cast<float>(std::pow(10.0, std::min(decibels, 12.0f) / 20.0));
}

// The sample must have its data already, because the loop points are limited by its frame count.
// An unset mode ends in the default case and leaves the sample's loop as it is.
void ApplyLoopMode(TSample& sample, const TSampleFile& region) {
  switch (region.mLoopMode) {
    case TMultiSampleFile::kLoopOff:
      sample.mLoopMode.SetValue(TAudioTypes::kLoopModeOff);
      break;
    case TMultiSampleFile::kLoopOneShot:
      sample.mOneShotTrigger = true;
      break;
    case TMultiSampleFile::kLoopContinuous:
    case TMultiSampleFile::kLoopSustain: {
      sample.mLoopMode.SetValue(TAudioTypes::kLoopModeForward);
      sample.mLoopRelease = region.mLoopMode == TMultiSampleFile::kLoopSustain;
      const int64_t frames = sample.FrameCount();
      // A region's loop end is the last frame played, a sample's loop end is the frame after it:
      // 100 to 199 becomes 100 to 200. The addition is made in 64 bits, before the clamp.
      if (region.mLoopStart < region.mLoopEnd) {
        sample.mLoopStart = static_cast<unsigned>(std::clamp<int64_t>(region.mLoopStart, 0, frames));
        sample.mLoopEnd = static_cast<unsigned>(std::clamp<int64_t>(int64_t{region.mLoopEnd} + 1, 0, frames));
        sample.ClampLoopRange();
      } else {
        // Without a usable range, which includes equal start and end, the whole sample loops.
        sample.mLoopStart = 0u;
        sample.mLoopEnd = static_cast<unsigned>(frames);
      }
      break;
    }
    default:
      break;
  }
}

void ApplyRegionProperties(TSample& sample, const TSampleFile& region) {
  // A region without a name keeps the name that the sample already has.
  if (!region.mName.IsEmpty()) {
    sample.mName = region.mName;
  }
  sample.mVolume = ImportedVolume(region.mVolume);
  // Maps -100..100 to 0..1 with the centre at 0.5, so -50 becomes 0.25.
  sample.mPanning = std::clamp(region.mPanning, -100.0f, 100.0f) / 200.0f + 0.5f;
  sample.mTranspose = static_cast<char>(std::clamp(region.mTranspose, -127, 127));
  // Converts hundredths to 128ths: 50 becomes 64, while 100 would give 128 and is held at 127.
  sample.mFinetune = static_cast<char>(std::clamp(RoundedInt(region.mFineTune / 100.0 * 128.0), -127, 127));
  // The number comes from a file, so it is brought into the range of the enumeration before the
  // cast.
  sample.mInterpolationMode.SetValue(static_cast<TAudioTypes::TSampleInterpolationMode>(
      std::clamp(region.mInterpolation, 0, static_cast<int>(TAudioTypes::kSampleInterpolationSinc))));
  sample.mOversample = region.mOversampling;
  sample.mAutoFade = region.mAutoFade;
  sample.mAutoSeek = region.mAutoSeek;
  // Any negative group means none and is stored as -1; 14 is the highest index.
  sample.mMuteGroupIndex = region.mMuteGroup < 0 ? -1 : std::min(region.mMuteGroup, 14);
  // Zero and negative values switch beat sync off and leave the line count alone; RegionOf writes
  // -1 for this state.
  if (region.mBeatSync < 1) {
    sample.mBeatSyncIsActive = false;
  } else {
    sample.mBeatSyncIsActive = true;
    sample.mBeatSyncLines = static_cast<short>(std::min(region.mBeatSync, 512));
  }

  TSampleSplitMapping& mapping = sample.Mapping();
  mapping.mLayer.SetValue(region.mReleaseTrigger ? TInstrumentTypes::kSampleSplitNoteOffLayer
                                                 : TInstrumentTypes::kSampleSplitNoteOnLayer);
  mapping.mBaseNote = std::clamp(region.mBaseNote, 0, kLastKey);
  // Both ends are clamped separately, so a range wholly above the last key, such as 122 to 125,
  // shrinks to the single key 119.
  mapping.SetNoteRange(TRange<int>(std::clamp(region.mLowKey, 0, kLastKey), std::clamp(region.mHighKey, 0, kLastKey)));
  mapping.SetVelocityRange(
      TRange<int>(std::clamp(region.mLowVelocity, 0, kLastVelocity), std::clamp(region.mHighVelocity, 0, kLastVelocity)));
  // A percentage becomes a switch here: 50 is still off, 51 is on. RegionOf writes 100 or 0, so an
  // exported setting survives a new import.
  mapping.mMapKeyToPitch = region.mKeyTracking >= 51;
  mapping.mMapVelocityToVolume = region.mVelocityTracking > 50.0f;
}

// ---- sample to region

float ExportedVolume(float volume) {
  if (volume == 1.0f) {
    return 0.0f;
  }
  // The logarithm of zero is minus infinity, so tiny volumes are written as -200 dB instead. A
  // volume of 0.5 gives about -6.02 dB.
  return volume > 1e-12f ? static_cast<float>(20.0 * std::log10(volume)) : -200.0f;
}

// Builds the region from the sample's settings alone. Loop points are not carried over, and every
// sample that is not one-shot gets an unset loop mode.
TPtr<TSampleFile> RegionOf(const TSample& sample, const TString& samplePath) {
  TPtr<TSampleFile> region(new TSampleFile());
  const TSampleSplitMapping& mapping = sample.Mapping();
  region->mPath = samplePath;
  region->mName = sample.mName.Value();
  region->mLoopMode = sample.mOneShotTrigger.Value() ? TMultiSampleFile::kLoopOneShot : TMultiSampleFile::kLoopUnset;
  region->mVolume = ExportedVolume(sample.mVolume.Value());
  region->mPanning = sample.mPanning.Value() * 200.0f - 100.0f;
  region->mTranspose = sample.mTranspose.Value();
  // Undoes the scaling of the import: 64 becomes 50, and 127 becomes 99, which the import turns
  // into 127 again.
  region->mFineTune = RoundedInt(sample.mFinetune.Value() * 100.0 / 128.0);
  region->mReleaseTrigger = mapping.mLayer.Value() != TInstrumentTypes::kSampleSplitNoteOnLayer;
  region->mBaseNote = mapping.mBaseNote.Value();
  // Start and end may be stored in either order; a region has its low key first.
  region->mLowKey = std::min(mapping.mNoteStart.Value(), mapping.mNoteEnd.Value());
  region->mHighKey = std::max(mapping.mNoteStart.Value(), mapping.mNoteEnd.Value());
  // A sample over all instrument keys should also cover the sfz keys above them. The import clamps
  // 127 back to 119, so the range comes back unchanged.
  if (region->mLowKey == 0 && region->mHighKey == kLastKey) {
    region->mHighKey = kLastSfzKey;
  }
  region->mLowVelocity = std::min(mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value());
  region->mHighVelocity = std::max(mapping.mVelocityStart.Value(), mapping.mVelocityEnd.Value());
  region->mKeyTracking = mapping.mMapKeyToPitch.Value() ? 100 : 0;
  region->mVelocityTracking = mapping.mMapVelocityToVolume.Value() ? 100.0f : 0.0f;
  region->mInterpolation = static_cast<int>(sample.mInterpolationMode.Value());
  region->mOversampling = sample.mOversample.Value();
  region->mAutoFade = sample.mAutoFade.Value();
  region->mAutoSeek = sample.mAutoSeek.Value();
  region->mMuteGroup = sample.mMuteGroupIndex.Value();
  region->mBeatSync = sample.mBeatSyncIsActive.Value() ? sample.mBeatSyncLines.Value() : -1;
  return region;
}

// Has to accept every extension that ExportSfzMultiSample writes; otherwise a second export to the
// same place would refuse its own samples folder.
bool IsExportedSampleFileName(const std::string& name) {
  return MatchesFilePatterns(TString(name.c_str(), TString::kEncodingUtf8),
                             TStringDeque{TString(u"*.wav"), TString(u"*.flac")});
}

// An earlier export's samples folder: a real folder (no link) holding regular sample files
// alone. Anything else there is not ours to delete.
bool HoldsOnlyExportedSamples(const TDirectory& folder) {
  const std::string path = NativePath(folder.Path());
  struct stat info {};
  // The last character of the path, its slash, is cut off because lstat would follow a link that
  // is named with a trailing slash.
  if (::lstat(path.substr(0, path.size() - 1).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return false;
  }
  DIR* directory = ::opendir(path.c_str());
  if (!directory) {
    return false;
  }
  // An empty folder passes, since no entry speaks against it.
  bool onlySamples = true;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    struct stat entryInfo {};
    // Uses lstat again, so a link counts as foreign even when it points to a sample file.
    if (::lstat((path + name).c_str(), &entryInfo) != 0 || !S_ISREG(entryInfo.st_mode) ||
        !IsExportedSampleFileName(name)) {
      // Leaves the loop instead of returning, so that the directory is still closed.
      onlySamples = false;
      break;
    }
  }
  ::closedir(directory);
  return onlySamples;
}

// Something (a file, a link, a folder) exists at the path, without following a link.
bool PathEntryExists(const TDirectory& folder) {
  // Cut the same way as in HoldsOnlyExportedSamples; a link whose target is gone therefore counts
  // as existing.
  const std::string path = NativePath(folder.Path());
  struct stat info {};
  return ::lstat(path.substr(0, path.size() - 1).c_str(), &info) == 0;
}

bool PrepareSamplesFolder(const TDirectory& samplesFolder) {
  // The contents are checked before the removal, and a folder with anything foreign in it stays
  // whole. Removing the old folder keeps samples of an earlier export from mixing with the new
  // ones.
  if (PathEntryExists(samplesFolder) && (!HoldsOnlyExportedSamples(samplesFolder) || !samplesFolder.Remove())) {
    return false;
  }
  return samplesFolder.Create(true);
}

// The file names of the samples in list order: empty for a sample without data; a name that
// an earlier sample took gets "-" and the position.
std::vector<TString> ExportedSampleNames(const TDocumentList<TSample>& samples) {
  std::vector<TString> names;
  for (int i = 0; i < samples.Count(); ++i) {
    const TSample& sample = *samples.At(i);
    if (!sample.HasSampleData()) {
      // The empty entry keeps the names at the same indexes as the samples; the export skips it.
      names.emplace_back();
      continue;
    }
    TString name = sample.mName.Value().IsEmpty() ? TString(u"Untitled")
                                                  : ReplaceInvalidFileNameChars(sample.mName.Value(), false);
    if (std::find(names.begin(), names.end(), name) != names.end()) {
      // Positions count from 0: a second "Kick" at index 1 becomes "Kick-01".
      name += u"-";
      name += IntToString(i, TString(u"%02d"));
    }
    names.push_back(name);
  }
  return names;
}

TInstrumentSampleGenerator* SelectedSampleGenerator() {
  // Gives null when there is no song or no selected instrument; import and export then return
  // false without a message.
  TKorvaneSong* song = TKorvaneSong::Instance();
  TKorvaneInstrument* instrument = song ? song->SelectedInstrument() : nullptr;
  return instrument ? &instrument->SampleGenerator() : nullptr;
}

// What the reading found for a region: its file's resolved path (empty when it names no regular
// file), that file's times for the sample's reference, and its decoded data when it is an
// audio file.
struct TReadRegion {
  TString mResolvedPath;
  TSample::TFileReferenceTimes mTimes;
  std::optional<TSample::TDecodedFile> mDecoded;
};

// Reads every region's file (a region whose path is no regular file or whose file is no audio
// file stays without data): the reading of an import, on any thread, touching no model.
void ReadRegionFiles(const TMultiSampleFile::TSampleFiles& regions, std::vector<TReadRegion>& read,
                     TMultiSampleReadProgress& progress) {
  // Regions often share their files: each path is resolved, and its file's times looked up,
  // once.
  struct TResolvedFile {
    TString mPath;
    TSample::TFileReferenceTimes mTimes;
  };
  std::unordered_map<std::string, TResolvedFile> resolvedOnce;
  // Needs one entry in the read list for each region. A cancel is noticed between two regions, so
  // a decoding that has begun runs to its end.
  for (std::size_t i = 0; i < regions.size() && !progress.mCancel.load(); ++i) {
    const std::string key = NativePath(regions[i]->mPath);
    auto resolved = resolvedOnce.find(key);
    if (resolved == resolvedOnce.end()) {
      // Failed lookups are remembered as well, as an empty path, so a missing file that many
      // regions name is looked up once.
      TResolvedFile file{ResolvedRegularFile(regions[i]->mPath), {}};
      if (!file.mPath.IsEmpty()) {
        file.mTimes = TSample::FileReferenceTimes(file.mPath);
      }
      resolved = resolvedOnce.emplace(key, std::move(file)).first;
    }
    TReadRegion& region = read[i];
    region.mResolvedPath = resolved->second.mPath;
    region.mTimes = resolved->second.mTimes;
    if (!region.mResolvedPath.IsEmpty()) {
      try {
        // Decoded anew for each region, even for a shared file, because the data is later moved
        // into that region's own sample.
        region.mDecoded = TSample::DecodeFile(region.mResolvedPath);
      } catch (const TOutOfMemoryException&) {
        // Lack of memory has to end the whole import, so it is passed on. Other readable errors
        // merely leave this region without data.
        throw;
      } catch (const TReadableException&) {
      }
    }
    // Regions that failed count as done too: after the third of four the value is 0.75.
    progress.mProgress.store(static_cast<float>(i + 1) / static_cast<float>(regions.size()));
  }
}

}  // namespace

int64_t EstimatedMultiSampleSize(const TMultiSampleFile::TSampleFiles& sampleFiles) {
  int64_t total = 0;
  // Each region counts, but a file that many regions share is asked for its size once.
  std::unordered_map<std::string, int64_t> weights;
  for (const TPtr<TSampleFile>& region : sampleFiles) {
    // A new entry starts with weight 0 and keeps it when the path names no regular file, so
    // missing files add nothing.
    const auto [weight, fresh] = weights.emplace(NativePath(region->mPath), 0);
    if (fresh) {
      struct stat info {};
      if (!ResolvedRegularFile(region->mPath, &info).IsEmpty()) {
        weight->second = EstimatedFileWeight(region->mPath, static_cast<int64_t>(info.st_size));
      }
    }
    total += weight->second;
  }
  // Gives megabytes, about twice the weighted file size, in steps of 4. The division rounds down
  // first: 5 MiB make 2 units and thus 8, and anything below 2 MiB makes 0.
  return 4 * (total / (int64_t{1} << 21));
}

// Returns false for a missing instrument, a refused question, a cancelled reading or a readable
// error. Files that could not be read do not make it fail.
bool ImportMultiSampleFile(const TDirectory& folder, const TString& fileName, const TMultiSampleReadRunner& runReading) {
  TInstrumentSampleGenerator* generator = SelectedSampleGenerator();
  if (!generator) {
    return false;
  }
  ShowStatusMessage(FormatWithString(TString(u"Loading Multi-Sample file '%s'..."), fileName), 0);
  const TQueueFlushHold hold(kThreadRoleGui);
  try {
    const TString path = JoinedDocumentPath(folder, fileName);
    TString errorText;
    const TPtr<TMultiSampleFile> file = OpenMultiSampleFile(path, errorText);
    // Without a file object, errorText holds the reason and is shown by the handler at the end.
    if (!file) {
      throw TReadableException(errorText);
    }
    // Opening a FIFO or a device would block or read without end.
    if (ResolvedRegularFile(path).IsEmpty()) {
      throw TReadableException(ExpandProductPlaceholders(TString(u"Could not open the file for reading!")));
    }
    file->Load();
    const TMultiSampleFile::TSampleFiles regions = file->SampleFiles();

    if (!IsInLibraryFolder(folder)) {
      const int64_t size = EstimatedMultiSampleSize(regions);
      if (size > kMultiSampleSizeQuestionThreshold) {
        const TString question = FormatWithString(
            TString(u"The multi-sample file you are attempting to load seems to be very large (around %s MB in "
                    u"total).\n\n$MProductString loads samples directly into RAM and also embeds sample data into "
                    u"its preset files, so that you can destructively edit them in the sampler.\n\nDo you still "
                    u"want to import this file?"),
            IntToString(static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX)), TString(u"%d")));
        // A 0 is the refusal. Nothing has been decoded or changed at this point, so returning is
        // enough.
        if (AskYesNo(question, TString(u"Multi-sample file import")) == 0) {
          return false;
        }
      }
    }

    ShowStatusMessage(FormatWithString(TString(u"Loading Multi-Sample file '%s' (Samples)..."), fileName), 0);
    // Every region's file is read before the instrument changes: a file that is no audio file
    // is left out and listed as a missing one is, and a failure of the import as a whole (no
    // memory for the data) leaves the instrument as it was.
    TMultiSampleReadProgress progress;
    // Sized before the reading starts, because the reader fills the entries by index.
    std::vector<TReadRegion> readRegions(regions.size());
    std::exception_ptr readFailure;
    // The runner may call this on another thread, so an exception is stored here and thrown again
    // after the runner returns. The function refers to local variables, so the runner must not
    // return before it has finished.
    const std::function<void()> read = [&] {
      try {
        ReadRegionFiles(regions, readRegions, progress);
      } catch (...) {
        readFailure = std::current_exception();
      }
    };
    // Without a runner the reading takes place right here and blocks until it is done.
    if (runReading) {
      runReading(static_cast<int>(regions.size()), progress, read);
    } else {
      read();
    }
    if (readFailure) {
      std::rethrow_exception(readFailure);
    }
    // Checked before the instrument is touched, so a partly filled list is never imported.
    if (progress.mCancel.load()) {
      ShowStatusMessage(FormatWithString(TString(u"Loading Multi-Sample file '%s' was cancelled."), fileName), 1);
      return false;
    }
    TStringDeque missingFiles;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      if (!readRegions[i].mDecoded) {
        missingFiles.push_back(regions[i]->mPath);
      }
    }

    {
      // One batch: the keyzones and the rows that show them are rebuilt once, at its end.
      const TSampleSplitMap::TBatch batch(generator->SplitMap());
      // The sample selected among those the import replaces is selected again when it is undone.
      if (TDocumentRoot* root = generator->GetDocumentRoot()) {
        // Has to come before RemoveAllSamples, while the index still belongs to the old samples.
        root->RecordValueAsItIs(generator, &generator->mSelectedSampleIndex);
      }
      generator->mKeyzoneOverlappingMode.SetValue(
          static_cast<TInstrumentTypes::TSampleKeyZoneOverlappingMode>(file->OverlappingMode()));
      generator->RemoveAllSamples();
      for (std::size_t i = 0; i < regions.size(); ++i) {
        const TSampleFile& region = *regions[i];
        TReadRegion& readRegion = readRegions[i];
        // Every region gets a sample, even without data, so sample and region indexes agree.
        TSample* sample = generator->InsertSample(static_cast<int>(i));
        if (readRegion.mDecoded) {
          // The data goes in first, since ApplyLoopMode needs the frame count.
          sample->TakeDecodedFile(std::move(*readRegion.mDecoded), region.mLoopMode == TMultiSampleFile::kLoopUnset);
          // After the move the optional still holds an emptied object; the reset drops it at once
          // instead of at the end of the import.
          readRegion.mDecoded.reset();
          sample->SetFileReference(readRegion.mResolvedPath, false, readRegion.mTimes);
          ApplyLoopMode(*sample, region);
        }
        // Also applied to a sample without data, which thus keeps the name, keys and settings of
        // its region.
        ApplyRegionProperties(*sample, region);
      }
    }

    TKorvaneInstrument* instrument = generator->GetInstrument();
    // Only an instrument without a name takes the file's name.
    if (instrument && instrument->mName.Value().IsEmpty()) {
      instrument->mName = RemoveMatchingFileExtension(fileName, FileKindPatterns(TFileHandlerHook::kFileKindMultiSample));
    }
    // Follows the end of the batch, so that the import's own changes do not leave the instrument
    // marked as modified.
    generator->ClearModified();
    generator->ClearBackupModified();
    RememberLoadedPreset(generator->SplitMap(), folder, fileName);

    if (!missingFiles.empty()) {
      TString list;
      for (const TString& path : missingFiles) {
        if (!list.IsEmpty()) {
          list += u"\n";
        }
        list += path;
      }
      // Missing files are reported in place of the success message, yet the import still returns
      // true.
      ShowStatusMessage(
          FormatWithString(TString(u"The following sample files failed to load or could not be found:\n%s"), list), 1);
    } else {
      ShowStatusMessage(ExpandProductPlaceholders(TString(u"Multi-sample file was successfully loaded.")), 0);
    }
    return true;
  } catch (const TReadableException& exception) {
    ShowStatusMessage(FormatWithString(TString(u"Loading failed with the error:\n%s."), exception.Message()), 2);
    return false;
  }
}

bool ExportSfzMultiSample(const TDirectory& folder, const TString& fileName) {
  TInstrumentSampleGenerator* generator = SelectedSampleGenerator();
  if (!generator || !CanSaveIntoDirectory(folder)) {
    return false;
  }
  // Removing the extension first means that both "Piano" and "Piano.sfz" lead to "Piano.sfz" and
  // the folder "Piano Samples".
  const TString baseName = RemoveMatchingFileExtension(fileName, FileKindPatterns(TFileHandlerHook::kFileKindMultiSample));
  const TString sfzPath = JoinedDocumentPath(folder, baseName + u".sfz");
  // The folder sits directly in the chosen one, whatever the name holds.
  const TString samplesFolderName = ReplaceInvalidFileNameChars(ExtractFileName(baseName) + u" Samples", false);
  TDirectory samplesFolder = folder;
  samplesFolder.Append(samplesFolderName);
  // Done before any file is written, so a folder that cannot be replaced ends the export with the
  // old files intact.
  if (!PrepareSamplesFolder(samplesFolder)) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to create folder '%s' for the samples. Export failed."),
                                       samplesFolder.Path()),
                      2);
    return false;
  }
  const TBusyCursorScope busy;
  try {
    const TDocumentList<TSample>& samples = generator->Samples();
    const std::vector<TString> names = ExportedSampleNames(samples);
    const bool flacMode = SampleExportMode() == TEditorFrameHook::kSampleExportFlac;
    ShowStatusMessage(FormatWithString(TString(u"Saving '%s' (Samples)..."), sfzPath), 0);
    TMultiSampleFile::TSampleFiles regions;
    for (int i = 0; i < samples.Count(); ++i) {
      if (names[static_cast<std::size_t>(i)].IsEmpty()) {
        continue;
      }
      TSample& sample = *samples.At(i);
      // Decided for each sample: in flac mode a sample that is not eligible is still saved as wav,
      // so one export can hold both kinds.
      const bool asFlac = flacMode && IsFlacEligibleSample(sample);
      const TString sampleFileName = names[static_cast<std::size_t>(i)] + (asFlac ? u".flac" : u".wav");
      sample.SaveToFile(samplesFolder.Path() + sampleFileName, asFlac, true);
      // The path is relative to the sfz file, so the file and its samples folder can be moved
      // together.
      regions.push_back(RegionOf(sample, samplesFolderName + u"/" + sampleFileName));
    }
    ShowStatusMessage(FormatWithString(TString(u"Saving Multi-Sample '%s' (sfz file)..."), sfzPath), 0);
    // Comes after all samples are saved, so an error in one of them leaves no new sfz file that
    // names missing audio. The mode and the regions have to be set before Write.
    TSfzMultiSampleFile sfz(sfzPath);
    sfz.SetOverlappingMode(static_cast<int>(generator->mKeyzoneOverlappingMode.Value()));
    sfz.SetSampleFiles(regions);
    sfz.Write();
  } catch (const TReadableException& exception) {
    // Audio files saved before the error stay in the samples folder.
    ShowStatusMessage(exception.Message(), 2);
    return false;
  }
  ShowStatusMessage(ExpandProductPlaceholders(TString(u"Multi-sample file was successfully saved.")), 0);
  return true;
}
