/*
 * Takes device chains, device presets and sample modulation sets stored in old document versions
 * through their upgrade and checks what comes out. Most tests write or pick an XML document, let
 * the support class upgrade it, and query the resulting file with XPath, whose answers are
 * compared as text, counts included. The version in the root element decides which steps run: step
 * n applies to documents of version n or lower. Other tests load documents into the model classes,
 * because some corrections are made only after loading and show in the loaded objects.
 */
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "tests/formats/documents/FixupTestDevices.h"
#include "tests/formats/documents/UpgradeStepsTestSupport.h"

namespace {

class DeviceUpgradeStepsTest : public UpgradeStepsTest {};

TEST_F(DeviceUpgradeStepsTest, EveryRegisteredKindReportsItsVersion) {
  // The old root name "FilterDeviceContainer" reports the same version as "KorvaneDeviceChain".
  // When a version is raised, the literal versions in the tests for current and newer documents
  // have to follow, or they no longer sit at the boundary.
  EXPECT_EQ(CurrentDocumentVersion(TString(u"FilterDeviceContainer")), 22);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"KorvaneDeviceChain")), 22);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"FilterDevicePreset")), 14);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"SampleModulationSet")), 5);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
}

TEST_F(DeviceUpgradeStepsTest, AnOldChainRunsAllStepsAndEndsInTheCurrentForm) {
  const std::string path = UpgradedFixture("DeviceChainVersion0.xml");
  EXPECT_EQ(XmllintElementNames(path, "/*"), std::vector<std::string>{"KorvaneDeviceChain"});
  // The order counts as well as the names, since devices refer to each other by position. The
  // third entry is the one whose type word has no element name of its own.
  EXPECT_EQ(XmllintElementNames(path, "/KorvaneDeviceChain/Devices/*"),
            (std::vector<std::string>{"TrackMixerDevice", "DelayDevice", "Device", "Eq5Device", "AudioPluginDevice",
                                      "LfoDevice"}));
  // The delay: type renamed, bypassed became inactive, and the flag a parameter.
  EXPECT_EQ(Value(path, "string(//DelayDevice/@type)"), "DelayDevice");
  // The old flag is inverted on its way: a bypassed device ends with 0.0, an active one with 1.0.
  EXPECT_EQ(Value(path, "string(//DelayDevice/IsActive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(//TrackMixerDevice/@type)"), "TrackMixerDevice");
  EXPECT_EQ(Value(path, "string(//TrackMixerDevice/IsActive/Value)"), "1.0");
  EXPECT_EQ(Value(path, "count(//TrackMixerDevice/Volume/Visualization)"), "1");
  // A word in no row keeps the element "Device"; its flag still moves.
  EXPECT_EQ(Value(path, "string(//Devices/Device/@type)"), "UnknownWordDocument");
  EXPECT_EQ(Value(path, "string(//Devices/Device/IsActive/Value)"), "0.0");
  // A device without a flag gets an empty "IsActive".
  EXPECT_EQ(Value(path, "count(//LfoDevice/IsActive)"), "1");
  // The element exists but has no children, so no value is made up for a device that stored none.
  EXPECT_EQ(Value(path, "count(//LfoDevice/IsActive/*)"), "0");
  EXPECT_EQ(Value(path, "string(//LfoDevice/UseAdjustedEnvelopeLength)"), "false");
  EXPECT_EQ(Value(path, "string(//LfoDevice/CustomEnvelope/PlayMode)"), "Curves");
  // EQ bands that exist become parameters; missing ones get nothing.
  EXPECT_EQ(Value(path, "string(//Eq5Device/Frequency1/Value)"), "400");
  EXPECT_EQ(Value(path, "string(//Eq5Device/BandWidth0/Value)"), "2");
  EXPECT_EQ(Value(path, "count(//Eq5Device/BandWidth1)"), "0");
  // The plug-in device and both run-time preset slots.
  for (const std::string base :
       {"//AudioPluginDevice", "//AudioPluginDevice/RunTimePresetA/DeviceSlot", "//AudioPluginDevice/RunTimePresetB/DeviceSlot"}) {
    SCOPED_TRACE(base);
    // Identifier and display name end up with the same text, and the two old elements must be
    // gone. The preset slots nest inside the plug-in device, so each of the three places is
    // checked by its own path.
    EXPECT_EQ(Value(path, "string(" + base + "/PluginIdentifier)"), "Synth One");
    EXPECT_EQ(Value(path, "string(" + base + "/PluginDisplayName)"), "Synth One");
    EXPECT_EQ(Value(path, "string(" + base + "/PluginType)"), "VST");
    EXPECT_EQ(Value(path, "count(" + base + "/PlugUniqueId)"), "0");
    EXPECT_EQ(Value(path, "count(" + base + "/PluginName)"), "0");
  }
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/@type)"), "AudioPluginDevice");
  // The parameters are now counted by their elements, and the separate number is dropped.
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/Parameters/Parameter)"), "2");
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/NumberOfParameters)"), "0");
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/ParameterChunkType)"), "Chunk");
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/ParameterChunk)"), "1");
  // MIDI mapping mode 3.
  EXPECT_EQ(Value(path, "string(//MidiMapping/ControllerMode)"), "Relative bin offset");
  EXPECT_EQ(Value(path, "string(//MidiMapping/CCNumberOrNote)"), "7");
  EXPECT_EQ(Value(path, "count(//MidiMapping/@type)"), "0");
}

