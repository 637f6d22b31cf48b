/*
 * Checks how a proxy writes its node as an XML fragment, reads it back and calls its hooks around
 * both. The test proxy owns a small node and logs each hook to a journal that the fixture lends to
 * the class through a static pointer. Comparing the journal with the expected lines therefore
 * checks the order of the hooks as well as their number. One test covers the fragment's name with
 * and without a binding, the other the notifications of a failed and a successful read.
 */
#include "document/SerializableProxy.h"

#include "base/text/ReadableException.h"
#include "document/ObservableList.h"
#include "document/XmlDocument.h"
#include "tests/document/DocumentTestNodes.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TTestLineNode : public TDocumentNode {
public:
  TTestLineNode() { InitTypeName(); }
};

// Stands for a line node of its own; every hook leaves a line in the shared journal.
class TTestLineProxy : public TSerializableProxy<TTestLineNode> {
public:
  // Not owned, and shared by every proxy of the class; while it is null the hooks log nothing.
  static inline TJournal* sJournal = nullptr;

  TTestLineProxy() : mLine(new TTestLineNode()) {}
  // A copy builds a node of its own, so it shares nothing with the proxy it was copied from.
  TTestLineProxy(const TTestLineProxy&) : TTestLineProxy() {}

protected:
  void OnAfterReading() override { Log("after reading"); }
  void OnBeforeWriting() const override { Log("before writing"); }
  void OnBeforeReadingOrWriting() const override {
    // Notes the binding's name at this moment, which is also the root element's name in the
    // written fragment.
    Log("before reading or writing, binding " + JournalText(mLine->XmlBinding().TypeName()));
  }
  void OnAfterWriting() const override { Log("after writing"); }
  TDocumentNode* ProxiedNode() const override { return mLine.Get(); }

private:
  static void Log(const std::string& line) {
    if (sJournal) {
      sJournal->Add(line);
    }
  }
  TPtr<TTestLineNode> mLine;
};

namespace {

class SerializableProxyTest : public DocumentFrameworkTest {
protected:
  void SetUp() override {
    DocumentFrameworkTest::SetUp();
    TTestLineProxy::sJournal = &mJournal;
  }
  void TearDown() override {
    // Cleared before the base tear-down, so a hook that runs during it cannot log to a journal
    // about to be destroyed.
    TTestLineProxy::sJournal = nullptr;
    DocumentFrameworkTest::TearDown();
  }
  TJournal mJournal;
};

}  // namespace

TEST_F(SerializableProxyTest, AProxyIsAnXmlFragmentNamedAfterItsBinding) {
  TTestLineProxy loose;
  EXPECT_TRUE(loose.IsXmlFragment());
  EXPECT_FALSE(loose.IsPlainText());
  EXPECT_TRUE(loose.ElementName().IsEmpty());
  EXPECT_EQ(Utf8(loose.ToString()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TestLineNode/>\n");
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"before reading or writing, binding TestLineNode",
                                                       "before writing", "after writing"}))
      << "unattached, the binding is named after the node's class";

  TObservableList<TTestLineProxy> lines;
  lines.SetName(TString(u"Line"));
  const TPtr<TXmlNode> binding(new TXmlNode(TString(u"Lines")));
  lines.AttachXmlNode(binding.Get());
  // The list creates the element while a binding is attached, so the fragment's root is Line and
  // no longer TestLineNode.
  TTestLineProxy* line = static_cast<TTestLineProxy*>(lines.AppendNewElement());
  EXPECT_EQ(Utf8(line->ElementName()), "Line") << "an element takes the name of its binding node";
  EXPECT_EQ(Utf8(line->ToString()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Line/>\n");
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"before reading or writing, binding Line", "before writing", "after writing"}));
}

TEST_F(SerializableProxyTest, ReadingNotifiesAroundTheNodesRead) {
  TTestLineProxy proxy;
  const TPtr<TRecordingObserver> observer(new TRecordingObserver(kThreadRoleGui));
  proxy.AddNotifier(observer.Get(), &TRecordingObserver::OnNotify);
  try {
    proxy.FromString(TString());
    FAIL() << "no exception";
  } catch (const TReadableException& exception) {
    EXPECT_EQ(Utf8(exception.Message()), "Failed to parse a XML file component (component is empty)!");
  }
  // The failed read sent 2 without a closing 3. The codes are not cleared, so the good read below
  // appends its own 2 and 3 to these.
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2}));
  // The empty text threw before the hook for after reading could run.
  EXPECT_EQ(mJournal.Take(), (std::vector<std::string>{"before reading or writing, binding TestLineNode"}));

  proxy.FromString(TString(u"<TestLineNode/>"));
  EXPECT_EQ(observer->Codes(), (std::vector<int>{0, 2, 2, 3}));
  EXPECT_EQ(mJournal.Take(),
            (std::vector<std::string>{"before reading or writing, binding TestLineNode", "after reading"}));
}
