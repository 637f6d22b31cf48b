#pragma once

// The upgrade translators of the program's document kinds, registered once per API start-up
// (after the other start-up registrations) and cleared with the document framework's
// registries when the API is finalised, so that a later start-up registers them again.
//
//   RegisterAllDocumentTranslators();
//   CurrentDocumentVersion(TString(u"InstrumentPhrase"));   // 3
//
// Each kind's translator has one step per change of its XML form; the number of steps is the
// "doc_version" its documents are saved with. Registration runs on the start-up thread; loads
// only read the translators afterwards.

// The instruments ("Instrument", then "KorvaneInstrument" continuing it), the device chains
// ("FilterDeviceContainer", then "KorvaneDeviceChain"), the device presets
// ("FilterDevicePreset") and the modulation sets ("SampleModulationSet").
void RegisterInstrumentTranslators();
void RegisterDeviceChainTranslators();
void RegisterDevicePresetTranslator();
void RegisterModulationSetTranslator();

// The four above in this order, then the phrase translator ("InstrumentPhrase", 3 steps, the
// loop-end fix-up at step 1), then the preference document's translator when its owner
// installed one.
void RegisterAllDocumentTranslators();

// The preference document's translator belongs to the layer that owns the preferences; it
// installs the function that builds and registers it (null removes it).
using TPreferenceTranslatorRegistration = void (*)();
void SetPreferenceTranslatorRegistration(TPreferenceTranslatorRegistration registration);