// Version 8 is itself still subject to step 8, so this document gets the steps from 8 on and none
// below.
TEST_F(DeviceUpgradeStepsTest, ALaterChainRunsOnlyTheStepsAfterItsVersion) {
  const std::string path = UpgradedFixture("DeviceChainVersion8.xml");
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/PluginType)"), "LADSPA");
  EXPECT_EQ(Value(path, "string(//CombDevice/Frequency/Value)"), "1.0");
  EXPECT_EQ(Value(path, "string(//CombDevice/IsActive/Value)"), "0.0");
  // The mapping's chain index is filled in with 0, as for the presets further down.
  EXPECT_EQ(Value(path, "string(//RodudiDevice/Macro0/Mappings/Mapping/DestChainIndex)"), "0");
  // Nothing of the steps before 8 ran: the identifier was not doubled.
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/PluginDisplayName)"), "0");
}

TEST_F(DeviceUpgradeStepsTest, ACurrentDocumentRunsNoRule) {
  // Each document holds something an older step would change, such as a boolean "IsActive", an LFO
  // device without its envelope setting or a "UseOldFilters" element. A rule that ran by mistake
  // would therefore have something to act on.
  ExpectNoRuleRuns("<KorvaneDeviceChain doc_version=\"22\"><Devices><Device type=\"x\"><IsActive>true</IsActive>"
                   "</Device></Devices></KorvaneDeviceChain>");
  ExpectNoRuleRuns("<FilterDevicePreset doc_version=\"14\"><DeviceSlot type=\"LfoDevice\"/></FilterDevicePreset>");
  ExpectNoRuleRuns("<SampleModulationSet doc_version=\"5\"><UseOldFilters>true</UseOldFilters></SampleModulationSet>");
}

TEST_F(DeviceUpgradeStepsTest, AnOldEmptyChainLoadsIntoTheChainClass) {
  const std::string path = UserPath("Empty.xkvt");
  // The stream is a temporary, destroyed at the end of the statement, so the file is complete and
  // closed before the chain loads it.
  std::ofstream(path) << "<FilterDeviceContainer doc_version=\"0\"><Devices/></FilterDeviceContainer>";
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  chain->LoadFromXmlFile(TString(path.c_str()));
  EXPECT_EQ(chain->DeviceCount(), 0);
  // The document was read under the old root name but is saved under the new one with the current
  // version. The searched text leaves out the closing bracket, so further attributes may follow.
  EXPECT_NE(SavedText(*chain, 0).find("<KorvaneDeviceChain doc_version=\"22\""), std::string::npos);
}

