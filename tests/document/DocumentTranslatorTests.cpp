/*
 * Builds translators step by step, applies them to small XML documents from a given version on and
 * then runs the matching fix-ups on a node. Attributes added to the root element show in the
 * dumped text which steps ran; one-letter names in a global list show which fix-ups ran and in
 * what order. The fixture resets that list and starts the framework for each test, so
 * registrations and traces do not carry over.
 */
#include "document/xml/DocumentTranslator.h"

#include "base/core/Ptr.h"
#include "base/text/ReadableException.h"
#include "document/DocumentNode.h"
#include "document/DocumentTypeRegistry.h"
#include "document/xml/XmlLibrary.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TXmlDocumentPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// The smart pointer frees the document on every way out of a test, including a failed assertion or
// an exception.
TXmlDocumentPtr ParseTranslatorInput(const std::string& text) {
  return TXmlDocumentPtr(ParseXmlMemory(text.data(), text.size(), "test"), &xmlFreeDoc);
}

// Cuts off the XML declaration and its line end, so expected texts start at the root element. The
// line end after the root element stays, which is why they finish with "\n".
std::string CompactTranslated(xmlDoc* document) {
  const std::string text = DumpXmlDocument(document, false);
  return text.substr(text.find("?>\n") + 3);
}

// The fix-ups called so far, by name, and the node each was called with.
std::vector<std::string> gFixupCalls;
// Does not keep the node alive; tests just compare the address.
const TDocumentNode* gFixupNode = nullptr;

// With the letter as a template argument, each fix-up is a separate plain function that knows its
// own name without carrying state.
template <char Name>
void RecordFixup(TDocumentNode& node) {
  gFixupCalls.push_back(std::string(1, Name));
  gFixupNode = &node;
}

class DocumentTranslatorTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    gFixupCalls.clear();
    gFixupNode = nullptr;
    // Made after the base class has started the framework, and released in TearDown before the
    // framework is finalized.
    mNode = new TDocumentNode();
  }

  void TearDown() override {
    mNode = nullptr;
    DocumentFrameworkTest::TearDown();
  }

  // Runs the upgrade of a document of `version` as a load does: the steps, then the fix-ups.
  std::string Upgrade(const TDocumentTranslator& translator, int version,
                      const std::string& xml = "<Song doc_version=\"0\"/>") {
    // The version to start from is the argument. The doc_version attribute in the XML has no say
    // in it and comes out unchanged.
    const TXmlDocumentPtr document = ParseTranslatorInput(xml);
    translator.ApplyStepsFrom(document.get(), version);
    translator.RunPostLoadFixupsFrom(*mNode, version);
    return CompactTranslated(document.get());
  }

  // Three committed steps, the second empty; each marks the root with its number and has
  // fix-ups named after it.
  static TPtr<TDocumentTranslator> ThreeSteps() {
    // Each call builds a new translator, so no test sees another's changes to it.
    TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
    translator->AddTranslatorStep();
    translator->AddAttribute(u"/*", u"s0", u"1");
    translator->AddPostLoadFixup(&RecordFixup<'a'>);
    translator->CommitStep();
    // This step adds no processor and leaves the XML alone; its run shows just in the fix-ups "b"
    // and "c".
    translator->AddTranslatorStep();
    translator->AddPostLoadFixup(&RecordFixup<'b'>);
    translator->AddPostLoadFixup(&RecordFixup<'c'>);
    translator->CommitStep();
    translator->AddTranslatorStep();
    translator->AddAttribute(u"/*", u"s2", u"1");
    translator->AddPostLoadFixup(&RecordFixup<'d'>);
    translator->CommitStep();
    return translator;
  }

  TPtr<TDocumentNode> mNode;
};

}  // namespace

TEST_F(DocumentTranslatorTest, EveryCommittedStepRaisesTheVersion) {
  TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
  EXPECT_EQ(translator->StepCount(), 0);
  EXPECT_EQ(translator->FixupListCount(), 0);
  // With no step begun, committing is allowed and has no effect.
  translator->CommitStep();
  EXPECT_EQ(translator->StepCount(), 0) << "nothing begun, nothing committed";
  translator->AddTranslatorStep();
  EXPECT_EQ(translator->StepCount(), 0) << "a step counts once it is committed";
  translator->CommitStep();
  translator->AddTranslatorStep();
  translator->CommitStep();
  EXPECT_EQ(translator->StepCount(), 2) << "empty steps only raise the version";
  EXPECT_EQ(translator->FixupListCount(), 2);
  EXPECT_EQ(ThreeSteps()->StepCount(), 3);
  // Steps are counted from 0, so this is the third one. It has an attribute and a fix-up, and just
  // the attribute counts as a processor.
  EXPECT_EQ(ThreeSteps()->Step(2)->Processors().size(), 1u);
}

