#pragma once

// What the upgrade step tests share: the translators registered as the start-up registers
// them, the steps run over a document as loading runs them (or up to a given step), the
// fixtures of old documents under tests/data/documents/upgrades/, and the refusal of a
// document newer than its translator.

#include "base/text/Placeholders.h"
#include "base/text/ReadableException.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlFileInfo.h"
#include "document/xml/XmlLibrary.h"
#include "formats/documents/DocumentTranslators.h"
#include "tests/base/GoldenFiles.h"
#include "tests/formats/documents/DocumentFilesTestSupport.h"

#include <libxml/tree.h>

#include <memory>
#include <string>

using TUpgradeXmlPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

class UpgradeStepsTest : public DocumentFilesTest {
protected:
  void SetUp() override {
    DocumentFilesTest::SetUp();
    RegisterAllDocumentTranslators();
  }

  static std::string UpgradeFixture(const std::string& name) {
    return DocumentFileBytes(std::string(LUMBO_TEST_DATA_DIR) + "/documents/upgrades/" + name);
  }

  // The document after the steps of the translator registered under its root name, from its
  // version through `lastStep` (-1: to the last), written into the test folder; its path.
  std::string UpgradedText(const std::string& text, const std::string& outputName, int lastStep = -1) {
    const TXmlScope scope;
    const TUpgradeXmlPtr document(ParseXmlMemory(text.data(), text.size(), "fixture"), &xmlFreeDoc);
    EXPECT_TRUE(document);
    const xmlNode* root = xmlDocGetRootElement(document.get());
    const TPtr<TDocumentTranslator> translator =
        FindDocumentTranslator(TString(reinterpret_cast<const char*>(root->name)));
    EXPECT_TRUE(translator);
    const int last = lastStep < 0 ? translator->StepCount() - 1 : lastStep;
    for (int step = ReadDocumentVersion(root); step <= last; ++step) {
      translator->Step(step)->Apply(document.get());
    }
    const std::string path = UserPath(outputName);
    std::ofstream(path, std::ios::binary) << DumpXmlDocument(document.get(), true);
    return path;
  }

  // The fixture upgraded through all steps and compared with its golden "<name>.upgraded.xml".
  std::string UpgradedFixture(const std::string& fixture) {
    const std::string path = UpgradedText(UpgradeFixture(fixture), fixture);
    ExpectMatchesGoldenFile("documents/upgrades/" + fixture.substr(0, fixture.size() - 4) + ".upgraded.xml",
                            DocumentFileBytes(path));
    return path;
  }

  // A current document comes out as the parser read it.
  void ExpectNoRuleRuns(const std::string& text) {
    const TXmlScope scope;
    const TUpgradeXmlPtr original(ParseXmlMemory(text.data(), text.size(), "original"), &xmlFreeDoc);
    EXPECT_EQ(DocumentFileBytes(UpgradedText(text, "current.xml")), DumpXmlDocument(original.get(), true));
  }

  // Loading the text into the node is refused as a document of a newer version.
  void ExpectRefusedAsNewer(TDocumentNode& node, const std::string& text) {
    const std::string path = UserPath("Newer.xml");
    std::ofstream(path) << text;
    try {
      node.LoadFromXmlFile(TString(path.c_str()));
      ADD_FAILURE() << text;
    } catch (const TReadableException& exception) {
      EXPECT_EQ(Utf8(exception.Message()), "'" + path + "' was saved with an incompatible, more recent version of " +
                                               Utf8(ExpandProductPlaceholders(TString(u"$MProductString"))) + ".");
    }
  }

  static std::string Value(const std::string& path, const std::string& xpath) { return XmllintValue(path, xpath); }
};
