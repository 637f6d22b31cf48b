/*
 * Builds instrument documents of chosen versions, upgrades them and checks the result in two ways.
 * One way runs the upgrade steps on the XML and reads the resulting file with XPath, sometimes
 * stopping after a given step to see what it left behind. The other loads the document into
 * TKorvaneInstrument and checks the object, which also covers the fix-ups that need a loaded
 * instrument. Step N applies to a document whose doc_version is N or less, so tests of a single
 * step try the versions on both sides of that border. The expected numbers belong to documents
 * written inside the tests or to the fixtures InstrumentVersion0.xml and InstrumentVersion15.xml,
 * so fixture and expectation must change together.
 */
#include "model/instrument/InstrumentGlobalProperties.h"
#include "model/instrument/InstrumentMacroParameter.h"
#include "model/instrument/InstrumentParameterMapping.h"
#include "model/instrument/SampleSplitMapping.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/phrase/InstrumentPhraseGenerator.h"
#include "model/phrase/InstrumentPhraseTriggerOptions.h"
#include "tests/formats/documents/UpgradeStepsTestSupport.h"
#include "tests/model/ModulationTestSupport.h"

namespace {

// Adds to the upgrade fixture a way to look at the loaded object instead of the upgraded XML.
// Changes made by a fix-up after reading don't show in the text the XPath checks see, so those
// tests go through LoadedInstrument.
class InstrumentUpgradeStepsTest : public UpgradeStepsTest {
protected:
  // An instrument document of the version with the given content, loaded into the instrument
  // class (the steps, the reading, then the fix-ups of the same steps).
  TPtr<TKorvaneInstrument> LoadedInstrument(int version, const std::string& content) {
    // The name is the same for each call, so a later call overwrites the earlier document. That
    // works because the earlier one has been read by the time the call returns.
    const std::string path = UserPath("Loaded.xml");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file. A named stream would still be open, perhaps with unwritten text, when the
    // load below reads the path.
    std::ofstream(path) << "<KorvaneInstrument doc_version=\"" << version << "\">" << content << "</KorvaneInstrument>";
    // A new instrument for each call keeps the version loops below independent: nothing loaded for
    // one version can show up in the checks of the next.
    const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
    instrument->LoadFromXmlFile(TString(path.c_str()));
    return instrument;
  }
};

// The current version equals the number of steps because they count from 0: the last one, step 33,
// turns a version 33 document into version 34. A new step raises both numbers here and the 34 and
// 35 written into other tests below.
TEST_F(InstrumentUpgradeStepsTest, BothNamesReportThirtyFourSteps) {
  EXPECT_EQ(CurrentDocumentVersion(TString(u"Instrument")), 34);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"KorvaneInstrument")), 34);
}

// The last argument stops the upgrade after that step, here step 0, so the old layout is still in
// place: envelopes under Envelopes and samples directly under Samples. Later steps move both.
TEST_F(InstrumentUpgradeStepsTest, TheOldestStepsRenameFlagsAndSampleFields) {
  const std::string path = UpgradedText(UpgradeFixture("InstrumentVersion0.xml"), "step0.xml", 0);
  EXPECT_EQ(Value(path, "string(//Envelopes/Volume/IsActive)"), "true");
  EXPECT_EQ(Value(path, "string(//Envelopes/Volume/SustainIsActive)"), "false");
  EXPECT_EQ(Value(path, "string(//Envelopes/Cutoff/AutoAmp/IsActive)"), "true");
  // Counts can't be negative, so a sum of 0 proves that neither old name is left anywhere in the
  // document.
  EXPECT_EQ(Value(path, "count(//State) + count(//Sustain)"), "0");
  EXPECT_EQ(Value(path, "string(//Samples/Sample/FileName)"), "a.wav");
  EXPECT_EQ(Value(path, "string(//Samples/Sample/BeatSyncIsActive)"), "false");
}

