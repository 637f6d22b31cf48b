#include "document/xml/XmlText.h"

#include "document/xml/XmlLibrary.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

std::u16string AllUnits(const TString& text) {
  return std::u16string(text.Chars(), static_cast<std::size_t>(text.Length()));
}

TString Text(const std::u16string& units) { return TString(units.data(), static_cast<int>(units.size())); }

}  // namespace

TEST(XmlTextTest, UnitsThatXmlCannotHoldBecomeDecimalReferences) {
  const struct {
    std::u16string mText;
    std::u16string mEscaped;
  } cases[] = {
      {u"A\u0001B", u"A&#1;B"},
      {u"\U0001F600", u"&#55357;&#56832;"},
      {u"tab\t line\n return\r", u"tab\t line\n return\r"},
      {std::u16string(u"\u001f\u0008\u000b\u000c", 4), u"&#31;&#8;&#11;&#12;"},
      {u"\uFFFE\uFFFF\uFFFD", u"&#65534;&#65535;\uFFFD"},
      {std::u16string(1, char16_t(0xD800)) + u"x" + std::u16string(1, char16_t(0xDFFF)),
       u"&#55296;x&#57343;"},
      {u"a & b < c", u"a & b < c"},
      {u"\u00e9\u4e2d", u"\u00e9\u4e2d"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllUnits(EscapeInvalidXmlChars(Text(c.mText))), c.mEscaped);
  }
  const TString plain(u"nothing to escape");
  EXPECT_EQ(EscapeInvalidXmlChars(plain).Buffer(), plain.Buffer()) << "an allowed text is shared, not copied";
}

TEST(XmlTextTest, ReferencesOfUnitsXmlCannotHoldAreTurnedBack) {
  const struct {
    const char* mName;
    std::u16string mText;
    std::u16string mUnescaped;
  } cases[] = {
      {"a control unit", u"A&#1;B", u"A\u0001B"},
      {"a surrogate pair", u"&#55357;&#56832;", u"\U0001F600"},
      {"every occurrence at once", u"&#1;x&#1;", u"\u0001x\u0001"},
      {"leading digits suffice", u"&#12abc;", u"\u000c"},
      {"an allowed character stays", u"&#65;", u"&#65;"},
      {"an allowed line feed stays", u"&#10;", u"&#10;"},
      {"an allowed character beyond the BMP stays", u"&#65536;", u"&#65536;"},
      {"zero stays", u"&#0;", u"&#0;"},
      {"entities stay", u"&amp;&lt;", u"&amp;&lt;"},
      {"hexadecimal is no decimal", u"&#x1;", u"&#x1;"},
      {"no number", u"&#;&#abc;", u"&#;&#abc;"},
      {"an ampersand without a later semicolon", u"a & b", u"a & b"},
      {"a semicolon before the ampersand", u"a; &#1", u"a; &#1"},
      {"an ampersand of the text before a reference", u"a & b&#1;", u"a & b\u0001"},
      {"negative numbers are large unsigned values", u"&#-1;", u"\uFFFF"},
      {"beyond U+10FFFF the low 16 bits are the unit", u"&#1114113;", u"\u0001"},
      {"a reference after a kept one", u"&#65;&#2;", u"&#65;\u0002"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(Text(c.mText))), c.mUnescaped) << c.mName;
  }
}

// A reference whose unit would be 0 used to end the text at that point; it stays as text now,
// and the rest of the text is kept.
TEST(XmlTextTest, AReferenceThatWouldDecodeToZeroDoesNotCutTheTextShort) {
  const struct {
    std::u16string mText;
  } cases[] = {
      {u"before&#1114112;after"},      // 0x110000: beyond U+10FFFF, low 16 bits 0
      {u"before&#1179648;after&#1;"},  // 0x120000
      {u"before&#-65536;after"},       // 0xFFFF0000
      {u"before&#4294967296;after"},   // does not fit 32 bits
  };
  for (const auto& c : cases) {
    const std::u16string unescaped = AllUnits(UnescapeXmlCharReferences(Text(c.mText)));
    EXPECT_NE(unescaped.find(u"after"), std::u16string::npos) << std::string(c.mText.begin(), c.mText.end());
    EXPECT_EQ(unescaped.find(char16_t(0)), std::u16string::npos);
  }
  EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(TString(u"before&#1179648;after&#1;"))),
            u"before&#1179648;after\u0001");
}