TEST_F(DeviceUpgradeStepsTest, PresetsRepeatTheChainStepsForTheirDevice) {
  const std::string path = UpgradedFixture("DevicePresetVersion0.xml");
  EXPECT_EQ(Value(path, "string(//DeviceSlot/Delay/Value)"), "0.5");
  EXPECT_EQ(Value(path, "string(//MidiMapping/ControllerMode)"), "Relative two's comp");
  EXPECT_EQ(Value(path, "string(//MidiMapping/CCNumberOrNote)"), "10");

  // Older LFO presets had no such setting; from version 9 on the stored one stays.
  for (const int version : {0, 8, 9, 13}) {
    SCOPED_TRACE(version);
    const std::string stored = version <= 8 ? "" : "<UseAdjustedEnvelopeLength>true</UseAdjustedEnvelopeLength>";
    const std::string upgraded =
        UpgradedText("<FilterDevicePreset doc_version=\"" + std::to_string(version) +
                         "\"><DeviceSlot type=\"LfoDevice\">" + stored + "</DeviceSlot></FilterDevicePreset>",
                     "lfo.xml");
    // The count guards against a second element being added beside a stored one, which the string
    // query alone would miss because it reads only the first match.
    EXPECT_EQ(Value(upgraded, "count(//UseAdjustedEnvelopeLength)"), "1");
    EXPECT_EQ(Value(upgraded, "string(//UseAdjustedEnvelopeLength)"), version <= 8 ? "false" : "true");
  }
  // Other devices' presets are untouched by the LFO rule.
  EXPECT_EQ(Value(UpgradedText("<FilterDevicePreset doc_version=\"0\"><DeviceSlot type=\"GateDevice\"/>"
                               "</FilterDevicePreset>",
                               "gate.xml"),
                  "count(//UseAdjustedEnvelopeLength)"),
            "0");

  // Two mappings belong to the preset's own device and one to a device nested in its chain, under
  // another macro. The expected count of 3 is reached only if the rule descends into nested
  // devices.
  const std::string rodudi =
      "<FilterDevicePreset doc_version=\"13\"><DeviceSlot type=\"RodudiDevice\">"
      "<Macro0><Mappings><Mapping/><Mapping/></Mappings></Macro0>"
      "<Chains><Chain><Devices><RodudiDevice type=\"RodudiDevice\"><Macro3><Mappings><Mapping/></Mappings></Macro3>"
      "</RodudiDevice></Devices></Chain></Chains></DeviceSlot></FilterDevicePreset>";
  const std::string upgraded = UpgradedText(rodudi, "rodudi.xml");
  EXPECT_EQ(Value(upgraded, "count(//Mapping[DestChainIndex='0'])"), "3");
}

TEST_F(DeviceUpgradeStepsTest, ANewerPresetIsRefused) {
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  // 15 is one above the current preset version, the smallest that must be refused.
  ExpectRefusedAsNewer(*preset, "<FilterDevicePreset doc_version=\"15\"><DeviceSlot type=\"LfoDevice\"/></FilterDevicePreset>");
}

TEST_F(DeviceUpgradeStepsTest, AnOldModulationSetGetsItsMixerDeviceFirst) {
  const std::string path = UpgradedFixture("ModulationSetVersion0.xml");
  EXPECT_EQ(Value(path, "string(/SampleModulationSet/FilterBankVersion)"), "1");
  EXPECT_EQ(Value(path, "count(/SampleModulationSet/UseOldFilters)"), "0");
  // The mixer device has to come first, ahead of the devices the set already had.
  EXPECT_EQ(XmllintElementNames(path, "/SampleModulationSet/Devices/*"),
            (std::vector<std::string>{"SampleMixerModulationDevice", "SampleLfoModulationDevice",
                                      "SampleAhdsrModulationDevice", "Device"}));
  const std::string mixer = "/SampleModulationSet/Devices/SampleMixerModulationDevice";
  EXPECT_EQ(Value(path, "string(" + mixer + "/@type)"), "SampleMixerModulationDevice");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Drive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Volume/Value)"), "0.8");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Cutoff/Value)"), "0.3");
  // The mixer gets no pitch value, though the pitch range is carried over to it.
  EXPECT_EQ(Value(path, "count(" + mixer + "/Pitch/Value)"), "0");
  EXPECT_EQ(Value(path, "string(" + mixer + "/PitchModulationRange)"), "12");
  // The stepper's old "Device" element is no kind of step 0; its play mode is under
  // "SampleStepperModulationDevice" only, so it stays.
  EXPECT_EQ(Value(path, "string(//Devices/Device/Nodes/PlayMode)"), "Linear");

  // mOld is the text of "UseOldFilters" before the upgrade, mNew the text expected in
  // "FilterBankVersion" after it.
  struct TFilterBankCase {
    const char* mOld;
    const char* mNew;
  };
  // "false" is translated to "2", while a word the rule does not know is passed on unchanged under
  // the new element name.
  for (const TFilterBankCase& test : {TFilterBankCase{"false", "2"}, TFilterBankCase{"sometimes", "sometimes"}}) {
    const std::string upgraded = UpgradedText(std::string("<SampleModulationSet doc_version=\"0\"><UseOldFilters>") +
                                                  test.mOld + "</UseOldFilters></SampleModulationSet>",
                                              "set.xml");
    EXPECT_EQ(Value(upgraded, "string(/SampleModulationSet/FilterBankVersion)"), test.mNew);
  }
  // Versions 3 and 4 run only step 4.
  for (const int version : {3, 4}) {
    // The document also carries "UseOldFilters", which an earlier step would replace. It must
    // survive as "true" while "Curve" becomes "Curves", which separates step 4 from the ones
    // before it.
    const std::string upgraded = UpgradedText(
        "<SampleModulationSet doc_version=\"" + std::to_string(version) +
            "\"><UseOldFilters>true</UseOldFilters><Devices><SampleStepperModulationDevice><Nodes>"
            "<PlayMode>Curve</PlayMode></Nodes></SampleStepperModulationDevice></Devices></SampleModulationSet>",
        "late.xml");
    EXPECT_EQ(Value(upgraded, "string(/SampleModulationSet/UseOldFilters)"), "true") << version;
    EXPECT_EQ(Value(upgraded, "string(//PlayMode)"), "Curves") << version;
    EXPECT_EQ(Value(upgraded, "count(//SampleMixerModulationDevice)"), "0") << version;
  }
}