TEST_F(DocumentTranslatorTest, AFileRunsTheStepsAndFixupsFromItsVersionOn) {
  const TPtr<TDocumentTranslator> translator = ThreeSteps();
  // A file of version v runs steps v, v + 1 and so on. Versions 1 and 2 give the same XML because
  // step 1 has no processor, so only the fix-ups tell them apart. Version 3 equals the step count
  // and has nothing left to run, and the higher version 7 behaves the same.
  const struct {
    int mVersion;
    const char* mXml;
    std::vector<std::string> mFixups;
  } cases[] = {
      {0, "<Song doc_version=\"0\" s0=\"1\" s2=\"1\"/>", {"a", "b", "c", "d"}},
      {1, "<Song doc_version=\"0\" s2=\"1\"/>", {"b", "c", "d"}},
      {2, "<Song doc_version=\"0\" s2=\"1\"/>", {"d"}},
      {3, "<Song doc_version=\"0\"/>", {}},
      {7, "<Song doc_version=\"0\"/>", {}},
      // A negative version cannot index a step: it counts as 0.
      {-4, "<Song doc_version=\"0\" s0=\"1\" s2=\"1\"/>", {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mVersion);
    // The list grows with every call, so it is emptied for each case.
    gFixupCalls.clear();
    EXPECT_EQ(Upgrade(*translator, c.mVersion), std::string(c.mXml) + "\n");
    EXPECT_EQ(gFixupCalls, c.mFixups);
  }
  // The fix-ups get the very node that was handed to RunPostLoadFixupsFrom.
  EXPECT_EQ(gFixupNode, mNode.Get());
}

TEST_F(DocumentTranslatorTest, AStepBegunAgainDropsTheOldOneWithItsFixups) {
  TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
  translator->AddTranslatorStep();
  translator->AddAttribute(u"/*", u"dropped", u"1");
  translator->AddPostLoadFixup(&RecordFixup<'x'>);
  // The open step was not committed, so beginning another throws it away together with its
  // attribute and fix-up "x".
  translator->AddTranslatorStep();
  translator->AddAttribute(u"/*", u"kept", u"1");
  translator->AddPostLoadFixup(&RecordFixup<'y'>);
  translator->CommitStep();
  EXPECT_EQ(translator->StepCount(), 1);
  EXPECT_EQ(translator->FixupListCount(), 1) << "fix-up list i belongs to step i";
  EXPECT_EQ(Upgrade(*translator, 0), "<Song doc_version=\"0\" kept=\"1\"/>\n");
  EXPECT_EQ(gFixupCalls, std::vector<std::string>{"y"});
}

TEST_F(DocumentTranslatorTest, AFailingStepEndsTheUpgrade) {
  TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
  translator->AddTranslatorStep();
  translator->AddAttribute(u"/*", u"s0", u"1");
  translator->CommitStep();
  translator->AddTranslatorStep();
  // The unclosed bracket makes this an invalid XPath. Adding it raises no error; the exception
  // comes when the step is applied.
  translator->RenameNode(u"//Song[", u"Other");
  translator->AddAttribute(u"/*", u"after", u"1");
  translator->CommitStep();
  translator->AddTranslatorStep();
  translator->AddAttribute(u"/*", u"s2", u"1");
  translator->CommitStep();
  const TXmlDocumentPtr document = ParseTranslatorInput("<Song/>");
  try {
    translator->ApplyStepsFrom(document.get(), 0);
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()),
              "There was an error while upgrading a document:\nFailed to rename the node(s) '//Song['.");
  }
  // Nothing is rolled back: the attribute of step 0 stays. The rest of the failing step and the
  // whole step after it do not run, so "after" and "s2" are missing.
  EXPECT_EQ(CompactTranslated(document.get()), "<Song s0=\"1\"/>\n");
}

