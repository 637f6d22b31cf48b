#include "base/core/ReadableException.h"
#include "base/text/Placeholders.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlFileInfo.h"
#include "document/xml/XmlLibrary.h"
#include "formats/documents/DocumentTranslators.h"
#include "model/devices/FilterDevicePreset.h"
#include "model/devices/KorvaneDeviceChain.h"
#include "tests/base/GoldenFiles.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <libxml/tree.h>

namespace {

using TUpgradeXmlPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

class DeviceUpgradeStepsTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    RegisterAllDocumentTranslators();
  }

  static std::string UpgradeFixturePath(const std::string& name) {
    return std::string(LUMBO_TEST_DATA_DIR) + "/documents/upgrades/" + name;
  }

  // Runs, as loading does, the steps of the translator registered under the document's root
  // name from the document's version on, and writes the result into the test folder; its path.
  std::string UpgradedText(const std::string& text, const std::string& outputName) {
    const TXmlScope scope;
    const TUpgradeXmlPtr document(ParseXmlMemory(text.data(), text.size(), "fixture"), &xmlFreeDoc);
    EXPECT_TRUE(document);
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const TPtr<TDocumentTranslator> translator =
        FindDocumentTranslator(TString(reinterpret_cast<const char*>(root->name)));
    EXPECT_TRUE(translator);
    translator->ApplyStepsFrom(document.get(), ReadDocumentVersion(root));
    const std::string path = UserPath(outputName);
    std::ofstream(path, std::ios::binary) << DumpXmlDocument(document.get(), true);
    return path;
  }
  std::string UpgradedFixture(const std::string& fixture) {
    const std::string path = UpgradedText(DocumentFileBytes(UpgradeFixturePath(fixture)), fixture);
    ExpectMatchesGoldenFile("documents/upgrades/" + fixture.substr(0, fixture.size() - 4) + ".upgraded.xml",
                            DocumentFileBytes(path));
    return path;
  }
  static std::string Value(const std::string& path, const std::string& xpath) { return XmllintValue(path, xpath); }
};

TEST_F(DeviceUpgradeStepsTest, EveryRegisteredKindReportsItsVersion) {
  EXPECT_EQ(CurrentDocumentVersion(TString(u"FilterDeviceContainer")), 22);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"KorvaneDeviceChain")), 22);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"FilterDevicePreset")), 14);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"SampleModulationSet")), 5);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"InstrumentPhrase")), 3);
}

TEST_F(DeviceUpgradeStepsTest, AnOldChainRunsAllStepsAndEndsInTheCurrentForm) {
  const std::string path = UpgradedFixture("DeviceChainVersion0.xml");
  EXPECT_EQ(XmllintElementNames(path, "/*"), std::vector<std::string>{"KorvaneDeviceChain"});
  EXPECT_EQ(XmllintElementNames(path, "/KorvaneDeviceChain/Devices/*"),
            (std::vector<std::string>{"TrackMixerDevice", "DelayDevice", "Device", "Eq5Device", "AudioPluginDevice",
                                      "LfoDevice"}));
  // The delay: type renamed, bypassed became inactive, and the flag a parameter.
  EXPECT_EQ(Value(path, "string(//DelayDevice/@type)"), "DelayDevice");
  EXPECT_EQ(Value(path, "string(//DelayDevice/IsActive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(//TrackMixerDevice/@type)"), "TrackMixerDevice");
  EXPECT_EQ(Value(path, "string(//TrackMixerDevice/IsActive/Value)"), "1.0");
  EXPECT_EQ(Value(path, "count(//TrackMixerDevice/Volume/Visualization)"), "1");
  // A word in no row keeps the element "Device"; its flag still moves.
  EXPECT_EQ(Value(path, "string(//Devices/Device/@type)"), "UnknownWordDocument");
  EXPECT_EQ(Value(path, "string(//Devices/Device/IsActive/Value)"), "0.0");
  // A device without a flag gets an empty "IsActive".
  EXPECT_EQ(Value(path, "count(//LfoDevice/IsActive)"), "1");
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
    EXPECT_EQ(Value(path, "string(" + base + "/PluginIdentifier)"), "Synth One");
    EXPECT_EQ(Value(path, "string(" + base + "/PluginDisplayName)"), "Synth One");
    EXPECT_EQ(Value(path, "string(" + base + "/PluginType)"), "VST");
    EXPECT_EQ(Value(path, "count(" + base + "/PlugUniqueId)"), "0");
    EXPECT_EQ(Value(path, "count(" + base + "/PluginName)"), "0");
  }
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/@type)"), "AudioPluginDevice");
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/Parameters/Parameter)"), "2");
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/NumberOfParameters)"), "0");
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/ParameterChunkType)"), "Chunk");
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/ParameterChunk)"), "1");
  // MIDI mapping mode 3.
  EXPECT_EQ(Value(path, "string(//MidiMapping/ControllerMode)"), "Relative bin offset");
  EXPECT_EQ(Value(path, "string(//MidiMapping/CCNumberOrNote)"), "7");
  EXPECT_EQ(Value(path, "count(//MidiMapping/@type)"), "0");
}

