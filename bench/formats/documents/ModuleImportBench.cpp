// The tracker module imports (MOD, XM, IT) of generated modules of 8 and of 80 patterns into a
// new song, from their files, against Debian's module player library loading the same files
// (xmp_load_module). The imports' goals: 80 patterns take at most 11 times the time of 8 (they
// grow with the file, not faster), and each takes at most 40 times the library's load. The
// library is a baseline of this benchmark only; without it the baselines skip themselves.

#include "base/files/File.h"
#include "base/text/ReadableException.h"
#include "base/text/String.h"
#include "bench/formats/documents/ImportBenchFramework.h"
#include "bench/support/BenchTemporaryFile.h"
#include "formats/documents/import/AmigaModuleImport.h"
#include "formats/documents/import/ExtendedModuleImport.h"
#include "formats/documents/import/ImpulseModuleImport.h"
#include "model/pattern/PatternPool.h"
#include "model/song/KorvaneSong.h"
#include "tests/formats/import/ModuleWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if LUMBO_BENCH_HAVE_LIBXMP
#include <xmp.h>
#endif

namespace {

// Times three module importers and a baseline loader on songs synthesized in memory. A kind and a
// pattern count pick one of the byte builders, which share the same note layout and waveforms; the
// result is written once to a temporary file. Both benchmark functions then load from that cached
// path, so for equal arguments they parse identical bytes. The path is fetched before the timed
// loop, which keeps generation out of the measurement.
enum class EModuleKind { kAmiga, kExtended, kImpulse };

constexpr int kModuleBenchLines = 64;
// Tied to the literal 8 in the builders: cells name instrument 1 + channel, so channels 0 to 7 use
// instruments 1 to 8. More channels need more samples there, and another tag in AmigaBenchBytes.
constexpr int kModuleBenchChannels = 8;

// A cell on every other line of every channel, with a command on every fourth: the density of a
// busy module.
template <class TSetCell>
void FillModuleBenchPattern(int pattern, int channels, TSetCell set) {
  for (int line = 0; line < kModuleBenchLines; line += 2) {
    // With 8 channels a pattern gets 32 * 8 = 256 cells, half of them with a command. The note
    // handed on stays within 0 to 35, and each builder maps that range to its own format.
    for (int channel = 0; channel < channels; ++channel) {
      set(line, channel, (pattern * 7 + line + channel * 5) % 36, line % 4 == 0);
    }
  }
}

std::vector<int8_t> ModuleBenchWave(int frames, int seed) {
  std::vector<int8_t> wave(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    // A saw from -100 to 99, which fits int8_t. The seed sets its slope: seed 0 climbs by 3 a
    // frame, so frame 66 holds 98 and frame 67 wraps to -99.
    wave[static_cast<std::size_t>(i)] = static_cast<int8_t>(((i * (seed + 3)) % 200) - 100);
  }
  return wave;
}

std::vector<uint8_t> AmigaBenchBytes(int patterns) {
  // One period for each of the 36 notes FillModuleBenchPattern can produce. The note is used as
  // the index unchecked, so the table and that function's modulo must change together. Entries 12
  // apart are an octave: 856, 428, 214.
  static constexpr uint16_t kPeriods[] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  TAmigaModule module;
  module.mTitle = "Bench";
  module.mTag = "8CHN";
  module.mChannels = kModuleBenchChannels;
  for (int s = 0; s < 8; ++s) {
    module.mSamples[static_cast<std::size_t>(s)] = {"Sample " + std::to_string(s), ModuleBenchWave(4000, s)};
  }
  module.mPatterns.resize(static_cast<std::size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    // Each pattern is played once, in order. The entry is a single byte, so 80 patterns fit, while
    // index 256 would wrap to 0.
    module.mOrders.push_back(static_cast<uint8_t>(p));
    FillModuleBenchPattern(p, module.mChannels, [&](int line, int channel, int note, bool command) {
      module.mPatterns[static_cast<std::size_t>(p)].Set(
          line, channel,
          {static_cast<uint8_t>(1 + channel), kPeriods[note], static_cast<uint8_t>(command ? 0xC : 0),
           static_cast<uint8_t>(command ? 0x30 : 0)});
    });
  }
  return AmigaModuleBytes(module);
}

std::vector<uint8_t> ExtendedBenchBytes(int patterns) {
  TExtendedModule module;
  module.mName = "Bench";
  module.mChannels = kModuleBenchChannels;
  for (int i = 0; i < 8; ++i) {
    TExtendedModuleInstrument instrument;
    instrument.mName = "Instrument " + std::to_string(i);
    const std::vector<int8_t> wave = ModuleBenchWave(4000, i);
    instrument.mSamples.push_back({"Sample", std::vector<int>(wave.begin(), wave.end())});
    module.mInstruments.push_back(instrument);
  }
  module.mPatterns.resize(static_cast<std::size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    module.mOrders.push_back(static_cast<uint8_t>(p));
    FillModuleBenchPattern(p, module.mChannels, [&](int line, int channel, int note, bool command) {
      TExtendedModuleCell cell;
      // Moves the shared notes to 25 to 60, so a cell set here never holds note 0, which in an XM
      // pattern means no note.
      cell.mNote = 25 + note;
      cell.mInstrument = 1 + channel;
      cell.mVolume = 0x40;
      if (command) {
        cell.mEffect = 0xA;
        cell.mParameter = 0x04;
      }
      // Only the visited cells are stored; the odd lines get no entry.
      module.mPatterns[static_cast<std::size_t>(p)].mCells[{line, channel}] = cell;
    });
  }
  return ExtendedModuleBytes(module);
}

std::vector<uint8_t> ImpulseBenchBytes(int patterns) {
  TImpulseModule module;
  module.mName = "Bench";
  for (int i = 0; i < 8; ++i) {
    const std::vector<int8_t> wave = ModuleBenchWave(4000, i);
    TImpulseModuleSample sample;
    sample.mName = "Sample " + std::to_string(i);
    sample.mValues.assign(wave.begin(), wave.end());
    module.mSamples.push_back(sample);
  }
  module.mPatterns.resize(static_cast<std::size_t>(patterns));
  for (int p = 0; p < patterns; ++p) {
    module.mOrders.push_back(static_cast<uint8_t>(p));
    FillModuleBenchPattern(p, kModuleBenchChannels, [&](int line, int channel, int note, bool command) {
      TImpulseModuleCell cell;
      cell.mNote = 36 + note;
      cell.mInstrument = 1 + channel;
      cell.mVolume = 48;
      if (command) {
        // IT numbers its commands from A = 1, so the letter D is stored as 68 - 64 = 4.
        cell.mCommand = 'D' - '@';
        cell.mParameter = 0x04;
      }
      module.mPatterns[static_cast<std::size_t>(p)].mCells[{line, channel}] = cell;
    });
  }
  // Order 255 marks the end of the song in an IT order list, so it has to follow the last pattern.
  module.mOrders.push_back(255);
  return ImpulseModuleBytes(module);
}

const char* ModuleBenchExtension(EModuleKind kind) {
  // The last branch takes whatever is left, here and in the choice of builder in ModuleBenchPath;
  // a further kind needs its own branch in both.
  return kind == EModuleKind::kAmiga ? "mod" : kind == EModuleKind::kExtended ? "xm" : "it";
}

// The module's file, written once per kind and pattern count.
const std::string& ModuleBenchPath(EModuleKind kind, int patterns) {
  // Static, because the benchmark library may call a benchmark function several times while it
  // settles the iteration count; later calls find the file already written.
  static std::map<std::pair<int, int>, std::unique_ptr<TBenchTemporaryFile>> files;
  // A reference to the map's slot, which is null on the first request, so the assignment below
  // stores the file in the map.
  std::unique_ptr<TBenchTemporaryFile>& file = files[{static_cast<int>(kind), patterns}];
  if (!file) {
    const std::string name = std::to_string(patterns) + "." + ModuleBenchExtension(kind);
    file = std::make_unique<TBenchTemporaryFile>("module-import", name.c_str());
    const std::vector<uint8_t> bytes = kind == EModuleKind::kAmiga      ? AmigaBenchBytes(patterns)
                                       : kind == EModuleKind::kExtended ? ExtendedBenchBytes(patterns)
                                                                        : ImpulseBenchBytes(patterns);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a loader opens the path.
    std::ofstream(file->Path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return file->Path();
}

// The importer's core as ImportXxxModule runs it: the file opened, a new song, the song read.
bool ImportBenchModule(EModuleKind kind, const std::string& path) {
  const TString filePath(path.c_str());
  TFile file(filePath);
  if (!file.Open(TFile::kModeRead)) {
    return false;
  }
  const TPtr<TKorvaneSong> song(new TKorvaneSong(4));
  // A refusal by the reader becomes a false result; exceptions of other types pass through to the
  // caller.
  try {
    switch (kind) {
      case EModuleKind::kAmiga:
        ReadAmigaModule(file, *song);
        break;
      case EModuleKind::kExtended:
        CheckExtendedModuleHeader(file);
        ReadExtendedModule(file, *song, filePath);
        break;
      case EModuleKind::kImpulse:
        ReadImpulseModule(file, *song);
        break;
    }
  } catch (const TReadableException&) {
    return false;
  }
  // The benchmarks ask for 8 or 80 patterns, so a song left with one or none counts as a failed
  // import instead of a fast one.
  return song->PatternPool().NumberOfPatterns() > 1;
}

void BM_ModuleImport(benchmark::State& state, EModuleKind kind) {
  StartImportBenchFramework();
  const std::string& path = ModuleBenchPath(kind, static_cast<int>(state.range(0)));
  // Opening the file and creating and destroying the song are part of the measured time.
  for (auto _ : state) {
    if (!ImportBenchModule(kind, path)) {
      state.SkipWithError("the import failed");
      break;
    }
  }
}

void BM_ModuleLoadOfTheLibrary(benchmark::State& state, EModuleKind kind) {
#if LUMBO_BENCH_HAVE_LIBXMP
  const std::string& path = ModuleBenchPath(kind, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new context for each iteration, so its setup and teardown are timed, as the new song is in
    // the import.
    const xmp_context context = xmp_create_context();
    const int failed = xmp_load_module(context, path.c_str());
    // Only a loaded module is released, but the context is freed on both paths, before the loop
    // can be left.
    if (failed == 0) {
      xmp_release_module(context);
    }
    xmp_free_context(context);
    if (failed != 0) {
      state.SkipWithError("the library refused the module");
      break;
    }
  }
#else
  (void)kind;
  state.SkipWithError("libxmp is not installed (scripts/install-deps installs libxmp-dev)");
#endif
}

// The argument is the pattern count read through state.range(0). Each import is followed by its
// baseline with the same arguments, and the pair 8 and 80 shows how the time grows.
BENCHMARK_CAPTURE(BM_ModuleImport, Mod, EModuleKind::kAmiga)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleLoadOfTheLibrary, Mod, EModuleKind::kAmiga)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleImport, Xm, EModuleKind::kExtended)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleLoadOfTheLibrary, Xm, EModuleKind::kExtended)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleImport, It, EModuleKind::kImpulse)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ModuleLoadOfTheLibrary, It, EModuleKind::kImpulse)->Arg(8)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
