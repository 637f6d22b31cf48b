// Walking a preset library of 1,000 files the way a preset chooser draws it: PresetCount and
// then every PresetAt, on a node whose cache entry is fresh, against one listing of the same
// folder, in the same run. The ratio is what the cache saves each time a menu is drawn: a
// fresh entry touches no file, so the walk costs the list lookups alone.
//
//   BM_PresetCountAndEveryPresetAt: PresetCount plus PresetAt(0 .. count - 1)
//   BM_ListFolderOnce: TDirectory::FileNames of the folder with the preset pattern, once

#include "base/files/Directory.h"
#include "bench/model/ModelBenchFramework.h"
#include "model/devices/PresetDocumentNode.h"
#include "model/devices/PresetFileCache.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr int kBenchPresetFileCount = 1000;

std::string BenchLibraryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder && *folder ? folder : "/tmp") + "/lumbo-preset-bench-" + std::to_string(::getpid()) + "/";
}

TString BenchPath(const std::string& path) { return TString(path.c_str(), TString::kEncodingUtf8); }

// A node whose user folder holds the 1,000 files and whose factory folder does not exist. Like
// a device, it knows its folders from its construction.
class TBenchPresetNode : public TPresetDocumentNode {
public:
  TBenchPresetNode()
      : mFactoryFolder(BenchPath(BenchLibraryFolder() + "Factory/")),
        mUserFolder(BenchPath(BenchLibraryFolder() + "User/")) {}
  TString PresetTypeName() const override { return TString(u"Bench"); }
  std::vector<TPresetFolder> PresetFolderNames() const override {
    return {{mFactoryFolder, TString(u"Bundled Content")}};
  }
  TDirectory PresetFolderName() const override { return mUserFolder; }
  TString PresetFileFilter() const override { return TString(u"*.xkdp"); }
  TStringDeque PresetFileExtensions() const override { return {TString(u"*.xkdp")}; }
  void ResetToDefaults() override {}
  bool LoadPreset(const TString&) override { return true; }
  bool SavePreset(const TString&) override { return true; }

private:
  const TDirectory mFactoryFolder;
  const TDirectory mUserFolder;
};

// The framework and the instance's cache, with the library on disk.
class TPresetBenchFramework {
public:
  TPresetBenchFramework() {
    StartModelBenchFramework();
    TPresetFileCache::CreateInstance()->OnCreated();
    const std::string user = BenchLibraryFolder() + "User/";
    std::filesystem::create_directories(user);
    for (int i = 0; i < kBenchPresetFileCount; ++i) {
      std::ofstream(user + "Preset " + std::to_string(i) + ".xkdp") << "<FilterDevicePreset/>\n";
    }
    std::atexit([] { std::filesystem::remove_all(BenchLibraryFolder()); });
  }
};

TPresetBenchFramework& PresetBenchFramework() {
  static TPresetBenchFramework framework;
  return framework;
}

void BM_PresetCountAndEveryPresetAt(benchmark::State& state) {
  PresetBenchFramework();
  TPtr<TBenchPresetNode> node(new TBenchPresetNode());
  // The first walk fills the entries; every later one finds them fresh.
  benchmark::DoNotOptimize(node->PresetCount());
  for (auto _ : state) {
    const int count = node->PresetCount();
    for (int i = 0; i < count; ++i) {
      benchmark::DoNotOptimize(node->PresetAt(i));
    }
  }
  state.counters["presets"] = static_cast<double>(node->PresetCount());
}

void BM_ListFolderOnce(benchmark::State& state) {
  PresetBenchFramework();
  const TDirectory folder(BenchPath(BenchLibraryFolder() + "User/"));
  const TStringDeque patterns{TString(u"*.xkdp")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(folder.FileNames(patterns));
  }
}

}  // namespace

BENCHMARK(BM_PresetCountAndEveryPresetAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListFolderOnce)->Unit(benchmark::kMicrosecond);
