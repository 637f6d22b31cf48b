// The plug-in state road: an instrument of 16 one-second stereo 24-bit samples saved as the
// plug-in's state, written into the temporary folder and restored into a fresh song, against the bare
// formats writing and reading the same members (each sample a FLAC file added to a zip
// archive, then extracted and decoded).
//
// The state restore alone: an instrument of 16 samples holding 100 MiB of 16-bit stereo
// (200 MB of floats) loaded from its file into a fresh song, with the members decoded on 1
// and on 4 threads, against decoding the same 16 FLAC members once, one after another (they
// are extracted beforehand).

#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/ReadableException.h"
#include "bench/model/ModelBenchFramework.h"
#include "formats/audio/AudioStream.h"
#include "formats/audio/FlacFile.h"
#include "formats/documents/DocumentArchiveReader.h"
#include "formats/documents/InstrumentFiles.h"
#include "formats/zip/ZipArchive.h"
#include "model/instrument/KorvaneInstrument.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/KorvaneSong.h"
#include "model/song/SongModelClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kStateBenchSampleCount = 16;
constexpr int kStateBenchFrames = 44100;

void StartInstrumentFileBenchFramework() {
  static const bool started = [] {
    StartModelBenchFramework();
    TPlayerPrefs::CreateInstance()->OnCreated();
    // Every class a saved instrument and the song it is restored into may hold, as the
    // plug-in's start-up registers them.
    RegisterSongModelClasses();
    return true;
  }();
  (void)started;
}

// A signal of the depth: a sine per channel with a little deterministic noise, so FLAC has
// work.
void FillStateBenchSample(TSample& sample, int seed, int frames = kStateBenchFrames, int bits = 24) {
  sample.CreateSampleBuffer(static_cast<unsigned>(frames), 2, bits, 44100);
  const float resolution = bits == 24 ? 256.0f : 1.0f;
  uint32_t noise = 12345u + static_cast<uint32_t>(seed);
  for (int c = 0; c < 2; ++c) {
    float* data = sample.ChannelData(c);
    for (int i = 0; i < frames; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float value = 16000.0f * std::sin(0.002f * static_cast<float>(i * (seed + 1) + c)) +
                          static_cast<float>(noise >> 24) - 128.0f;
      data[i] = std::round(value * resolution) / resolution;
    }
  }
}

TPtr<TKorvaneSong> StateBenchSong(int frames = kStateBenchFrames, int bits = 24) {
  const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  instrument->mName = TString(u"State");
  for (int i = 0; i < kStateBenchSampleCount; ++i) {
    TSample* sample = instrument->SampleGenerator().InsertSample(i);
    FillStateBenchSample(*sample, i, frames, bits);
  }
  song->Instruments().AppendNode(instrument.Get());
  song->SetSelectedInstrumentIndex(0);
  return song;
}

// The instrument as the plug-in hands its state to a host (saved into memory) and gets it back
// at a restore (written as a file of the instance's temporary folder that is then loaded).
// Not SaveInstrumentFile: that refuses the folders of the program's own installation, and a
// bench that lives in the system's temporary folder holds the instance's temporary folder.
bool WriteStateBenchInstrument(TKorvaneSong& song, const TDirectory& folder, const TString& name) {
  try {
    const std::vector<uint8_t> bytes = SaveInstrumentToMemory(song, EZipEntryTimes::kFixed);
    TFile file(folder.Path() + name);
    if (bytes.empty() || !file.Open(TFile::kModeWrite)) {
      return false;
    }
    file.WriteExactly(bytes.data(), bytes.size());
    return file.Close() == 0;
  } catch (const TReadableException&) {
    return false;
  }
}

void BM_InstrumentStateRoad(benchmark::State& state) {
  StartInstrumentFileBenchFramework();
  const TPtr<TKorvaneSong> song = StateBenchSong();
  const TPtr<TKorvaneSong> fresh(new TKorvaneSong(4));
  fresh->Instruments().AppendNode(new TKorvaneInstrument());
  const TDirectory temporary = TemporaryDirectory();
  for (auto _ : state) {
    const TString path = UniqueTempFilePath(temporary, TString(u".xkvi"));
    const TString name = ExtractFileName(path);
    if (!WriteStateBenchInstrument(*song, temporary, name) || !LoadInstrumentFile(*fresh, temporary, name)) {
      state.SkipWithError("the state road failed");
      break;
    }
    TFile(path).Delete();
  }
}
BENCHMARK(BM_InstrumentStateRoad)->Unit(benchmark::kMillisecond);