TEST_F(DeviceUpgradeStepsTest, ALaterChainRunsOnlyTheStepsAfterItsVersion) {
  const std::string path = UpgradedFixture("DeviceChainVersion8.xml");
  EXPECT_EQ(Value(path, "string(//AudioPluginDevice/PluginType)"), "LADSPA");
  EXPECT_EQ(Value(path, "string(//CombDevice/Frequency/Value)"), "1.0");
  EXPECT_EQ(Value(path, "string(//CombDevice/IsActive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(//RodudiDevice/Macro0/Mappings/Mapping/DestChainIndex)"), "0");
  // Nothing of the steps before 8 ran: the identifier was not doubled.
  EXPECT_EQ(Value(path, "count(//AudioPluginDevice/PluginDisplayName)"), "0");
}

TEST_F(DeviceUpgradeStepsTest, ACurrentDocumentRunsNoRule) {
  for (const std::string& text : {
           std::string("<KorvaneDeviceChain doc_version=\"22\"><Devices><Device type=\"x\"><IsActive>true</IsActive>"
                       "</Device></Devices></KorvaneDeviceChain>"),
           std::string("<FilterDevicePreset doc_version=\"14\"><DeviceSlot type=\"LfoDevice\"/></FilterDevicePreset>"),
           std::string("<SampleModulationSet doc_version=\"5\"><UseOldFilters>true</UseOldFilters>"
                       "</SampleModulationSet>"),
       }) {
    const TXmlScope scope;
    const TUpgradeXmlPtr original(ParseXmlMemory(text.data(), text.size(), "original"), &xmlFreeDoc);
    EXPECT_EQ(DocumentFileBytes(UpgradedText(text, "current.xml")), DumpXmlDocument(original.get(), true));
  }
}

