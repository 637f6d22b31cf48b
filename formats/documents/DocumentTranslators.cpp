/*
 * Registers the upgrade steps that documents of older versions pass through when loaded. One call
 * covers instruments, device chains, device presets, modulation sets and phrases, then runs the
 * preferences' registration through a stored function pointer.
 */
#include "formats/documents/DocumentTranslators.h"

#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "formats/documents/DocumentFixups.h"

#include <atomic>

namespace {

std::atomic<TPreferenceTranslatorRegistration> gPreferenceTranslatorRegistration{nullptr};

constexpr int kPhraseTranslatorSteps = 3;
constexpr int kPhraseLoopEndStep = 1;

void RegisterPhraseTranslator() {
  const TPtr<TDocumentTranslator> translator(new TDocumentTranslator());
  for (int step = 0; step < kPhraseTranslatorSteps; ++step) {
    translator->AddTranslatorStep();
    // Steps count from 0, so the second of the three carries the fix-up, added before that step is
    // committed.
    if (step == kPhraseLoopEndStep) {
      translator->AddPostLoadFixup(&FixUpPhraseV1);
    }
    translator->CommitStep();
  }
  RegisterDocumentTranslator(TString(u"InstrumentPhrase"), translator);
}

}  // namespace

void SetPreferenceTranslatorRegistration(TPreferenceTranslatorRegistration registration) {
  gPreferenceTranslatorRegistration.store(registration, std::memory_order_release);
}

void RegisterAllDocumentTranslators() {
  RegisterInstrumentTranslators();
  RegisterDeviceChainTranslators();
  RegisterDevicePresetTranslator();
  RegisterModulationSetTranslator();
  RegisterPhraseTranslator();
  // The pointer must be set before this call; while it is null, preferences are skipped.
  if (const TPreferenceTranslatorRegistration registration =
          gPreferenceTranslatorRegistration.load(std::memory_order_acquire)) {
    registration();
  }
}