TEST_F(DeviceUpgradeStepsTest, ChainAndPresetFixupsRunAfterLoadingOnlyForOlderDocuments) {
  // Has to come before any loading, because the documents below name the test device types and the
  // loader must be able to create them.
  RegisterFixupTestDevices();
  // A link at stored position 2 (the document offset 1 above the chain's index 1) into a
  // "*Vivuz" parameter 5: step 8 moves it to 7, step 17 one further.
  struct TChainCase {
    // mVersion is the document's version, mParameter the destination parameter expected after
    // loading when 5 was stored.
    int mVersion;
    int mParameter;
  };
  // Version 8 gets both moves, 5 + 2 + 1 = 8. Versions 9 and 17 get only the one of step 17, 5 + 1
  // = 6, and version 18 keeps 5. The four cases thus lie on both sides of each step.
  for (const TChainCase& test : {TChainCase{8, 8}, TChainCase{9, 6}, TChainCase{17, 6}, TChainCase{18, 5}}) {
    SCOPED_TRACE(test.mVersion);
    const std::string path = UserPath("Linked.xkvt");
    // Every round writes to the same path. Opening the stream empties the file first, so nothing
    // of the previous case remains.
    std::ofstream(path) << "<KorvaneDeviceChain doc_version=\"" << test.mVersion << "\"><Devices>"
                        << "<Device type=\"FixupMetaDevice\"><DestTrack><Value>-1</Value></DestTrack>"
                           "<DestEffect><Value>2</Value></DestEffect><DestParameter><Value>5</Value></DestParameter>"
                           "</Device><Device type=\"FixupVivuzDevice\"/></Devices></KorvaneDeviceChain>";
    const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
    chain->LoadFromXmlFile(TString(path.c_str()));
    ASSERT_EQ(chain->DeviceCount(), 2);
    auto* meta = dynamic_cast<TFixupMetaDevice*>(chain->GetDevice(0));
    // The cast gives null if the first device was created as another class, and the test stops
    // here before using it.
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->StoredParameter(), test.mParameter);
  }
  // A Rodudi preset's macro mappings move up by one parameter up to version 9.
  for (const int version : {9, 10}) {
    SCOPED_TRACE(version);
    const std::string path = UserPath("Rodudi.xkdp");
    std::ofstream(path) << "<FilterDevicePreset doc_version=\"" << version << "\">"
                        << "<DeviceSlot type=\"FixupSubChainDevice\"><Macro0><Mappings><Mapping>"
                           "<DestChainIndex>0</DestChainIndex><DestDeviceIndex>0</DestDeviceIndex>"
                           "<DestParameterIndex>3</DestParameterIndex></Mapping></Mappings></Macro0></DeviceSlot>"
                           "</FilterDevicePreset>";
    const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
    preset->LoadFromXmlFile(TString(path.c_str()));
    auto* rodudi = dynamic_cast<TFixupSubChainDevice*>(preset->Device());
    ASSERT_NE(rodudi, nullptr);
    // The element access below relies on there being exactly one mapping, so a different count
    // ends the test.
    ASSERT_EQ(rodudi->Macro(0).MappingCount(), 1);
    // The stored parameter 3 becomes 4 for version 9 and stays 3 for version 10, so 9 is the last
    // version this correction applies to.
    EXPECT_EQ(rodudi->Macro(0).GetMappings()[0]->mDestParameterIndex.Value(), version <= 9 ? 4 : 3);
  }
}

}  // namespace
