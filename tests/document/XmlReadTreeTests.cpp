// The read tree against the library's tree of the same bytes: the same nodes, links, texts and
// attributes, the same serialised elements, the same messages; and the documents it leaves to
// the library's tree.

#include "document/xml/XmlReadTree.h"

#include "document/xml/XmlLibrary.h"
#include "tests/base/FileTestSupport.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>

namespace {

using TLibraryTree = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : "(null)"; }

std::string Dumped(xmlNode* element, int format) {
  const std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
  xmlNodeDump(buffer.get(), element->doc, element, 0, format);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                     static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

// The sibling lists from `expected` and `actual` on hold the same nodes, down to the leaves, and
// the read tree's links agree with each other.
void ExpectSameNodes(const xmlNode* expected, const xmlNode* actual, const xmlNode* actualParent,
                     const std::string& where) {
  const xmlNode* previous = nullptr;
  for (; expected || actual; expected = expected->next, actual = actual->next) {
    ASSERT_TRUE(expected && actual) << where << ": " << (expected ? "a node missing" : "a node too many");
    const std::string here = where + "/" + Text(expected->name);
    EXPECT_EQ(actual->type, expected->type) << here;
    EXPECT_EQ(Text(actual->name), Text(expected->name)) << here;
    EXPECT_EQ(actual->name == xmlStringText, expected->name == xmlStringText) << here;
    EXPECT_EQ(Text(actual->content), Text(expected->content)) << here;
    EXPECT_EQ(actual->line, expected->line) << here;
    EXPECT_EQ(actual->parent, actualParent) << here;
    EXPECT_EQ(actual->prev, previous) << here;
    EXPECT_EQ(actual->ns, nullptr) << here;
    const xmlAttr* expectedAttribute = expected->type == XML_ELEMENT_NODE ? expected->properties : nullptr;
    const xmlAttr* actualAttribute = actual->type == XML_ELEMENT_NODE ? actual->properties : nullptr;
    for (; expectedAttribute || actualAttribute;
         expectedAttribute = expectedAttribute->next, actualAttribute = actualAttribute->next) {
      ASSERT_TRUE(expectedAttribute && actualAttribute) << here << ": attributes differ";
      const std::string attribute = here + "@" + Text(expectedAttribute->name);
      EXPECT_EQ(Text(actualAttribute->name), Text(expectedAttribute->name)) << attribute;
      EXPECT_EQ(actualAttribute->parent, actual) << attribute;
      ExpectSameNodes(expectedAttribute->children, actualAttribute->children,
                      reinterpret_cast<const xmlNode*>(actualAttribute), attribute);
    }
    ExpectSameNodes(expected->children, actual->children, actual, here);
    if (actual->type == XML_ELEMENT_NODE) {
      const xmlNode* last = actual->children;
      while (last && last->next) {
        last = last->next;
      }
      EXPECT_EQ(actual->last, last) << here;
      // The count the read tree keeps, and the walk over the library's children, against the
      // elements among the children.
      std::size_t elements = 0;
      for (const xmlNode* child = expected->children; child; child = child->next) {
        elements += child->type == XML_ELEMENT_NODE ? 1 : 0;
      }
      EXPECT_EQ(CountElementChildren(actual), elements) << here;
      EXPECT_EQ(CountElementChildren(expected), elements) << here;
    }
    previous = actual;
  }
}

class XmlReadTreeTest : public DocumentFrameworkTest {
protected:
  // The library's tree of the text; must parse.
  static TLibraryTree LibraryTree(const std::string& text) {
    return TLibraryTree(ParseXmlMemory(text.data(), text.size(), "test"), &xmlFreeDoc);
  }

  static void ExpectSameDocument(xmlDoc* expected, xmlDoc* actual) {
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(actual, nullptr);
    EXPECT_EQ(Text(actual->encoding), Text(expected->encoding));
    EXPECT_EQ(actual->charset, expected->charset);
    ExpectSameNodes(expected->children, actual->children, reinterpret_cast<xmlNode*>(actual), "");
    xmlNode* expectedRoot = xmlDocGetRootElement(expected);
    xmlNode* actualRoot = xmlDocGetRootElement(actual);
    ASSERT_NE(actualRoot, nullptr);
    // What fragment values of the reader are made of, with and without indentation.
    for (xmlNode* want = expectedRoot, *got = actualRoot; want && got; want = want->children, got = got->children) {
      if (want->type == XML_ELEMENT_NODE) {
        EXPECT_EQ(Dumped(got, 1), Dumped(want, 1));
        EXPECT_EQ(Dumped(got, 0), Dumped(want, 0));
      }
    }
  }

  const TXmlScope mScope;
};

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

// Well-formed documents of every construct the read tree makes, in random mixes: nested
// elements, attributes, texts with references and characters beyond ASCII, blanks of every
// kind between and around them, CDATA sections, comments and instructions.
class TRandomDocument {
public:
  explicit TRandomDocument(unsigned seed) : mRandom(seed) {}

  std::string Make() {
    std::string text = Pick(2) ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Blanks() : "";
    if (Pick(4) == 0) {
      text += "<!-- prolog -->" + Blanks();
    }
    Element(text, 0);
    return text + Blanks();
  }

private:
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(mRandom); }

  std::string Blanks() {
    static const char* const kBlanks[] = {"", "", " ", "\n", "\n  ", "\t", "\r\n", "  \n\t "};
    return kBlanks[Pick(8)];
  }

  std::string Text() {
    static const char* const kPieces[] = {"a", "Note 12", " ", "&amp;", "&lt;b&gt;", "&#65;", "&#x20AC;",
                                          "\xc3\xa4", "\xf0\x9f\x98\x80", "\n", "\r\n", "]", "x y"};
    std::string text;
    for (int i = Pick(4); i >= 0; --i) {
      text += kPieces[Pick(13)];
    }
    return text;
  }

  void Element(std::string& text, int depth) {
    static const char* const kNames[] = {"A", "Note", "Name", "x"};
    const std::string name = kNames[Pick(4)];
    text += "<" + name;
    for (int i = Pick(3); i > 0; --i) {
      text += " a" + std::to_string(i) + "=\"" + Text() + "\"";
    }
    if (Pick(5) == 0) {
      text += "/>";
      return;
    }
    text += ">";
    for (int i = Pick(depth < 4 ? 5 : 2); i > 0; --i) {
      text += Blanks();
      switch (Pick(depth < 4 ? 6 : 4)) {
        case 0: text += Text(); break;
        case 1: text += "<![CDATA[" + Text() + "]]>"; break;
        case 2: text += Pick(2) ? "<!-- c -->" : "<?p data?>"; break;
        case 3: text += Blanks(); break;
        default: Element(text, depth + 1); break;
      }
    }
    text += Blanks() + "</" + name + ">";
  }

  std::mt19937 mRandom;
};

}  // namespace

