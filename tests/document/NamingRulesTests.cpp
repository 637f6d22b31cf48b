/*
 * Compares five rules, which derive type names, keys, item names, element names and attribute
 * names from class and member names, with tables of expected results. Each test hands its table
 * and the rule, as a plain function pointer, to ExpectTable, which runs it through ExpectRule. The
 * suite's bool parameter decides in SetUp whether the caches exist while the table runs.
 */
#include "document/NamingRules.h"

#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TRuleCase {
  const char16_t* mInput;
  const char* mExpected;
};

void ExpectRule(TString (*rule)(const TString&), const std::initializer_list<TRuleCase>& cases,
                const char* name) {
  for (const TRuleCase& c : cases) {
    EXPECT_EQ(Utf8(rule(TString(c.mInput))), c.mExpected) << name << " of " << Utf8(TString(c.mInput));
  }
}

class NamingRulesTest : public ::testing::TestWithParam<bool> {
protected:
  // Each table runs without caches and with them (twice: the miss, then the hit).
  void SetUp() override {
    if (GetParam()) {
      CreateNamingRuleCaches();
    }
  }
  // Runs for both parameter values, so destroying must also cope with caches that were not
  // created.
  void TearDown() override { DestroyNamingRuleCaches(); }

  void ExpectTable(TString (*rule)(const TString&), const std::initializer_list<TRuleCase>& cases,
                   const char* name) {
    ExpectRule(rule, cases, name);
    ExpectRule(rule, cases, name);
  }
};

}  // namespace

// The leading T goes at the start, after "<" and after "::", but only one of them: "TTrack" gives
// "Track". "::" becomes a dot, "<" becomes "_of_" and ">" an underscore. A space between closing
// brackets stays, hence the "_ _" at the end of the nested list.
TEST_P(NamingRulesTest, DocumentTypeNames) {
  ExpectTable(
      &DocumentTypeNameFromClassName,
      {
          {u"TKorvaneSong", "KorvaneSong"},
          {u"TDocumentList<TDocumentByteBag>", "DocumentList_of_DocumentByteBag_"},
          {u"TObservableState", "ObservableState"},
          {u"TOuter::TInner", "Outer.Inner"},
          {u"TDocumentList<TKeyBinding>", "DocumentList_of_KeyBinding_"},
          {u"TDocumentList<TDocumentList<TKeyBinding> >", "DocumentList_of_DocumentList_of_KeyBinding_ _"},
          {u"KorvaneSong", "KorvaneSong"},
          {u"TTrack", "Track"},
          {u"", ""},
      },
      "DocumentTypeNameFromClassName");
}

// Keys keep their angle brackets. A T that follows a comma stays too, so "TMap<TKey,TValue>" gives
// "Map<Key,TValue>".
TEST_P(NamingRulesTest, TypeKeys) {
  ExpectTable(&TypeKeyFromClassName,
              {
                  {u"TDocumentList<TDocumentByteBag>", "DocumentList<DocumentByteBag>"},
                  {u"TKorvaneSong", "KorvaneSong"},
                  {u"TOuter::TInner", "Outer.Inner"},
                  {u"DocumentByteBag", "DocumentByteBag"},
                  {u"TMap<TKey,TValue>", "Map<Key,TValue>"},
              },
              "TypeKeyFromClassName");
}

// An ending is cut only if something remains before it: "DeviceList" gives "Device", but "List"
// gives "ListItem". The added word follows the case of the name, as in "data_item".
// "SelectedIndices" becomes "SelectedIndex", while "Indices" alone merely loses its s.
TEST_P(NamingRulesTest, ItemNames) {
  ExpectTable(&ItemNameFromListName,
              {
                  {u"Samples", "Sample"},
                  {u"Entries", "Entry"},
                  {u"PatternSequence", "Pattern"},
                  {u"DeviceList", "Device"},
                  {u"SelectedIndices", "SelectedIndex"},
                  {u"selectedindices", "selectedindex"},
                  {u"Data", "DataItem"},
                  {u"data", "data_item"},
                  {u"Indices", "Indice"},
                  {u"Tracks_", "Track"},
                  {u"KeyMap", "Key"},
                  {u"ColorPalette", "Color"},
                  {u"devicelist", "device"},
                  {u"List", "ListItem"},
                  {u"Sequence", "SequenceItem"},
                  {u"ies", "ie"},
                  {u"s", "s_item"},
                  {u"Gains", "Gain"},
                  {u"Series", "Sery"},
              },
              "ItemNameFromListName");
}

// An array member takes the singular and its index: "mGains[3]" gives "Gain3".
TEST_P(NamingRulesTest, ElementNames) {
  ExpectTable(&MemberNameToElementName,
              {
                  {u"mName", "Name"},
                  {u"mpTracks", "Tracks"},
                  {u"mGains[3]", "Gain3"},
                  {u"mParentNodePath", "ParentNodePath"},
                  {u"mpOptionalNodes", "OptionalNodes"},
                  {u"Items", "Ites"},
                  {u"Value", "Value"},
              },
              "MemberNameToElementName");
}

// Separators are added even next to an underscore of the name itself, so "mA_B" ends up with three
// in a row. The non-ASCII capital is not lowered.
TEST_P(NamingRulesTest, AttributeNames) {
  ExpectTable(&AttributeNameFromMemberName,
              {
                  {u"mIndex", "index"},
                  {u"mSampleName", "sample_name"},
                  {u"mGain3", "gain_3"},
                  {u"mA_B", "a___b"},
                  {u"m\u00c4rger", "\u00c4rger"},
              },
              "AttributeNameFromMemberName");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutCaches, NamingRulesTest, ::testing::Bool());
