/*
 * Runs the XML processors of a document translator on small libxml documents and checks the text
 * that comes out. A build function adds processors to a translator, OneStep wraps them in a single
 * committed step, and ApplyStepsFrom changes the parsed document in place. Upgraded does the whole
 * trip from input text to compact output text. The golden test and the message test drive the same
 * pieces themselves, because they need the document afterwards, to compare it with a file or to
 * see that a failed processor left it alone.
 */
#include "document/xml/XmlProcessor.h"

#include "base/core/Ptr.h"
#include "base/text/ReadableException.h"
#include "document/xml/DocumentTranslator.h"
#include "document/xml/XmlLibrary.h"
#include "tests/base/GoldenFiles.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using TXmlDocumentPtr = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;
using TBuildStep = void (*)(TDocumentTranslator& translator);

// The pointer owns the tree and frees it with xmlFreeDoc. It is null when the parser returns no
// document, so callers that go on to use the tree test it first.
TXmlDocumentPtr ParseProcessorInput(const std::string& text) {
  return TXmlDocumentPtr(ParseXmlMemory(text.data(), text.size(), "test"), &xmlFreeDoc);
}

// The document without its declaration line, unindented.
std::string CompactProcessed(xmlDoc* document) {
  // Dumped without indentation, so an expected result can be written as one line in the test.
  const std::string text = DumpXmlDocument(document, false);
  // The first match ends the declaration, and the 3 skips the question mark, the bracket and the
  // line break. The line break after the root element stays, which is why expected texts end in a
  // newline. A dump without a declaration is returned whole.
  const std::size_t body = text.find("?>\n");
  return body == std::string::npos ? text : text.substr(body + 3);
}

// A translator of one step built by `build`.
TPtr<TDocumentTranslator> OneStep(TBuildStep build) {
  // The order matters: a step is opened, build fills it with processors, and the commit closes it.
  // Processors run in the order in which build adds them, and several cases below rely on that.
  TPtr<TDocumentTranslator> translator = new TDocumentTranslator();
  translator->AddTranslatorStep();
  build(*translator);
  translator->CommitStep();
  return translator;
}

// The compact text of the XML after the step built by `build` ran on it.
std::string Upgraded(const std::string& xml, TBuildStep build) {
  const TXmlDocumentPtr document = ParseProcessorInput(xml);
  // A fatal assertion cannot be used in a function that returns a value, so the failure is
  // recorded here and the null document is turned away by hand below.
  EXPECT_TRUE(document) << xml;
  if (!document) {
    return std::string();
  }
  // Index 0 is the only step there is. The temporary translator lives until the end of this
  // statement, so it outlasts the run.
  OneStep(build)->ApplyStepsFrom(document.get(), 0);
  return CompactProcessed(document.get());
}

// The gain conversion of the golden test: doubles a number.
void DoubleTheNumber(TString& result, const TString& oldText) {
  // strtod reads the leading number and gives 0 when there is none, so a text without a number
  // becomes 0.
  const double value = std::strtod(oldText.ToStdString(TString::kEncodingUtf8).c_str(), nullptr);
  char text[64];
  // The g format drops trailing zeros and keeps six significant digits: 0.75 becomes 1.5, and 2
  // becomes 4 rather than 4.000000.
  std::snprintf(text, sizeof text, "%g", value * 2);
  result = TString(text);
}

class XmlProcessorTest : public DocumentFrameworkTest {};

}  // namespace