// Takes the version 0 fixture through the whole chain, first as XML and then through the
// instrument class. XPath's string() gives the text of the first match and an empty string for no
// match, so a comparison with a non-empty value also proves that the element exists.
TEST_F(InstrumentUpgradeStepsTest, AnOldInstrumentRunsAllStepsAndLoads) {
  const std::string text = UpgradeFixture("InstrumentVersion0.xml");
  const std::string path = UpgradedFixture("InstrumentVersion0.xml");
  EXPECT_EQ(XmllintElementNames(path, "/*"), std::vector<std::string>{"KorvaneInstrument"});
  // MIDI output: base note 60 is a transpose of -12, channel 1 is 0; no flag left.
  EXPECT_EQ(Value(path, "string(//MidiGenerator/Transpose)"), "-12");
  // The document counts channels from 1 in the old form and from 0 in the new one, so a stored 1
  // has to read 0 here.
  EXPECT_EQ(Value(path, "string(//MidiGenerator/Channel)"), "0");
  EXPECT_EQ(Value(path, "count(//MidiGenerator/IsActive) + count(//MidiInputProperties/IsActive)"), "0");
  EXPECT_EQ(Value(path, "string(//PluginGenerator/Transpose)"), "0");
  EXPECT_EQ(Value(path, "string(//PluginGenerator/Channel)"), "2");
  // The plug-in: the emptied wrapper went, the device holds identifier and display name.
  EXPECT_EQ(Value(path, "count(//PluginGenerator/PluginDevice)"), "1");
  EXPECT_EQ(Value(path, "string(//PluginGenerator/PluginDevice/@type)"), "AudioPluginDevice");
  EXPECT_EQ(Value(path, "string(//PluginDevice/PluginIdentifier)"), "Strings");
  EXPECT_EQ(Value(path, "string(//PluginDevice/PluginDisplayName)"), "Strings");
  EXPECT_EQ(Value(path, "string(//PluginDevice/PluginType)"), "VST");
  EXPECT_EQ(Value(path, "count(//PluginDevice/PlugUniqueId)"), "0");
  EXPECT_EQ(Value(path, "string(//PluginDevice/ParameterChunkType)"), "ParameterBag");
  EXPECT_EQ(Value(path, "string(//PluginDevice/Parameters/Parameter)"), "0.5");
  // The new-note action lands in each of the three samples.
  EXPECT_EQ(Value(path, "count(//SampleGenerator/Samples/Sample/NewNoteAction)"), "3");
  // The absolute path looks only at direct children of the root, so the three copies inside the
  // samples don't count. The value has to leave its old place and not just be copied.
  EXPECT_EQ(Value(path, "count(/KorvaneInstrument/NewNoteAction)"), "0");
  EXPECT_EQ(Value(path, "string(//SampleGenerator/Samples/Sample[1]/@type)"), "Sample");
  // The split map keeps its old mappings under the new names and gets the preset fields.
  EXPECT_EQ(Value(path, "count(//SampleGenerator/SplitMap/NoteOnMappings/NoteOnMapping)"), "1");
  EXPECT_EQ(Value(path, "string(//SampleGenerator/SplitMap/SelectedPresetName)"), "Init");
  EXPECT_EQ(Value(path, "string(//SampleGenerator/Samples/Sample[2]/SelectedPresetIsModified)"), "true");
  // The first set: its name, the mixer first, then the devices made of the envelopes.
  const std::string set = "//SampleGenerator/ModulationSets/ModulationSet";
  EXPECT_EQ(Value(path, "string(" + set + "/Name)"), "Set 01");
  EXPECT_EQ(Value(path, "string(" + set + "/FilterType)"), "3");
  EXPECT_EQ(Value(path, "string(" + set + "/FilterBankVersion)"), "2");
  // Compares names in document order. The order matters beyond looks, since mappings address a
  // device by its index in this list.
  EXPECT_EQ(XmllintElementNames(path, set + "/Devices/*"),
            (std::vector<std::string>{"SampleMixerModulationDevice", "SampleEnvelopeModulationDevice",
                                      "SampleEnvelopeModulationDevice", "SampleLfoModulationDevice",
                                      "SampleAutoAmpModulationDevice"}));
  // The envelopes stay where their target elements were; the moved LFOs and auto-amps follow.
  EXPECT_EQ(Value(path, "string(" + set + "/Devices/SampleEnvelopeModulationDevice[2]/Target)"), "Cutoff");
  // The LFO made by step 13: mode "Off" became an inactive "Sin"; it keeps its frequency.
  const std::string lfo = set + "/Devices/SampleLfoModulationDevice";
  EXPECT_EQ(Value(path, "string(" + lfo + "/Mode)"), "Sin");
  // XPath results are compared as text, so the spelling counts: "0" would fail here although it is
  // the same number.
  EXPECT_EQ(Value(path, "string(" + lfo + "/IsActive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(" + lfo + "/Frequency/Value)"), "2");
  EXPECT_EQ(Value(path, "count(" + lfo + "/TempoSynced)"), "0");
  // The temp attribute marks devices made by step 13. Later steps tell them from LFOs that were
  // already in the document by this mark, and the version 15 test below selects by it.
  EXPECT_EQ(Value(path, "string(" + lfo + "/@temp)"), "true");
  EXPECT_EQ(Value(path, "string(" + set + "/Devices/SampleAutoAmpModulationDevice/Amount/Value)"), "0.5");
  // Note ranges of -1.
  EXPECT_EQ(Value(path, "string(//MidiInputProperties/NoteRangeStart)"), "0");
  EXPECT_EQ(Value(path, "string(//MidiInputProperties/NoteRangeEnd)"), "119");

  // The same file loads into the instrument class and saves the current version.
  const std::string file = UserPath("Old.xml");
  // Writes the original text, not the upgraded file, so the class has to run the steps itself when
  // it loads.
  std::ofstream(file) << text;
  const TPtr<TKorvaneInstrument> instrument(new TKorvaneInstrument());
  instrument->LoadFromXmlFile(TString(file.c_str()));
  EXPECT_EQ(Utf8(instrument->mName.Value()), "Old Keys");
  EXPECT_EQ(instrument->SampleGenerator().Samples().Count(), 3);
  // The search text stops before the closing bracket, so further attributes on the root element
  // don't break the match.
  EXPECT_NE(SavedText(*instrument, 0).find("<KorvaneInstrument doc_version=\"34\""), std::string::npos);
}