TEST_F(DeviceUpgradeStepsTest, AnOldEmptyChainLoadsIntoTheChainClass) {
  const std::string path = UserPath("Empty.xkvt");
  std::ofstream(path) << "<FilterDeviceContainer doc_version=\"0\"><Devices/></FilterDeviceContainer>";
  const TPtr<TKorvaneDeviceChain> chain(new TKorvaneDeviceChain());
  chain->LoadFromXmlFile(TString(path.c_str()));
  EXPECT_EQ(chain->DeviceCount(), 0);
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
    EXPECT_EQ(Value(upgraded, "count(//UseAdjustedEnvelopeLength)"), "1");
    EXPECT_EQ(Value(upgraded, "string(//UseAdjustedEnvelopeLength)"), version <= 8 ? "false" : "true");
  }
  // Other devices' presets are untouched by the LFO rule.
  EXPECT_EQ(Value(UpgradedText("<FilterDevicePreset doc_version=\"0\"><DeviceSlot type=\"GateDevice\"/>"
                               "</FilterDevicePreset>",
                               "gate.xml"),
                  "count(//UseAdjustedEnvelopeLength)"),
            "0");

  const std::string rodudi =
      "<FilterDevicePreset doc_version=\"13\"><DeviceSlot type=\"RodudiDevice\">"
      "<Macro0><Mappings><Mapping/><Mapping/></Mappings></Macro0>"
      "<Chains><Chain><Devices><RodudiDevice type=\"RodudiDevice\"><Macro3><Mappings><Mapping/></Mappings></Macro3>"
      "</RodudiDevice></Devices></Chain></Chains></DeviceSlot></FilterDevicePreset>";
  const std::string upgraded = UpgradedText(rodudi, "rodudi.xml");
  EXPECT_EQ(Value(upgraded, "count(//Mapping[DestChainIndex='0'])"), "3");
}

TEST_F(DeviceUpgradeStepsTest, ANewerPresetIsRefused) {
  const std::string path = UserPath("Newer.xkdp");
  std::ofstream(path) << "<FilterDevicePreset doc_version=\"15\"><DeviceSlot type=\"LfoDevice\"/></FilterDevicePreset>";
  const TPtr<TFilterDevicePreset> preset(new TFilterDevicePreset());
  try {
    preset->LoadFromXmlFile(TString(path.c_str()));
    ADD_FAILURE();
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "'" + path + "' was saved with an incompatible, more recent version of " +
                                             Utf8(ExpandProductPlaceholders(TString(u"$MProductString"))) + ".");
  }
}

TEST_F(DeviceUpgradeStepsTest, AnOldModulationSetGetsItsMixerDeviceFirst) {
  const std::string path = UpgradedFixture("ModulationSetVersion0.xml");
  EXPECT_EQ(Value(path, "string(/SampleModulationSet/FilterBankVersion)"), "1");
  EXPECT_EQ(Value(path, "count(/SampleModulationSet/UseOldFilters)"), "0");
  EXPECT_EQ(XmllintElementNames(path, "/SampleModulationSet/Devices/*"),
            (std::vector<std::string>{"SampleMixerModulationDevice", "SampleLfoModulationDevice",
                                      "SampleAhdsrModulationDevice", "Device"}));
  const std::string mixer = "/SampleModulationSet/Devices/SampleMixerModulationDevice";
  EXPECT_EQ(Value(path, "string(" + mixer + "/@type)"), "SampleMixerModulationDevice");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Drive/Value)"), "0.0");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Volume/Value)"), "0.8");
  EXPECT_EQ(Value(path, "string(" + mixer + "/Cutoff/Value)"), "0.3");
  EXPECT_EQ(Value(path, "count(" + mixer + "/Pitch/Value)"), "0");
  EXPECT_EQ(Value(path, "string(" + mixer + "/PitchModulationRange)"), "12");
  // The stepper's old "Device" element is no kind of step 0; its play mode is under
  // "SampleStepperModulationDevice" only, so it stays.
  EXPECT_EQ(Value(path, "string(//Devices/Device/Nodes/PlayMode)"), "Linear");

  struct TFilterBankCase {
    const char* mOld;
    const char* mNew;
  };
  for (const TFilterBankCase& test : {TFilterBankCase{"false", "2"}, TFilterBankCase{"sometimes", "sometimes"}}) {
    const std::string upgraded = UpgradedText(std::string("<SampleModulationSet doc_version=\"0\"><UseOldFilters>") +
                                                  test.mOld + "</UseOldFilters></SampleModulationSet>",
                                              "set.xml");
    EXPECT_EQ(Value(upgraded, "string(/SampleModulationSet/FilterBankVersion)"), test.mNew);
  }
  // Versions 3 and 4 run only step 4.
  for (const int version : {3, 4}) {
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

}  // namespace