// Each processor rewrites a file, and the result is the golden "after" file beside it.
TEST_F(XmlProcessorTest, EachProcessorGivesItsGoldenResult) {
  const struct {
    // Names the input file, the golden file and the trace of a failure, so a new row needs a
    // before and an after file of this name.
    const char* mName;
    // A plain function pointer, which lambdas convert to only while they capture nothing.
    TBuildStep mBuild;
  } cases[] = {
      {"add-node",
       [](TDocumentTranslator& t) {
         // The predicate limits this to devices that have no Volume yet; the next path has no such
         // test and reaches every device under Devices.
         t.AddNode(u"//Devices/Device[not(Volume)]", u"Volume", u"1.0");
         t.AddNode(u"//Devices/Device", u"IsBypassed", u"false");
         t.AddNode(u"//Device[@type='Delay']", u"Notes", u"");
         // The value is plain text, not markup: it holds two characters that XML must escape and
         // one beyond ASCII.
         t.AddNode(u"/InstrumentDocument", u"Comment", u"a < b & \u00e9");
       }},
      {"remove-node",
       [](TDocumentTranslator& t) {
         t.RemoveNode(u"//Device/LegacyFlags");
         t.RemoveNode(u"//Group");
         t.RemoveNode(u"//Device[starts-with(@type, 'Old')]");
       }},
      {"rename-node",
       [](TDocumentTranslator& t) {
         t.RenameNode(u"//Devices/Device/Bypass", u"IsBypassed");
         t.RenameNode(u"//Device/*[starts-with(name(), 'Legacy')]", u"Parameter");
         // This path selects attributes, so the same processor is tried on both kinds of named
         // node.
         t.RenameNode(u"//Device/@type", u"kind");
       }},
      {"add-attribute",
       [](TDocumentTranslator& t) { t.AddAttribute(u"//Devices/Device", u"enabled", u"true"); }},
      {"delete-attribute", [](TDocumentTranslator& t) { t.DeleteAttribute(u"//Device", u"legacy"); }},
      {"change-attribute-value",
       [](TDocumentTranslator& t) {
         // The predicate is also true for a device without a type. Such a device is matched but
         // gets no attribute, since changing a value does not create one.
         t.ChangeAttributeValue(u"//Device[not(@type='Delay')]", u"type", u"Sampler");
       }},
      {"change-node-value",
       [](TDocumentTranslator& t) { t.ChangeNodeValue(u"//Device/Quality", u"High & Fast"); }},
      {"convert-node-value",
       [](TDocumentTranslator& t) {
         t.ConvertNodeValue(u"//Device/Gain | //Device/Pan | //Device/Mix", &DoubleTheNumber);
       }},
      {"copy-node-value",
       [](TDocumentTranslator& t) { t.CopyNodeValue(u"//Device/OldName", u"//Device/DisplayName"); }},
      {"move-node",
       [](TDocumentTranslator& t) {
         t.MoveNode(u"//GlobalSettings/Tempo | //GlobalSettings/Signature", u"//Transport");
       }},
      {"copy-for-each",
       [](TDocumentTranslator& t) {
         // The second and third paths are relative to the track matched by the first one.
         t.AddProcessor(new TCopyForEachNodeXmlProcessor(u"//Tracks/Track", u"Name", u"Info"));
       }},
      {"move-for-each",
       [](TDocumentTranslator& t) { t.MoveNodeForEach(u"//Track", u"Volume | Panning", u"Mixer"); }},
      {"duplicate-node",
       [](TDocumentTranslator& t) {
         // The copy has to exist before the rename: index 1 then picks the first of the two equal
         // siblings and the other keeps its name. In the opposite order the single original would
         // be renamed.
         t.DuplicateNode(u"//Paths/SamplePath");
         t.RenameNode(u"//Paths/SamplePath[1]", u"UserSamplePath");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mName);
    const std::string folder = std::string(LUMBO_TEST_DATA_DIR) + "/document/upgrades/";
    // Declared before the document, so it is destroyed after the tree has been freed.
    const TXmlScope scope;
    const TXmlDocumentPtr document(
        ParseXmlFile(TString((folder + c.mName + ".before.xml").c_str(), TString::kEncodingUtf8)),
        &xmlFreeDoc);
    // Fatal, so a missing or unreadable input file also ends the cases after it.
    ASSERT_TRUE(document);
    const std::string before = DumpXmlDocument(document.get(), true);
    OneStep(c.mBuild)->ApplyStepsFrom(document.get(), 0);
    const std::string after = DumpXmlDocument(document.get(), true);
    // Without this check, a golden file that merely repeats the input would let a processor that
    // does nothing pass.
    EXPECT_NE(after, before) << "the processor changed nothing";
    ExpectMatchesGoldenFile(std::string("document/upgrades/") + c.mName + ".after.xml", after);
  }
}

// The first device has no type and the second has Old. Changing touches the second alone, while
// adding creates the attribute on the first and overwrites it on the second. Finding no attribute
// to change is not an error.
TEST_F(XmlProcessorTest, ChangingAnAttributeValueNeedsTheAttributeWhileAddingCreatesIt) {
  const std::string xml = "<Root><Device/><Device type=\"Old\"/></Root>";
  EXPECT_EQ(
      Upgraded(xml, [](TDocumentTranslator& t) { t.ChangeAttributeValue(u"//Device", u"type", u"New"); }),
      "<Root><Device/><Device type=\"New\"/></Root>\n");
  EXPECT_EQ(Upgraded(xml, [](TDocumentTranslator& t) { t.AddAttribute(u"//Device", u"type", u"New"); }),
            "<Root><Device type=\"New\"/><Device type=\"New\"/></Root>\n");
  EXPECT_EQ(Upgraded("<Root><Device/></Root>",
                     [](TDocumentTranslator& t) { t.ChangeAttributeValue(u"//Device", u"type", u"New"); }),
            "<Root><Device/></Root>\n");
}

// Values are copied only when both paths match equally many nodes. Here two sources face three
// targets, so not even the first two pairs are copied, and nothing is thrown. The second check has
// equal counts of zero, which is just as harmless.
TEST_F(XmlProcessorTest, CopyingValuesBetweenUnequalCountsCopiesNothing) {
  const std::string xml = "<Root><A>1</A><A>2</A><B/><B/><B/></Root>";
  std::string result;
  EXPECT_NO_THROW(result = Upgraded(xml, [](TDocumentTranslator& t) { t.CopyNodeValue(u"//A", u"//B"); }));
  EXPECT_EQ(result, xml + "\n");
  EXPECT_EQ(Upgraded(xml, [](TDocumentTranslator& t) { t.CopyNodeValue(u"//Missing", u"//Missing"); }),
            xml + "\n");
}

TEST_F(XmlProcessorTest, AnExpressionThatCannotBeEvaluatedRaisesTheProcessorsMessage) {
  // Every message starts with this common line; the rows hold the part that the processor itself
  // supplies.
  const std::string prefix = "There was an error while upgrading a document:\n";
  // Processors with two paths have a row for a broken source and one for a broken target. The row
  // for DuplicateNode expects the for-each copy message with one dot and two dots, so duplicating
  // reports itself as copying each match into its parent.
  const struct {
    TBuildStep mBuild;
    std::string mMessage;
  } cases[] = {
      {[](TDocumentTranslator& t) { t.AddNode(u"//Device[", u"Name", u"x"); },
       "Failed to add a node at '//Device['."},
      {[](TDocumentTranslator& t) { t.RemoveNode(u"//Device[@"); },
       "Failed to remove the node(s) '//Device[@'."},
      {[](TDocumentTranslator& t) { t.RenameNode(u"///", u"New"); }, "Failed to rename the node(s) '///'."},
      {[](TDocumentTranslator& t) { t.AddAttribute(u"//A[", u"on", u"1"); },
       "Failed to add the node(s) '//A[' attribute(s) 'on'."},
      {[](TDocumentTranslator& t) { t.DeleteAttribute(u"//A[", u"on"); },
       "Failed to delete the node(s) '//A[' attribute(s) on."},
      {[](TDocumentTranslator& t) { t.ChangeAttributeValue(u"//A[", u"on", u"1"); },
       "Failed to change the attribute value of 'on' in node(s) '//A['."},
      {[](TDocumentTranslator& t) { t.ChangeNodeValue(u"unknown-function(//A)", u"1"); },
       "Failed to change the value of the node(s) 'unknown-function(//A)'."},
      {[](TDocumentTranslator& t) { t.ConvertNodeValue(u"//A[", &DoubleTheNumber); },
       "Failed to convert the value of the node(s) '//A['."},
      {[](TDocumentTranslator& t) { t.CopyNodeValue(u"//A[", u"//B"); },
       "Failed to copy the node(s) '//A[' value to '//B'."},
      {[](TDocumentTranslator& t) { t.CopyNodeValue(u"//A", u"//B["); },
       "Failed to copy the node(s) '//A' value to '//B['."},
      {[](TDocumentTranslator& t) { t.MoveNode(u"//A[", u"//B"); },
       "Failed to move the node(s) '//A[' to '//B'."},
      {[](TDocumentTranslator& t) { t.MoveNode(u"//A", u"//B["); },
       "Failed to move the node(s) '//A' to '//B['."},
      {[](TDocumentTranslator& t) { t.AddProcessor(new TCopyForEachNodeXmlProcessor(u"//A[", u".", u"..")); },
       "Failed to copy the node(s) '.' to '..' for each '//A['."},
      {[](TDocumentTranslator& t) { t.DuplicateNode(u"//A["); },
       "Failed to copy the node(s) '.' to '..' for each '//A['."},
      {[](TDocumentTranslator& t) { t.MoveNodeForEach(u"//A[", u"B", u"C"); },
       "Failed to move the node(s) 'B' to 'C' for each '//A['."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mMessage);
    // Parsed anew for each row, so a change made by one row cannot show up in another.
    const TXmlDocumentPtr document = ParseProcessorInput("<Root><A>1</A><B/></Root>");
    try {
      OneStep(c.mBuild)->ApplyStepsFrom(document.get(), 0);
      // Not fatal, so the check for an unchanged document and the remaining rows still run.
      ADD_FAILURE() << "no exception";
    } catch (const TReadableException& exception) {
      EXPECT_EQ(Utf8(exception.Message()), prefix + c.mMessage);
    }
    // This matters most where only the target path is broken: the source A has been matched, yet
    // it must still be in its place with its value.
    EXPECT_EQ(CompactProcessed(document.get()), "<Root><A>1</A><B/></Root>\n") << "nothing was changed";
  }
}

// Only the outer path of a for-each processor raises an error when it cannot be evaluated, as the
// test above shows. An inner path is evaluated once per match, where a broken one or an empty
// result just skips that match.
TEST_F(XmlProcessorTest, ForEachProcessorsSkipInnerPathsThatFailOrMatchNothing) {
  const std::string xml = "<Root><A><B/></A><A/></Root>";
  const TBuildStep builds[] = {
      [](TDocumentTranslator& t) { t.MoveNodeForEach(u"//A", u"B[", u"."); },
      [](TDocumentTranslator& t) { t.MoveNodeForEach(u"//A", u"B", u"Missing"); },
      [](TDocumentTranslator& t) {
        t.AddProcessor(new TCopyForEachNodeXmlProcessor(u"//A", u"Missing", u"."));
      },
      [](TDocumentTranslator& t) { t.AddProcessor(new TCopyForEachNodeXmlProcessor(u"//A", u"B", u"..[")); },
      [](TDocumentTranslator& t) { t.DuplicateNode(u"//Missing"); },
  };
  for (const TBuildStep build : builds) {
    std::string result;
    EXPECT_NO_THROW(result = Upgraded(xml, build));
    EXPECT_EQ(result, xml + "\n");
  }
}

TEST_F(XmlProcessorTest, PathsOfAStepShareOneContextStartingAtTheDocument) {
  // The for-each processor moves the context node to its matches and gives it back: the
  // relative paths that follow start at the document again.
  EXPECT_EQ(Upgraded("<Root><A><B>1</B></A><A><B>2</B></A><C/></Root>",
                     [](TDocumentTranslator& t) {
                       // A relative path that starts with Root can match only from the document
                       // node.
                       t.AddAttribute(u"Root", u"first", u"1");
                       // Both B elements go into the one C, in document order: 1, then 2.
                       t.MoveNodeForEach(u"//A", u"B", u"../C");
                       // If the context had stayed on the last A, this path and the next would
                       // match nothing: the filled attribute would be missing and both A elements
                       // would remain.
                       t.AddAttribute(u"Root/C", u"filled", u"yes");
                       t.RemoveNode(u"Root/A");
                     }),
            "<Root first=\"1\"><C filled=\"yes\"><B>1</B><B>2</B></C></Root>\n");
  // A number or a string is no node set: nothing to do.
  EXPECT_EQ(Upgraded("<Root><A/></Root>", [](TDocumentTranslator& t) { t.RemoveNode(u"count(//A)"); }),
            "<Root><A/></Root>\n");
}

TEST_F(XmlProcessorTest, MatchesInsideOtherMatchesAreHandledBeforeTheOuterOnes) {
  // In these rows, handling one match can destroy another. In the row that copies S to T there are
  // two of each, so a belongs to the outer T and b to the inner one; the outer value replaces all
  // its content, and only a is left. In the conversion rows, the outer V, which holds an element
  // beside its text, keeps its 1, while selecting the text nodes doubles both numbers.
  const struct {
    const char* mXml;
    TBuildStep mBuild;
    // Written without the final newline of the dump, which the comparison adds.
    const char* mResult;
  } cases[] = {
      // Nested removals: the inner one goes first, the outer one takes the rest.
      {"<R><G><G><G/></G></G><X/></R>", [](TDocumentTranslator& t) { t.RemoveNode(u"//G"); }, "<R><X/></R>"},
      {"<R><G a=\"1\"><G/></G></R>", [](TDocumentTranslator& t) { t.RemoveNode(u"//G | //G/@a"); }, "<R/>"},
      // Nested value changes: the outer value wins, nothing freed is written.
      {"<R><V>1<V>2</V></V></R>", [](TDocumentTranslator& t) { t.ChangeNodeValue(u"//V", u"x"); },
       "<R><V>x</V></R>"},
      {"<R><V>1<V>2</V></V></R>",
       [](TDocumentTranslator& t) { t.ConvertNodeValue(u"//V", &DoubleTheNumber); },
       "<R><V>1<V>4</V></V></R>"},
      {"<R><V>1<V>2</V></V></R>",
       [](TDocumentTranslator& t) { t.ConvertNodeValue(u"//V/text()", &DoubleTheNumber); },
       "<R><V>2<V>4</V></V></R>"},
      // A target holding a later target and a later source.
      {"<R><T><S>a</S><T/></T><S>b</S></R>", [](TDocumentTranslator& t) { t.CopyNodeValue(u"//S", u"//T"); },
       "<R><T>a</T><S>b</S></R>"},
      // A moved node that holds a target, and targets holding nodes still to be moved.
      {"<R><M><T/></M><M/><T/></R>", [](TDocumentTranslator& t) { t.MoveNode(u"//M", u"//T"); },
       "<R><T><M><T><M><T/></M></T></M><M/></T></R>"},
      {"<R><M><M/></M><T/></R>", [](TDocumentTranslator& t) { t.MoveNode(u"//M", u"//T"); },
       "<R><T><M><M/></M></T></R>"},
      // Nested for-each matches: the inner one went with the outer one.
      {"<R><A><A><B/></A><B/></A><T/></R>",
       [](TDocumentTranslator& t) { t.MoveNodeForEach(u"//A", u".", u"../T | ../../T"); },
       "<R><T><A><A><B/></A><B/></A></T></R>"},
      // Attributes moved onto an element that already has one of that name keep a single copy.
      {"<R><E a=\"1\"/><E a=\"2\"/></R>", [](TDocumentTranslator& t) { t.MoveNode(u"//E[1]/@a", u"//E"); },
       "<R><E/><E a=\"1\"/></R>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mXml);
    EXPECT_EQ(Upgraded(c.mXml, c.mBuild), std::string(c.mResult) + "\n");
  }
}

// A path may well select a text or the document node. The processors pass over such a match
// without an error instead of building a tree that XML does not allow.
TEST_F(XmlProcessorTest, OnlyElementsReceiveChildrenAndAttributes) {
  EXPECT_EQ(Upgraded("<R><A>text</A></R>",
                     [](TDocumentTranslator& t) {
                       t.AddNode(u"//A/text()", u"Child", u"x");
                       t.AddAttribute(u"//A/text()", u"on", u"1");
                       // The element is the source and its own text the target. It must not be
                       // taken out before the target is found unusable, or it would be lost.
                       t.MoveNode(u"//A", u"//A/text()");
                       // The document node is matched here but is no removable node, so the root
                       // stays.
                       t.RemoveNode(u"/");
                     }),
            "<R><A>text</A></R>\n");
  // Moving the document node below one of its own descendants would make the tree a cycle.
  EXPECT_EQ(Upgraded("<R><A/></R>", [](TDocumentTranslator& t) { t.MoveNode(u"/", u"//A"); }),
            "<R><A/></R>\n");
}