// Runs the same version 12 text up to steps 13, 14 and 15 in turn and looks at the state after
// each. The intermediate forms need this: the mixer device that step 14 adds is gone again after
// step 15, so a check of the final document couldn't see it.
TEST_F(InstrumentUpgradeStepsTest, StepsThirteenToFifteenBuildTheModulationDevicesAndTakeTheMixerApart) {
  const std::string text = "<KorvaneInstrument doc_version=\"12\"><SampleEnvelopes><Volume><Decay>5</Decay>"
                           "<Lfo1><Frequency>1</Frequency><Amplitude>1</Amplitude><Dephase>0</Dephase></Lfo1>"
                           "<Lfo2><Frequency>3</Frequency></Lfo2></Volume><FilterType>4</FilterType>"
                           "</SampleEnvelopes><Samples/></KorvaneInstrument>";
  // Each of the three upgrades starts again from the version 12 text and writes its own file, so
  // this one runs steps 12 and 13, and the next runs 12 to 14.
  const std::string step13 = UpgradedText(text, "step13.xml", 13);
  const std::string devices = "//SampleGenerator/Modulations/Devices/Device";
  // Volume holds one envelope, given by its Decay, and two LFOs, which makes 1 + 2 = 3 devices.
  // The envelope comes first and the LFOs keep their order.
  EXPECT_EQ(Value(step13, "count(" + devices + ")"), "3");
  EXPECT_EQ(Value(step13, "string(" + devices + "[1]/@type)"), "SampleEnvelopeModulationDevice");
  EXPECT_EQ(Value(step13, "string(" + devices + "[2]/@type)"), "SampleLfoModulationDevice");
  EXPECT_EQ(Value(step13, "string(" + devices + "[3]/@type)"), "SampleLfoModulationDevice");
  EXPECT_EQ(Value(step13, "count(" + devices + "[Target='Volume' and @temp='true'])"), "3");
  // The source LFOs have no active flag at all, so the step itself has to add it.
  EXPECT_EQ(Value(step13, "count(" + devices + "[@type='SampleLfoModulationDevice' and IsActive='true'])"), "2");
  // Device 2 is made of Lfo1, the one that gives all three numbers. Each moves from plain text
  // into a Value child, so Frequency 1 becomes Frequency/Value.
  for (const std::string value : {"Frequency", "Amplitude", "Dephase"}) {
    EXPECT_EQ(Value(step13, "count(" + devices + "[2]/" + value + "/Value)"), "1") << value;
  }
  EXPECT_EQ(Value(step13, "string(" + devices + "[1]/Decay/Value)"), "5");

  const std::string step14 = UpgradedText(text, "step14.xml", 14);
  EXPECT_EQ(Value(step14, "count(" + devices + "[@type='SampleMixerModulationDevice']/FilterType)"), "1");
  const std::string step15 = UpgradedText(text, "step15.xml", 15);
  // The stored filter type 4 goes up by one to 5, and it now sits directly under Modulations
  // instead of in the mixer device.
  EXPECT_EQ(Value(step15, "string(//Modulations/FilterType)"), "5");
  EXPECT_EQ(Value(step15, "string(//Modulations/UseOldFilters)"), "false");
  EXPECT_EQ(Value(step15, "count(" + devices + "[@type='SampleMixerModulationDevice'])"), "0");
}

