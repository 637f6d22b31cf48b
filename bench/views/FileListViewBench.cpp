// Listing a folder of 10,000 sample files in the browser's file list (a new list each time, so
// that every pass reads the folder: the properties of each file, one row per file, the sort by
// name and the rows of the list) against reading the same folder with readdir and fstatat in
// the same run.
//
//   BM_FileListSetDirectory: TFileListView::SetDirectory with "*.wav", sorted by name
//   BM_FileListForcedRefresh: the same list re-listing its folder, keeping its rows
//   BM_ReaddirFstatat: opendir, then fstatat of every entry
// The list's cases run without the folder rows (/0) and with them (/1, as the product's
// browser and the open dialog list: a ".." row and one per sub-folder, of which this folder
// has none).

#include "base/core/WeakPtr.h"
#include "base/files/Directory.h"
#include "base/threads/ThreadRole.h"
#include "gui/core/GuiInputState.h"
#include "views/browser/DiskBrowserView.h"
#include "views/browser/FileListView.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kListBenchFiles = 10000;

// The folder for the program's run, removed at its end.
struct TListBenchFolder {
  TListBenchFolder() {
    const char* temporary = std::getenv("TMPDIR");
    mPath = std::string(temporary && *temporary ? temporary : "/tmp") + "/lumbo-file-list-bench-" +
            std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(mPath);
    for (int i = 0; i < kListBenchFiles; ++i) {
      std::ofstream(mPath + "take " + std::to_string(i) + ".wav") << i;
    }
  }
  ~TListBenchFolder() { std::filesystem::remove_all(mPath); }
  std::string mPath;
};

const TListBenchFolder& ListBenchFolder() {
  static const TListBenchFolder folder;
  return folder;
}

// The GUI role and the weak references that views need, for one benchmark.
class TListBenchGuiScope {
public:
  TListBenchGuiScope() : mRole(kThreadRoleGui), mMadeRegistry(!WeakReferenceRegistryExists()) {
    if (mMadeRegistry) {
      CreateWeakReferenceRegistry();
    }
  }
  ~TListBenchGuiScope() {
    ForgetGuiInputState();
    if (mMadeRegistry) {
      DeleteWeakReferenceRegistry();
    }
  }

private:
  TScopedThreadRole mRole;
  bool mMadeRegistry;
};

class TListBenchBrowser : public TDiskBrowserView {
public:
  TFileListView* FileListView() const override { return nullptr; }
  TDirectoryListView* DirectoryListView() const override { return nullptr; }
  TPtr<TFileListViewNode> CreateFileNode(const TDirectory& folder, TFileProperties* properties) override {
    return new TAudioFileNode(folder, properties);
  }
  bool ShowSize() const override { return true; }
  bool ShowModificationDate() const override { return true; }
  void ReloadFileList(bool) override {}
  void Rescan(bool) override {}
};

void BM_FileListSetDirectory(benchmark::State& state) {
  const TListBenchGuiScope scope;
  const TDirectory folder(TString(ListBenchFolder().mPath.c_str()));
  {
    const TPtr<TListBenchBrowser> browser = new TListBenchBrowser();
    const int foldersShown = static_cast<int>(state.range(0));
    for (auto _ : state) {
      TPtr<TFileListView> list = new TFileListView(browser.Get());
      list->mFoldersShown = foldersShown;
      list->SetFilePatterns({TString(u"*.wav")}, {}, false, TDiskBrowserView::kSortAlphabetic, false);
      list->SetDirectory(folder);
      if (list->ItemCount() != kListBenchFiles + foldersShown) {
        state.SkipWithError("the list misses files");
        break;
      }
      benchmark::DoNotOptimize(list.Get());
    }
  }
}
BENCHMARK(BM_FileListSetDirectory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A forced re-listing of the shown folder: every row is matched with the row of its name
// from the listing before, which is kept.
void BM_FileListForcedRefresh(benchmark::State& state) {
  const TListBenchGuiScope scope;
  const TDirectory folder(TString(ListBenchFolder().mPath.c_str()));
  {
    const TPtr<TListBenchBrowser> browser = new TListBenchBrowser();
    TPtr<TFileListView> list = new TFileListView(browser.Get());
    list->mFoldersShown = static_cast<int>(state.range(0));
    list->SetFilePatterns({TString(u"*.wav")}, {}, false, TDiskBrowserView::kSortAlphabetic, false);
    list->SetDirectory(folder);
    for (auto _ : state) {
      list->RefreshTree(1);
      benchmark::DoNotOptimize(list->ItemCount());
    }
  }
}
BENCHMARK(BM_FileListForcedRefresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ReaddirFstatat(benchmark::State& state) {
  const std::string& path = ListBenchFolder().mPath;
  for (auto _ : state) {
    DIR* folder = ::opendir(path.c_str());
    int64_t bytes = 0;
    int count = 0;
    while (const dirent* entry = ::readdir(folder)) {
      struct stat status {};
      if (::fstatat(::dirfd(folder), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode)) {
        bytes += status.st_size;
        ++count;
      }
    }
    ::closedir(folder);
    if (count != kListBenchFiles) {
      state.SkipWithError("readdir misses files");
      break;
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ReaddirFstatat)->Unit(benchmark::kMillisecond);

}  // namespace
