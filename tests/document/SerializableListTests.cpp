// A list of values written as one text: spaces inside elements, the empty list, and the round
// trip through a node's XML.

#include "document/SerializableList.h"

#include "document/DocumentClassRegistry.h"
#include "document/DocumentNode.h"
#include "document/NamingRules.h"
#include "tests/document/DocumentTestSupport.h"
#include "tests/support/StringPrinting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

}  // namespace

// A node whose one registered member is the list, so saving and loading it exercises the list's
// text form inside XML.
class TTextListNode : public TDocumentNode {
public:
  TTextListNode() {
    AddObservableMember(mTexts, MemberNameToElementName(TString(u"mTexts")), kXmlReadWrite);
    InitTypeName();
  }
  TSerializableList<TObservableBaseType<TString>> mTexts;
};

class SerializableListTest : public DocumentFrameworkTest {};

TEST_F(SerializableListTest, ElementsWithSpacesAndMarkupReadBackThroughXml) {
  struct TCase {
    std::vector<std::u16string> mElements;
    const char* mText;
  };
  const std::vector<TCase> cases = {
      {{u"a b", u"c"}, "a\\ b c"},
      {{u"x", u"", u"y"}, "x  y"},
      {{u"<&>", u"two  spaces"}, "<&> two\\ \\ spaces"},
      {{}, ""},
  };
  for (const TCase& c : cases) {
    TTextListNode node;
    for (const std::u16string& element : c.mElements) {
      node.mTexts.Append(TString(element.c_str()));
    }
    EXPECT_EQ(Utf8(node.mTexts.ToString()), c.mText);
    std::vector<uint8_t> bytes;
    node.SaveToXmlMemory(bytes, TDocumentNode::kSaveAllMembers);
    TTextListNode copy;
    // Loading has to replace what the list holds; if this element stayed, the empty case would
    // count 1 instead of 0.
    copy.mTexts.Append(TString(u"stale"));
    copy.LoadFromXmlMemory(bytes.data(), bytes.size());
    // Fatal on a mismatch, because the loop below indexes the copy by the expected count.
    ASSERT_EQ(copy.mTexts.Count(), static_cast<int>(c.mElements.size())) << c.mText;
    for (std::size_t i = 0; i < c.mElements.size(); ++i) {
      EXPECT_EQ(Utf8(copy.mTexts.At(static_cast<int>(i)).Value()), Utf8(TString(c.mElements[i].c_str())));
    }
  }
}

TEST_F(SerializableListTest, ReadingATextTellsItsObserversOnce) {
  TSerializableList<TObservableBaseType<bool>> flags;
  TRecordingObserver recorder(kThreadRoleGui);
  flags.AddNotifier(&recorder, &TRecordingObserver::OnNotify, TObservable::kDeliverDirect);
  // Drops what was recorded so far, so that the codes below come from FromString alone.
  recorder.Clear();
  flags.FromString(TString(u"true false"));
  // Two elements are read, yet the observer gets one pair of codes for the whole text.
  EXPECT_EQ(recorder.Codes(), (std::vector<int>{2, 3}));
  ASSERT_EQ(flags.Count(), 2);
  EXPECT_TRUE(flags.At(0).Value());
  EXPECT_FALSE(flags.At(1).Value());
}