// The same members through the formats alone.
void BM_InstrumentStateRoadBareFormats(benchmark::State& state) {
  StartInstrumentFileBenchFramework();
  const TPtr<TKorvaneSong> song = StateBenchSong();
  TDocumentList<TSample>& samples = song->SelectedInstrument()->SampleGenerator().Samples();
  const TDirectory temporary = TemporaryDirectory();
  std::vector<float> left(kStateBenchFrames);
  std::vector<float> right(kStateBenchFrames);
  for (auto _ : state) {
    const TString archivePath = UniqueTempFilePath(temporary, TString(u".zip"));
    {
      TZipArchive archive(archivePath);
      archive.Open(TZipArchive::kModeCreate);
      for (int i = 0; i < samples.Count(); ++i) {
        const TString flacPath = UniqueTempFilePath(temporary, TString(u".flac"));
        samples.At(i)->SaveToFile(flacPath, true, false);
        archive.AddFile(flacPath, TString(u"SampleData/Sample.flac"), 0);
        TFile(flacPath).Delete();
      }
      archive.Close();
    }
    {
      TZipArchive archive(archivePath);
      archive.Open(TZipArchive::kModeRead);
      const TDirectory folder = CreateUniqueTempDirectory(temporary);
      for (int i = 0; i < archive.EntryCount(); ++i) {
        archive.ExtractEntry(i, folder.Path(), false);
        TString flacPath = folder.Path();
        flacPath += u"Sample.flac";
        const TPtr<TFlacFile> flac(new TFlacFile());
        flac->Open(flacPath);
        float* buffers[] = {left.data(), right.data()};
        const TPtr<TAudioStream> stream = flac->Stream();
        const int block = stream->PreferredBlockSize();
        for (int done = 0; done < kStateBenchFrames; done += block) {
          float* at[] = {buffers[0] + done, buffers[1] + done};
          stream->ReadFloatFrames(TChannelBufferSet{at, 2}, std::min(block, kStateBenchFrames - done));
        }
        flac->Close();
        TFile(flacPath).Delete();
      }
      archive.Close(true);
      folder.Remove();
    }
    TFile(archivePath).Delete();
    benchmark::DoNotOptimize(left.data());
  }
}
BENCHMARK(BM_InstrumentStateRoadBareFormats)->Unit(benchmark::kMillisecond);

// 100 MiB of 16-bit stereo over the 16 samples.
constexpr int kRestoreBenchFrames = static_cast<int>((100ll << 20) / 4 / kStateBenchSampleCount);

// The instrument file, and its FLAC members extracted beside it; made once, removed at the
// end. mMade is false when the file could not be written.
struct TRestoreBenchFiles {
  TDirectory mFolder;
  TString mName;
  std::vector<TString> mMembers;
  bool mMade = false;
};

const TRestoreBenchFiles& RestoreBenchFiles() {
  static const TRestoreBenchFiles files = [] {
    StartInstrumentFileBenchFramework();
    TRestoreBenchFiles made{CreateUniqueTempDirectory(TemporaryDirectory()), TString(u"Restore.xkvi"), {}};
    const TPtr<TKorvaneSong> song = StateBenchSong(kRestoreBenchFrames, 16);
    TZipArchive archive(made.mFolder.Path() + made.mName);
    if (!WriteStateBenchInstrument(*song, made.mFolder, made.mName) || !archive.Open(TZipArchive::kModeRead)) {
      return made;
    }
    made.mMade = true;
    const TDirectory members = CreateUniqueTempDirectory(made.mFolder);
    for (int i = 0; i < archive.EntryCount(); ++i) {
      const TString name = archive.EntryInfo(i).mName;
      if (name.EndsWithNoCase(TString(u".flac"))) {
        archive.ExtractEntry(i, members.Path(), false);
        made.mMembers.push_back(members.Path() + ExtractFileName(name));
      }
    }
    archive.Close(true);
    return made;
  }();
  static const struct TRemoval {
    ~TRemoval() { mFolder.Remove(); }
    TDirectory mFolder;
  } removal{files.mFolder};
  return files;
}

void BM_InstrumentStateRestore(benchmark::State& state) {
  const TRestoreBenchFiles& files = RestoreBenchFiles();
  if (!files.mMade) {
    state.SkipWithError("the instrument file could not be written");
    return;
  }
  SetSampleDecodeThreadLimit(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const TPtr<TKorvaneSong> fresh(new TKorvaneSong(4));
    fresh->Instruments().AppendNode(new TKorvaneInstrument());
    if (!LoadInstrumentFile(*fresh, files.mFolder, files.mName) ||
        fresh->SelectedInstrument()->SampleGenerator().Samples().Count() != kStateBenchSampleCount) {
      state.SkipWithError("the restore failed");
      break;
    }
  }
  SetSampleDecodeThreadLimit(0);
}
BENCHMARK(BM_InstrumentStateRestore)
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_InstrumentStateRestoreBareFlacDecode(benchmark::State& state) {
  const TRestoreBenchFiles& files = RestoreBenchFiles();
  if (!files.mMade) {
    state.SkipWithError("the instrument file could not be written");
    return;
  }
  std::vector<float> left(static_cast<std::size_t>(kRestoreBenchFrames));
  std::vector<float> right(static_cast<std::size_t>(kRestoreBenchFrames));
  for (auto _ : state) {
    for (const TString& member : files.mMembers) {
      const TPtr<TFlacFile> flac(new TFlacFile());
      flac->Open(member);
      const TPtr<TAudioStream> stream = flac->Stream();
      const int block = stream->PreferredBlockSize();
      for (int done = 0; done < kRestoreBenchFrames; done += block) {
        float* at[] = {left.data() + done, right.data() + done};
        stream->ReadFloatFrames(TChannelBufferSet{at, 2}, std::min(block, kRestoreBenchFrames - done));
      }
      flac->Close();
    }
    benchmark::DoNotOptimize(left.data());
  }
}
BENCHMARK(BM_InstrumentStateRestoreBareFlacDecode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