// An ampersand of the text, with its next semicolon beyond an escaped unit, used to make the
// scan jump over that unit's reference: "Drums & Bass" followed by a character outside the
// Basic Multilingual Plane came back with half a surrogate pair.
TEST(XmlTextTest, AnAmpersandOfTheTextHidesNoReference) {
  const std::u16string cases[] = {
      u"Drums & Bass 🥁", u"Rock & Roll;", u"&# ￿", u"&#;", u"A&B&C&D;",
  };
  for (const std::u16string& text : cases) {
    const TString escaped = EscapeInvalidXmlChars(Text(text));
    EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(escaped)), text) << AllUnits(escaped).size();
  }
  EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(TString(u"Drums & Bass &#55358;&#56641;"))),
            u"Drums & Bass 🥁");
}

// Every UTF-16 unit except 0, in runs, escapes and comes back.
TEST(XmlTextTest, EscapingAndUnescapingGiveBackEveryText) {
  for (uint32_t start = 1; start <= 0xFFFF; start += 0x1000) {
    std::u16string units;
    for (uint32_t unit = start; unit < start + 0x1000 && unit <= 0xFFFF; ++unit) {
      units += static_cast<char16_t>(unit);
    }
    const TString text = Text(units);
    EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(EscapeInvalidXmlChars(text))), units) << "run from " << start;
  }
  const std::u16string mixed = u"Gr\u00fc\u00dfe \U0001F3B9\t\u0001\u001f\n\uFFFE;&#\uFFFF" +
                               std::u16string(1, char16_t(0xDC00)) + u"&" +
                               std::u16string(1, char16_t(0xD83C));
  EXPECT_EQ(AllUnits(UnescapeXmlCharReferences(EscapeInvalidXmlChars(Text(mixed)))), mixed);
}

TEST(XmlTextTest, TheTextOfAnElementDependsOnItsChildren) {
  const TXmlScope scope;
  const char* xml =
      "<r><empty/><text>some text</text><two><b>1</b><c>2</c></two><nested><b><c/></b></nested>"
      "<single><b/></single><mixed>x<b/></mixed><data><![CDATA[a<b&c]]></data><refs>x &amp; &#233;&lt;</refs></r>";
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(ParseXmlMemory(xml, std::strlen(xml), "test"),
                                                          &xmlFreeDoc);
  ASSERT_TRUE(document);
  const auto child = [&](const char* name) -> const xmlNode* {
    for (const xmlNode* node = xmlDocGetRootElement(document.get())->children; node; node = node->next) {
      if (std::string(reinterpret_cast<const char*>(node->name)) == name) {
        return node;
      }
    }
    return nullptr;
  };
  EXPECT_EQ(GetXmlNodeText(child("empty"), false), "");
  EXPECT_EQ(GetXmlNodeText(child("empty"), true), "");
  EXPECT_EQ(GetXmlNodeText(child("text"), false), "some text");
  EXPECT_EQ(GetXmlNodeText(child("text"), true), "some text");
  EXPECT_EQ(GetXmlNodeText(child("two"), false), "");
  EXPECT_EQ(GetXmlNodeText(child("two"), true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<two>\n  <b>1</b>\n  <c>2</c>\n</two>");
  EXPECT_EQ(GetXmlNodeText(child("nested"), true),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nested>\n  <b>\n    <c/>\n  </b>\n</nested>");
  EXPECT_EQ(GetXmlNodeText(child("single"), true), "") << "one child without children: its text";
  EXPECT_EQ(GetXmlNodeText(child("mixed"), false), "");
  EXPECT_EQ(GetXmlNodeText(child("data"), false), "a<b&c") << "a CDATA section's text";
  EXPECT_EQ(GetXmlNodeText(child("refs"), false), "x & \u00e9<") << "references resolved";
  EXPECT_EQ(GetXmlNodeText(child("refs"), true), "x & \u00e9<");
  EXPECT_EQ(GetXmlNodeText(nullptr, true), "");
}
