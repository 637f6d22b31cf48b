// Every loader of the old binary formats on every form of damage its seeds can take: each
// truncation and 200 byte flips from a fixed seed (fewer of both for the song files, whose every
// load reads and converts a whole song of 128 instruments). A load must succeed or refuse with a
// TReadableException that has a text; the sanitizers see everything else. The seeds
// themselves load without a refusal.

#include "model/hooks/ModelSleep.h"
#include "tests/formats/documents/import/ModuleImportFixtures.h"
#include "tests/formats/documents/legacy/LegacyDeviceLoaders.h"
#include "tests/formats/documents/legacy/LegacyInstrumentWriter.h"
#include "tests/formats/documents/legacy/LegacyPatternLoaders.h"
#include "tests/formats/documents/legacy/LegacySongWriter.h"
#include "tests/formats/legacy/LegacyLoaderCase.h"
#include "tests/formats/legacy/LegacyValuesLoader.h"
#include "tests/model/LegacyPluginChunkLoader.h"
#include "tests/model/PatternTrackSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One entry per loader.
const TLegacyLoaderCase* const kLegacySeedTestLoaders[] = {
    &kLegacyValuesLoader,
    &kLegacyPluginChunkLoader,
    &kLegacyPatternsLoader,
    &kLegacyPatternCellsLoader,
    &kLegacyDspChainFileLoader,
    &kLegacyEnvelopesLoader,
    &kLegacyInstrumentFileLoader,
    &kLegacySongFileLoader,
    &kAmigaModuleLoader,
    &kExtendedModuleLoader,
    &kExtendedInstrumentLoader,
    &kImpulseModuleLoader,
};

void SkipLegacySeedPause(int) {}

class LegacySeedTest : public PatternTrackTest, public ::testing::WithParamInterface<const TLegacyLoaderCase*> {
protected:
  void SetUp() override {
    PatternTrackTest::SetUp();
    SetModelSleep(&SkipLegacySeedPause);
  }
  void TearDown() override {
    SetModelSleep(nullptr);
    PatternTrackTest::TearDown();
  }
};

TEST_P(LegacySeedTest, DamagedSeedsLoadOrRefuseWithAText) {
  const TLegacyLoaderCase& loader = *GetParam();
  const std::vector<TLegacySeed> seeds = loader.mSeeds();
  ASSERT_FALSE(seeds.empty());
  for (const TLegacySeed& seed : seeds) {
    SCOPED_TRACE(seed.mName);
    const std::optional<TString> refusal = RunLegacyLoader(loader, seed.mBytes);
    EXPECT_FALSE(refusal.has_value()) << SongUtf8(refusal.value_or(TString()));
    int refused = 0;
    const TLegacyLoaderRun run(loader);
    const std::vector<std::vector<uint8_t>> mutations = LegacyMutations(seed.mBytes, loader.mFlips, loader.mTruncationStride);
    for (std::size_t i = 0; i < mutations.size(); ++i) {
      const std::optional<TString> outcome = RunLegacyLoader(loader, mutations[i]);
      if (outcome) {
        ++refused;
        ASSERT_FALSE(outcome->IsEmpty()) << "mutation " << i;
      }
    }
    // The empty truncation at least holds none of a seed's fields.
    EXPECT_GE(refused, 1);
    PumpUntilIdle();
  }
}

INSTANTIATE_TEST_SUITE_P(Loaders, LegacySeedTest, ::testing::ValuesIn(kLegacySeedTestLoaders),
                         [](const ::testing::TestParamInfo<const TLegacyLoaderCase*>& info) {
                           return std::string(info.param->mName);
                         });

}  // namespace
