/*
 * Runs one legacy loader per input on a model environment that is built once and kept for the
 * whole process. RunLegacyInput builds it on first use, before the allocation bound begins, so the
 * set-up is not measured against the input. PrepareProcess has to come earlier still, because the
 * temporary folder is taken from WorkFolder.
 */
#include "fuzz/support/LegacyFuzzing.h"

#include "base/core/WeakPtr.h"
#include "base/instance/SystemGlobals.h"
#include "base/threads/CommandPoolGlobals.h"
#include "base/threads/ThreadCommunicator.h"
#include "base/threads/ThreadManager.h"
#include "document/DocumentClassRegistry.h"
#include "document/DocumentTypeRegistry.h"
#include "model/devices/Envelope.h"
#include "model/devices/FilterDeviceFactory.h"
#include "model/hooks/ModelSleep.h"
#include "model/pattern/PatternLineEffectColumnNode.h"
#include "model/pattern/PatternLineMnemonics.h"
#include "model/pattern/PatternLineNode.h"
#include "model/pattern/PatternLineNoteColumnNode.h"
#include "model/prefs/PlayerPrefs.h"
#include "model/song/SongModelClasses.h"

#include <vector>

namespace fuzz {

namespace {

// Set once and not cleared again, so the singletons and class registrations below are made a
// single time.
bool gLegacyEnvironmentReady = false;

// Stands in for the model's sleep, so pauses cost no fuzzing time.
void SkipLegacyPause(int) {}

}  // namespace

void PrepareLegacyModelEnvironment() {
  if (gLegacyEnvironmentReady) {
    return;
  }
  gLegacyEnvironmentReady = true;
  SetThreadSystemRunning(true);
  TThreadManager::CreateInstance()->OnCreated();
  TThreadCommunicator::CreateInstance()->OnCreated();
  TCommandPoolGlobals::CreateInstance()->OnCreated();
  // Flushes to roles that nobody serves run at once in the caller.
  TThreadCommunicator::Instance()->SetWaitTimes(0.0f, TCommandQueue::kIdleWaitTimeoutMilliseconds);
  // The registry may exist already, so it is created only when it is missing.
  if (!WeakReferenceRegistryExists()) {
    CreateWeakReferenceRegistry();
  }
  TSystemGlobals::CreateInstance()->OnCreated();
  // Taken at this moment: if PrepareProcess had not run yet, the path would stay empty for the
  // rest of the process.
  TSystemGlobals::Instance()->mTemporaryFolderPath = TString(WorkFolder().c_str(), TString::kEncodingUtf8);
  InitDocumentFramework();
  TPlayerPrefs::CreateInstance()->OnCreated();
  RegisterSongModelClasses();
  RegisterDocumentClass<TEnvelope>(TString(u"TEnvelope"));
  RegisterDocumentClass<TPatternLineNode>(TString(u"TPatternLineNode"));
  RegisterDocumentClass<TPatternLineNoteColumnNode>(TString(u"TPatternLineNoteColumnNode"));
  RegisterDocumentClass<TPatternLineEffectColumnNode>(TString(u"TPatternLineEffectColumnNode"));
  InitPatternLineMnemonics();
  TFilterDeviceFactory::CreateInstance()->OnCreated();
  SetModelSleep(&SkipLegacyPause);
}

void WriteLegacySeeds(const TLegacyLoaderCase& loader, const std::string& folder) {
  for (const TLegacySeed& seed : loader.mSeeds()) {
    WriteSeed(folder, seed.mName, seed.mBytes);
  }
}

void RunLegacyInput(const TLegacyLoaderCase& loader, const uint8_t* data, std::size_t size) {
  PrepareLegacyModelEnvironment();
  {
    const TAllocationBound bound(size);
    const std::optional<TString> refusal = RunLegacyLoader(loader, std::vector<uint8_t>(data, data + size));
    // No refusal means the loader accepted the input; a refusal has to carry a text that is not
    // empty.
    Require(!refusal || !refusal->IsEmpty(), "a refused input is told with a text");
  }
  // Runs what the load left queued, so that it does not spill into the next input. The block above
  // has ended, so these commands run without the allocation bound.
  TThreadCommunicator::Instance()->ProcessAllCommands();
}

}  // namespace fuzz
