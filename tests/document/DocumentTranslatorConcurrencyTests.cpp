/*
 * Lets four threads use one registered translator at the same time, each on its own parsed
 * document, and has them validate the same bad file in every round. Workers count mismatches
 * instead of asserting, and the main thread compares the counts after joining them. The translator
 * is registered before the first thread starts, and the framework is finalized after the last one
 * has ended.
 */
#include "document/xml/DocumentTranslator.h"

#include "base/core/Ptr.h"
#include "document/DocumentNode.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/XmlFileInfo.h"
#include "document/xml/XmlLibrary.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gFixupCalls{0};

// Relaxed order is enough: the total is read after the joins, which make all increments visible.
void CountFixup(TDocumentNode&) { gFixupCalls.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

// Translators are built and registered on the start-up thread; afterwards the GUI thread and
// the file threads look them up and upgrade their own documents at the same time, and validate
// files, each seeing its own error texts.
TEST(DocumentTranslatorConcurrencyTest, RegisteredTranslatorsUpgradeDocumentsOnSeveralThreads) {
  // A global keeps its value when the test is repeated in one process, so the count starts afresh
  // here.
  gFixupCalls = 0;
  InitDocumentFramework();
  {
    TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
    translator->AddTranslatorStep();
    // The one Track becomes two. XPath positions start at 1, so the next line marks the copy and
    // leaves the original as it was.
    translator->DuplicateNode(u"//Track");
    translator->AddAttribute(u"//Track[2]", u"copy", u"yes");
    translator->AddPostLoadFixup(&CountFixup);
    translator->CommitStep();
    translator->AddTranslatorStep();
    // Works on each Track separately, so a Volume goes into the Mixer of its own Track. Since the
    // first step has run by then, both Tracks are changed.
    translator->MoveNodeForEach(u"//Track", u"Volume", u"Mixer");
    translator->RenameNode(u"/OldSong", u"Song");
    translator->AddPostLoadFixup(&CountFixup);
    translator->CommitStep();
    RegisterDocumentTranslator(TString(u"OldSong"), translator);
  }
  const std::string schemas = std::string(LUMBO_TEST_DATA_DIR) + "/document/schemas/";
  const TString schema((schemas + "SongDocument2.xsd").c_str(), TString::kEncodingUtf8);
  const TString invalid((schemas + "invalid-type.xml").c_str(), TString::kEncodingUtf8);
  const std::string upgraded =
      "<Song><Tracks><Track><Mixer><Volume>1</Volume></Mixer></Track>"
      "<Track copy=\"yes\"><Mixer><Volume>1</Volume></Mixer></Track></Tracks></Song>\n";

  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  // One element per thread: each worker writes to its own, so no lock is needed.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  // All workers pass this one node to the fix-ups. That works because CountFixup does not touch
  // its argument.
  TPtr<TDocumentNode> loaded = new TDocumentNode();
  TDocumentNode& node = *loaded;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it while workers run; everything
    // else outlives the joins.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const TPtr<TDocumentTranslator> translator = FindDocumentTranslator(TString(u"OldSong"));
        const std::string xml =
            "<OldSong><Tracks><Track><Volume>1</Volume><Mixer/></Track></Tracks></OldSong>";
        const TXmlScope scope;
        xmlDoc* document = ParseXmlMemory(xml.data(), xml.size(), "test");
        translator->ApplyStepsFrom(document, 0);
        translator->RunPostLoadFixupsFrom(node, 0);
        const std::string text = DumpXmlDocument(document, false);
        xmlFreeDoc(document);
        // The search skips the XML declaration with its line end, three characters past the start
        // of the match.
        mismatches[t] += text.substr(text.find("?>\n") + 3) == upgraded ? 0 : 1;

        TString error;
        // A round counts as good only if validation fails and the error text has the expected
        // complaint.
        mismatches[t] +=
            !ValidateXmlFile(schema, invalid, error) &&
                    error.ToStdString(TString::kEncodingUtf8).find("'fast' is not a valid value") !=
                        std::string::npos
                ? 0
                : 1;
        // A message left over after validating counts as a mismatch too.
        mismatches[t] += SchemaMessages().empty() ? 0 : 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
  // Two steps with one fix-up each make 4 * 50 * 2 = 400 calls.
  EXPECT_EQ(gFixupCalls.load(), kThreads * kRounds * 2);
  // Released by hand, since the local pointer would otherwise hold the node until after the
  // framework is finalized.
  loaded = nullptr;
  FinalizeDocumentFramework();
}