// Starts at version 15, so step 14 doesn't run and the devices are already in the document. This
// covers the steps that rework existing devices, where the version 0 test covers devices made from
// old envelopes.
TEST_F(InstrumentUpgradeStepsTest, ALaterInstrumentGetsNormalisedTimesSetsAndPlaybackModes) {
  const std::string path = UpgradedFixture("InstrumentVersion15.xml");
  const std::string devices = "//ModulationSet/Devices";
  EXPECT_EQ(XmllintElementNames(path, devices + "/*"),
            (std::vector<std::string>{"SampleMixerModulationDevice", "SampleAhdsrModulationDevice",
                                      "SampleLfoModulationDevice", "SampleLfoModulationDevice"}));
  EXPECT_EQ(Value(path, "string(" + devices + "/SampleMixerModulationDevice/Volume/Value)"), "0.9");
  const std::string ahdsr = devices + "/SampleAhdsrModulationDevice";
  EXPECT_EQ(Value(path, "string(" + ahdsr + "/TempoSynced)"), "true");
  EXPECT_EQ(Value(path, "string(" + ahdsr + "/Attack/Value)"), "1.0");
  EXPECT_EQ(Value(path, "string(" + ahdsr + "/Decay/Value)"), "0.5");
  EXPECT_EQ(Value(path, "string(" + ahdsr + "/Release/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(" + ahdsr + "/IsActive/Value)"), "1.0");
  // The device step 13 made keeps its frequency; the other LFO's times are normalised.
  EXPECT_EQ(Value(path, "string(" + devices + "/SampleLfoModulationDevice[@temp]/Frequency/Value)"), "2");
  // The missing TempoSynced shows that the step which normalises times passed over this device.
  // The LFO without the mark gets the field, as checked below.
  EXPECT_EQ(Value(path, "count(" + devices + "/SampleLfoModulationDevice[@temp]/TempoSynced)"), "0");
  EXPECT_EQ(Value(path, "string(" + devices + "/SampleLfoModulationDevice[not(@temp)]/Frequency/Value)"), "1.0");
  EXPECT_EQ(Value(path, "string(" + devices + "/SampleLfoModulationDevice[not(@temp)]/Delay/Value)"), "0.5");
  EXPECT_EQ(Value(path, "string(" + devices + "/SampleLfoModulationDevice[not(@temp)]/TempoSynced)"), "true");
  EXPECT_EQ(Value(path, "string(//ModulationSet/FilterBankVersion)"), "2");
  EXPECT_EQ(Value(path, "string(//ModulationSet/FilterType)"), "2");
  EXPECT_EQ(Value(path, "string(//ModulationSet/Name)"), "Set 01");
  // NoteRangeEnd 100 stays.
  EXPECT_EQ(Value(path, "string(//MidiInputProperties/NoteRangeEnd)"), "100");
  // Mappings into a modulation set follow the mixer; others keep their index.
  EXPECT_EQ(Value(path, "string(//Mapping[DestChainType='ModulationSet']/DestDeviceIndex)"), "3");
  // The second half of the rule: only mappings into a modulation set count the mixer in front.
  // Shifting this one too would point it at the wrong device of the sample's effect chain.
  EXPECT_EQ(Value(path, "string(//Mapping[DestChainType='SampleDSP']/DestDeviceIndex)"), "2");
  // The phrase generator.
  EXPECT_EQ(Value(path, "string(//PhraseGenerator/PlaybackMode)"), "Keymap");
  EXPECT_EQ(Value(path, "count(//PhraseMap/MappingsEnabled)"), "0");
  EXPECT_EQ(Value(path, "string(//PhraseMap/Mappings/Mapping/TriggerOptions/KeyTracking)"), "Transpose");
  // Counts the child elements of any name, so an option added to the trigger options by a new step
  // shows up here as a wrong number.
  EXPECT_EQ(Value(path, "count(//PhraseMap/Mappings/Mapping/TriggerOptions/*)"), "3");
  EXPECT_EQ(Value(path, "string(//PhraseMap/Mappings/Mapping/NoteStart)"), "0");
  // The split map that exists gets the two preset fields.
  EXPECT_EQ(Value(path, "count(//SampleGenerator/SplitMap)"), "1");
  EXPECT_EQ(Value(path, "string(//SampleGenerator/SplitMap/SelectedPresetIsModified)"), "true");
  EXPECT_EQ(Value(path, "string(//SampleGenerator/DeviceChains/DeviceChain/SelectedPresetName)"), "Init");
  // Play modes of the chains' LFOs and the Rodudi mappings.
  EXPECT_EQ(Value(path, "string(//DeviceChain/Devices/LfoDevice/CustomEnvelope/PlayMode)"), "Lines");
  EXPECT_EQ(Value(path, "string(//RodudiDevice/Macro1/Mappings/Mapping/DestChainIndex)"), "0");
}