TEST_F(XmlReadTreeTest, RandomDocumentsGiveTheLibrarysNodes) {
  TRandomDocument documents(20251219);
  for (int i = 0; i < 400; ++i) {
    const std::string text = documents.Make();
    SCOPED_TRACE(text);
    const TLibraryTree expected = LibraryTree(text);
    ASSERT_NE(expected, nullptr);
    TXmlReadTree tree;
    ASSERT_EQ(tree.ParseMemory(text.data(), text.size(), "test"), TXmlReadTree::EParse::kParsed);
    ExpectSameDocument(expected.get(), tree.Document());
    if (HasFailure()) {
      break;
    }
  }
}

// Blanks, texts, sections, comments, instructions, references and attributes come out of the
// read tree as out of the library's tree.
TEST_F(XmlReadTreeTest, GivesTheLibrarysNodes) {
  const std::string cases[] = {
      "<Song/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song doc_version=\"3\">\n  <Title>Hi</Title>\n</Song>\n",
      "<?xml version=\"1.0\"?><Song a=\"1\" b='two' c=\"\"><X/></Song>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Song t=\"\xe9\">\xe4</Song>",
      // Blanks: between elements they go, alone in an element and beside a text they stay.
      "<A>\n  <B> </B>\n  <C>\t\n</C>\n  <D>x  </D>\n  <E>  x</E>\n</A>",
      "<A><B/> x <C/>  <D/></A>",
      "<A><B/>x <C/>  <D/></A>",
      "<A>x<B/>  <C/></A>",
      "<A>  <!-- c -->  <B/>  <?p d?>  </A>",
      "<A>\r\n  <B/>\r\n</A>",
      "<A>  \xc3\xa4  <B/>   </A>",
      // Texts made of several pieces: references, long runs, sections next to each other.
      "<A>a &amp; b &lt;c&gt; &#65;&#x42; &quot;&apos;</A>",
      "<A>" + Repeated("x&amp;", 500) + "</A>",
      "<A>" + Repeated("\xc3\xa4\xc3\xb6 text ", 2000) + "</A>",
      "<A>" + Repeated("plain ", 20000) + "</A>",
      "<A><![CDATA[one]]><![CDATA[two]]>text<![CDATA[" + Repeated("<&>", 400) + "]]></A>",
      "<A><![CDATA[]]></A>",
      "<A>x<!--c-->y<?p?>z</A>",
      // Attributes: references, the ampersand, blanks the parser normalises.
      "<A v=\"a&amp;b\" w=\"&lt;&gt;&quot;\" x=\"&#38;&#38;\" y=\"a\tb\nc\" z=\"\xc3\xa4\"/>",
      "<A v=\"" + Repeated("&amp;x", 300) + "\"/>",
      // Outside the root: comments and instructions on the document.
      "<!-- before --><?xml-stylesheet type=\"text/xsl\" href=\"k.xslt\"?><A/><!-- after --><?end?>",
      "<Song><Notes><Note><Pitch>60</Pitch><Name>C</Name></Note><Note><Pitch>61</Pitch></Note></Notes>"
      "<Line><Text>a</Text><Note>1</Note></Line><Empty></Empty><Line2/></Song>",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 120));
    const TLibraryTree expected = LibraryTree(text);
    TXmlReadTree tree;
    ASSERT_EQ(tree.ParseMemory(text.data(), text.size(), "test"), TXmlReadTree::EParse::kParsed);
    ExpectSameDocument(expected.get(), tree.Document());
  }
}