TEST_F(DocumentTranslatorTest, TheFirstRegistrationOfANameStays) {
  const TPtr<TDocumentTranslator> first = ThreeSteps();
  const TPtr<TDocumentTranslator> second = new TDocumentTranslator();
  EXPECT_EQ(FindDocumentTranslator(TString(u"SongDocument")), nullptr);
  // An unknown name has version 0, the same as a translator without steps.
  EXPECT_EQ(CurrentDocumentVersion(TString(u"SongDocument")), 0);
  RegisterDocumentTranslator(TString(u"SongDocument"), first);
  // The second translator has no steps, so had it taken over the name, the version below would be
  // 0 instead of 3.
  RegisterDocumentTranslator(TString(u"SongDocument"), second);
  EXPECT_EQ(FindDocumentTranslator(TString(u"SongDocument")), first);
  EXPECT_EQ(CurrentDocumentVersion(TString(u"SongDocument")), 3);
  EXPECT_EQ(FindDocumentTranslator(TString(u"songdocument")), nullptr) << "names compare exactly";
}

TEST_F(DocumentTranslatorTest, ATranslatorContinuesTheOneOfTheTypeItReplaces) {
  TPtr<TDocumentTranslator> older = new TDocumentTranslator();
  older->AddTranslatorStep();
  older->AddAttribute(u"/*", u"s0", u"1");
  older->AddPostLoadFixup(&RecordFixup<'a'>);
  older->CommitStep();
  older->AddTranslatorStep();
  // From this step on the root element has the new name, so a file of the old type ends up as one
  // of the new type.
  older->RenameNode(u"/OldSongDocument", u"SongDocument");
  older->AddPostLoadFixup(&RecordFixup<'b'>);
  older->CommitStep();
  RegisterDocumentTranslator(TString(u"OldSongDocument"), older);

  TPtr<TDocumentTranslator> newer = new TDocumentTranslator();
  // Built as step 0 of its own translator; joining puts the two older steps in front and makes it
  // step 2.
  newer->AddTranslatorStep();
  newer->AddAttribute(u"/*", u"s2", u"1");
  newer->AddPostLoadFixup(&RecordFixup<'c'>);
  newer->CommitStep();
  EXPECT_FALSE(newer->ContinueTranslatorOf(TString(u"NeverRegistered")));
  EXPECT_EQ(newer->StepCount(), 1) << "an unknown name changes nothing";
  // Everything below depends on the joined steps, so the test stops here if joining fails.
  ASSERT_TRUE(newer->ContinueTranslatorOf(TString(u"OldSongDocument")));
  RegisterDocumentTranslator(TString(u"SongDocument"), newer);

  EXPECT_EQ(CurrentDocumentVersion(TString(u"SongDocument")), 3);
  // Joining works both ways: the older translator had two steps and now has the newer one's step
  // as well, 2 + 1 = 3.
  EXPECT_EQ(CurrentDocumentVersion(TString(u"OldSongDocument")), 3);
  for (int step = 0; step < 3; ++step) {
    // Both translators give out the same step at each index, so neither lags behind the other.
    EXPECT_EQ(older->Step(step), newer->Step(step)) << step;
  }
  // A file of the old name from version 0 goes through all steps and gets the new name.
  EXPECT_EQ(Upgrade(*FindDocumentTranslator(TString(u"OldSongDocument")), 0, "<OldSongDocument/>"),
            "<SongDocument s0=\"1\" s2=\"1\"/>\n");
  EXPECT_EQ(gFixupCalls, (std::vector<std::string>{"a", "b", "c"}));
  // A file of the new name saved at version 2 runs only the new type's step.
  gFixupCalls.clear();
  // Starting at 2 skips the older steps, including the rename, which a file that has the new name
  // already does not need.
  EXPECT_EQ(
      Upgrade(*FindDocumentTranslator(TString(u"SongDocument")), 2, "<SongDocument doc_version=\"2\"/>"),
      "<SongDocument doc_version=\"2\" s2=\"1\"/>\n");
  EXPECT_EQ(gFixupCalls, std::vector<std::string>{"c"});
}

TEST_F(DocumentTranslatorTest, ApplyingNeedsADocument) {
  // A null document is accepted even though there are steps waiting to run.
  EXPECT_NO_THROW(ThreeSteps()->ApplyStepsFrom(nullptr, 0));
}