// Covers the step that replaces the MappingsEnabled switch by a playback mode, and the one that
// adds a split map to a sample generator without one.
TEST_F(InstrumentUpgradeStepsTest, PlaybackModesFollowTheOldMappingSwitch) {
  struct TPlaybackModeCase {
    const char* mName;
    const char* mPhraseMap;
    const char* mMode;
  };
  // The switch alone doesn't decide the mode. When true it gives Keymap with a mapping present,
  // but Selective when the Mappings element is missing; when false it gives Off.
  const TPlaybackModeCase cases[] = {
      {"enabled with mappings", "<MappingsEnabled>true</MappingsEnabled><Mappings><Mapping/></Mappings>", "Keymap"},
      {"disabled", "<MappingsEnabled>false</MappingsEnabled><Mappings/>", "Off"},
      {"no mappings element", "<MappingsEnabled>true</MappingsEnabled>", "Selective"},
  };
  for (const TPlaybackModeCase& test : cases) {
    // Without a step number the upgrade runs to the current version, here from 26. The cases share
    // one file name, so each has to be checked before the next one is written.
    const std::string path = UpgradedText(std::string("<KorvaneInstrument doc_version=\"26\"><PhraseGenerator><PhraseMap>") +
                                          test.mPhraseMap + "</PhraseMap></PhraseGenerator></KorvaneInstrument>",
                                      "modes.xml");
    EXPECT_EQ(Value(path, "string(//PhraseGenerator/PlaybackMode)"), test.mMode) << test.mName;
  }
  // Version 30 with an empty sample generator: the split map has to be created together with its
  // preset fields, while the version 15 document above only has the fields added to the map it
  // has.
  const std::string added =
      UpgradedText("<KorvaneInstrument doc_version=\"30\"><SampleGenerator/></KorvaneInstrument>", "split.xml");
  EXPECT_EQ(Value(added, "string(//SampleGenerator/SplitMap/SelectedPresetName)"), "Init");
  EXPECT_EQ(Value(added, "string(//SampleGenerator/SplitMap/SelectedPresetIsModified)"), "true");
}

// The version 34 document still carries MappingsEnabled, which an earlier step would turn into a
// playback mode. It gives a rule something to change, so one that ran by mistake would be noticed.
// Version 35 is the first number above the current one.
TEST_F(InstrumentUpgradeStepsTest, ACurrentInstrumentRunsNothingAndANewerOneIsRefused) {
  ExpectNoRuleRuns("<KorvaneInstrument doc_version=\"34\"><PhraseGenerator><PhraseMap><MappingsEnabled>true"
                   "</MappingsEnabled></PhraseMap></PhraseGenerator></KorvaneInstrument>");
  const TPtr<TKorvaneInstrument> newer(new TKorvaneInstrument());
  ExpectRefusedAsNewer(*newer, "<KorvaneInstrument doc_version=\"35\"/>");
}

