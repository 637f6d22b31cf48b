/*
 * Runs the preset file cache under two threads: one announces folder changes in a loop while the
 * test thread builds 48 entries and asks for their lists three times over. Afterwards each key
 * gets one more announcement, from a thread that is joined before the entry is looked at, so a
 * missing stale mark cannot be blamed on timing.
 */
#include "base/files/FolderChanges.h"
#include "model/devices/PresetFileCache.h"
#include "tests/model/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class PresetFileCacheConcurrencyTest : public PresetTest {};

// File threads save and delete too: their announcements reach the cache while the GUI thread
// adds entries and rebuilds lists.
TEST_F(PresetFileCacheConcurrencyTest, AnnouncementsFromAnotherThreadOnlyMarkEntriesStale) {
  constexpr int kKeyCount = 48;
  for (int i = 0; i < kKeyCount; ++i) {
    WriteFileQuietly("K" + std::to_string(i) + "/p.xkdp");
  }
  std::atomic<bool> done{false};
  std::thread announcer([&] {
    // Even if the passes below finish early, the loop runs at least 48 rounds, so each key is
    // announced once or more.
    for (int round = 0; !done.load() || round < kKeyCount; ++round) {
      NotifyFolderChanged(SandboxFolder("K" + std::to_string(round % kKeyCount) + "/Sub/"));
    }
  });
  const TStringDeque patterns{TString(u"*.xkdp")};
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < kKeyCount; ++i) {
      const TDirectory key = SandboxFolder("K" + std::to_string(i) + "/");
      const std::vector<TPresetInfo>& presets =
          TPresetFileCache::Instance()->GetPresets(key, {{key, TString(u"Lib")}}, patterns, {});
      ASSERT_EQ(Names(presets), (std::vector<std::string>{"Lib:p"}));
    }
  }
  done = true;
  announcer.join();

  // Every entry still hears: an announcement inside a key makes it stale.
  for (int i = 0; i < kKeyCount; ++i) {
    const TDirectory key = SandboxFolder("K" + std::to_string(i) + "/");
    TPresetFileCache::Instance()->GetPresets(key, {{key, TString(u"Lib")}}, patterns, {});
    // A fresh entry first, so that the mark checked below can come from this announcement alone.
    ASSERT_FALSE(TPresetFileCache::Instance()->FindEntry(key)->IsStale());
    std::thread([&] { NotifyFolderChanged(SandboxFolder("K" + std::to_string(i) + "/Sub/")); }).join();
    EXPECT_TRUE(TPresetFileCache::Instance()->FindEntry(key)->IsStale()) << i;
  }
}

}  // namespace