// A file read in many pieces through the file glue gives the library's tree of the file.
TEST_F(XmlReadTreeTest, ReadsFilesAsTheLibraryDoes) {
  const TSandbox sandbox;
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Song>\n";
  for (int i = 0; i < 3000; ++i) {
    text += "  <Note n=\"" + std::to_string(i) + "\">\n    <Name>N\xc3\xa4 " + std::to_string(i) +
            " &amp; x</Name>\n    <Data><![CDATA[" + Repeated("ab", i % 50) + "]]></Data>\n  </Note>\n";
  }
  text += "</Song>\n";
  sandbox.WriteText("song.xml", text);
  const TLibraryTree expected(ParseXmlFile(sandbox.Path("song.xml")), &xmlFreeDoc);
  TXmlReadTree tree;
  ASSERT_EQ(tree.ParseFile(sandbox.Path("song.xml")), TXmlReadTree::EParse::kParsed);
  ExpectSameDocument(expected.get(), tree.Document());

  EXPECT_EQ(tree.ParseFile(sandbox.Path("missing.xml")), TXmlReadTree::EParse::kFailed);
  EXPECT_EQ(tree.Document(), nullptr);
}

// Documents with what the read tree does not make are left to the library's tree, and so is one
// whose root the caller refuses; a document that is not well-formed fails with the library's
// message.
TEST_F(XmlReadTreeTest, LeavesWhatItDoesNotCoverToTheLibrary) {
  const struct {
    const char* mText;
    TXmlReadTree::EParse mResult;
  } cases[] = {
      {"<!DOCTYPE Song><Song/>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<!DOCTYPE Song [<!ENTITY e \"x\">]><Song>&e;</Song>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song xmlns=\"urn:song\"/>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song><p:Note xmlns:p=\"urn:p\"/></Song>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song><Note xml:lang=\"en\"/></Song>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song><Note p:a=\"1\"/></Song>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song refuse=\"1\"><Note/></Song>", TXmlReadTree::EParse::kNeedsLibraryTree},
      {"<Song><Note></Song>", TXmlReadTree::EParse::kFailed},
      {"<Song>&nothing;</Song>", TXmlReadTree::EParse::kFailed},
      {"<Song><Note/>", TXmlReadTree::EParse::kFailed},
      {"<Song/><Song/>", TXmlReadTree::EParse::kFailed},
  };
  const TXmlReadTree::TRootCheck refuse = [](xmlNode* root) { return xmlHasProp(root, BAD_CAST "refuse") != nullptr; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mText);
    const std::string text = c.mText;
    ClearLastXmlError();
    const TLibraryTree library = LibraryTree(text);
    const std::string libraryError = LastXmlErrorText();
    EXPECT_EQ(library == nullptr, c.mResult == TXmlReadTree::EParse::kFailed);

    ClearLastXmlError();
    TXmlReadTree tree;
    EXPECT_EQ(tree.ParseMemory(text.data(), text.size(), "test", refuse), c.mResult);
    EXPECT_EQ(tree.Document(), nullptr);
    if (c.mResult == TXmlReadTree::EParse::kFailed) {
      EXPECT_EQ(LastXmlErrorText(), libraryError);
      EXPECT_FALSE(libraryError.empty());
    }
  }
}