// Each block loads the same content just below, at and just above the number of a step. A document
// whose version equals the step's number still gets its fix-up, so the conditions use <= and not
// <.
TEST_F(InstrumentUpgradeStepsTest, FixupsRunAfterLoadingOnlyForDocumentsOlderThanTheirStep) {
  // Step 20: without plug-in and MIDI output the samples' page.
  for (const int version : {19, 20, 21, 34}) {
    // The document names the plug-in page but holds no plug-in. Versions 19 and 20 therefore end
    // on the samples' page, while 21 and 34 keep the page as stored.
    const TPtr<TKorvaneInstrument> instrument = LoadedInstrument(version, "<ActiveGeneratorTab>Plugin</ActiveGeneratorTab>");
    EXPECT_EQ(instrument->GetActiveGeneratorTab(), version <= 20 ? TKorvaneInstrument::kActiveGeneratorSamples
                                                                 : TKorvaneInstrument::kActiveGeneratorPlugin)
        << version;
  }
  // Step 19: the macros' names.
  const std::string named = "<GlobalProperties><Macro0><Name>Lead</Name></Macro0><Macro7><Name>Wah</Name></Macro7>"
                            "</GlobalProperties>";
  // Versions 18 and 19 lose the stored names and show the default ones, which count from 1: macro
  // 0 is "Macro 1" and macro 7 is "Macro 8". Version 20 keeps "Lead" and "Wah".
  for (const int version : {18, 19, 20}) {
    const TPtr<TKorvaneInstrument> instrument = LoadedInstrument(version, named);
    TInstrumentGlobalProperties& properties = instrument->GlobalProperties();
    EXPECT_EQ(Utf8(properties.GetMacro(0)->GetShownName()), version <= 19 ? "Macro 1" : "Lead") << version;
    EXPECT_EQ(Utf8(properties.GetMacro(7)->GetShownName()), version <= 19 ? "Macro 8" : "Wah") << version;
  }
  // Step 22: the macros' stored parameter indices move up by one.
  const std::string mapped = "<GlobalProperties><Macro2><Mappings><Mapping><DestChainType>SampleDSP</DestChainType>"
                             "<DestChainIndex>0</DestChainIndex><DestDeviceIndex>1</DestDeviceIndex>"
                             "<DestParameterIndex>4</DestParameterIndex></Mapping></Mappings></Macro2></GlobalProperties>";
  // The stored index 4 becomes 5 for versions 21 and 22 and stays 4 for 23. The move must happen
  // exactly once, since a second one would give 6 and select a different parameter.
  for (const int version : {21, 22, 23}) {
    const TPtr<TKorvaneInstrument> instrument = LoadedInstrument(version, mapped);
    const std::vector<TInstrumentParameterMapping*> mappings = instrument->GlobalProperties().GetMacro(2)->GetMappings();
    // Stops the test when the mapping wasn't read, because the next line takes element 0 and that
    // would be undefined on an empty vector.
    ASSERT_EQ(mappings.size(), 1u) << version;
    EXPECT_EQ(mappings[0]->mDestParameterIndex.Value(), version <= 22 ? 5 : 4) << version;
  }
  // Steps 27 and 28: used phrase columns shown, loops ending with the phrase.
  const std::string phrase =
      "<PhraseGenerator><Phrases><Phrase><NumberOfLines>64</NumberOfLines><PanningColumnIsVisible>false"
      "</PanningColumnIsVisible><TriggerOptions><LoopEnd>16</LoopEnd></TriggerOptions></Phrase></Phrases>"
      "</PhraseGenerator>";
  // The phrase has 64 lines and a loop that ends at 16. Versions 27 and 28 get the loop end set to
  // 64, the phrase's length, and version 29 keeps its 16.
  for (const int version : {27, 28, 29}) {
    const TPtr<TKorvaneInstrument> instrument = LoadedInstrument(version, phrase);
    ASSERT_EQ(instrument->PhraseGenerator().Phrases().Count(), 1) << version;
    EXPECT_EQ(instrument->PhraseGenerator().Phrases().At(0)->TriggerOptions().mLoopEnd.Value(),
              version <= 28 ? 64 : 16)
        << version;
  }
}

// Loads the same two devices, one inactive and one active, on both sides of step 15. The checks
// read the loaded set because the folding happens after reading.
TEST_F(InstrumentUpgradeStepsTest, StepFifteenFoldsTheOldDevicesIntoCompatibilityDevicesAfterLoading) {
  RegisterModulationTestKinds();
  const std::string modulations =
      "<SampleGenerator><Modulations><FilterType>1</FilterType><Devices>"
      "<Device type=\"SampleAhdsrModulationDevice\"><IsActive>false</IsActive><Target>Volume</Target></Device>"
      "<Device type=\"SampleLfoModulationDevice\"><IsActive>true</IsActive><Target>Pitch</Target></Device>"
      "</Devices></Modulations></SampleGenerator>";
  for (const int version : {14, 15, 16}) {
    // Adds the version to each failure reported in this pass, including those from checks that
    // print no version themselves.
    SCOPED_TRACE(version);
    const TPtr<TKorvaneInstrument> instrument = LoadedInstrument(version, modulations);
    TDocumentList<TSampleModulationSet>& sets = instrument->SampleGenerator().ModulationSets();
    ASSERT_EQ(sets.Count(), 1);
    const TSampleModulationSet& set = *sets.At(0);
    std::vector<std::string> devices;
    for (int i = 0; i < set.DeviceCount(); ++i) {
      devices.push_back(Utf8(set.GetDevice(i)->DeviceName()));
    }
    // The AHDSR and the LFO become a single "Modulation" device and the filter type reads 0
    // instead of the stored 1. From version 16 both devices stay and so does the 1. The mixer
    // comes first either way, although the document lists none.
    if (version <= 15) {
      EXPECT_EQ(devices, (std::vector<std::string>{"Mixer", "Modulation"}));
      EXPECT_EQ(set.mFilterType.Value(), 0);
    } else {
      EXPECT_EQ(devices, (std::vector<std::string>{"Mixer", "AHDSR", "LFO"}));
      EXPECT_EQ(set.mFilterType.Value(), 1);
    }
  }
}

// Before version 9 an instrument had one table entry per key, naming the sample to play. The test
// checks that such a table turns into a note range for each sample it uses, and that later
// versions leave it alone.
TEST_F(InstrumentUpgradeStepsTest, AnOldNoteTableBecomesKeyzonesAfterLoadingAndTheMacrosAreNamed) {
  std::string table = "<SplitMap>";
  // The position in the table is the key and the text is the sample's index: keys 0 to 47 play
  // sample 0 and keys 48 to 119 play sample 1. No key names sample 2.
  for (int key = 0; key < 120; ++key) {
    table += "<Split>" + std::string(key < 48 ? "0" : "1") + "</Split>";
  }
  table += "</SplitMap>";
  const std::string content = table +
                              "<Samples><Sample type=\"Sample\"><Name>Low</Name></Sample><Sample type=\"Sample\">"
                              "<Name>High</Name></Sample><Sample type=\"Sample\"><Name>Unused</Name></Sample></Samples>";
  const TPtr<TKorvaneInstrument> old = LoadedInstrument(8, content);
  TDocumentList<TSample>& samples = old->SampleGenerator().Samples();
  // Two of the three samples remain: "Unused" has no key in the table and is dropped.
  ASSERT_EQ(samples.Count(), 2);
  EXPECT_EQ(Utf8(samples.At(0)->mName.Value()), "Low");
  EXPECT_EQ(samples.At(0)->Mapping().mNoteStart.Value(), 0);
  // Both ends of a range are inclusive, so the first zone ends at 47 and the second starts at 48,
  // with no gap and no shared key.
  EXPECT_EQ(samples.At(0)->Mapping().mNoteEnd.Value(), 47);
  EXPECT_EQ(samples.At(1)->Mapping().mNoteStart.Value(), 48);
  EXPECT_EQ(samples.At(1)->Mapping().mNoteEnd.Value(), 119);
  // The document has no macros, so their default names come from the same fix-up that is tested
  // with step 19 above.
  for (int i = 0; i < TInstrumentGlobalProperties::kMacroCount; ++i) {
    EXPECT_EQ(Utf8(old->GlobalProperties().GetMacro(i)->GetShownName()), "Macro " + std::to_string(i + 1));
  }
  // From version 9 the table is no longer read into keyzones.
  const TPtr<TKorvaneInstrument> later = LoadedInstrument(9, content);
  // With the same content at version 9 the third sample stays, which shows that the conversion and
  // its removal of unused samples didn't run.
  EXPECT_EQ(later->SampleGenerator().Samples().Count(), 3);
}

}  // namespace
