/*
 * Checks how names lead to node classes: registration stores a creator under a class name, and
 * creation looks one up from a name in several spellings. Two small node classes stand in for each
 * other, so the dynamic type of a made node shows which creator ran. Registrations last as long as
 * the registry, and the later tests tear it down and build it again to see that neither creation
 * nor a list's kept creator outlives it.
 */
#include "document/DocumentClassRegistry.h"

#include "base/text/ReadableException.h"
#include "document/DocumentByteBag.h"
#include "document/DocumentList.h"
#include "document/DocumentTypeRegistry.h"
#include "document/XmlDocument.h"
#include "tests/document/DocumentTestSupport.h"

#include <gtest/gtest.h>

class TTestKeyBinding : public TDocumentNode {
public:
  TTestKeyBinding() { InitTypeName(); }
};

class TTestOtherKeyBinding : public TDocumentNode {
public:
  TTestOtherKeyBinding() { InitTypeName(); }
};

namespace {

class DocumentClassRegistryTest : public DocumentFrameworkTest {};

}  // namespace

TEST_F(DocumentClassRegistryTest, TheFrameworkRegistersItsOwnClasses) {
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TDocumentByteBag")));
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TDocumentList<TDocumentByteBag>")));
  const TPtr<TDocumentNode> bag = CreateDocumentNodeOfType(TString(u"DocumentByteBag"));
  ASSERT_TRUE(bag);
  EXPECT_TRUE(bag->IsByteBag());
  const TPtr<TDocumentNode> bags = CreateDocumentNodeOfType(TString(u"DocumentList<DocumentByteBag>"));
  ASSERT_TRUE(bags);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(bags.Get())), "TDocumentList<TDocumentByteBag>");
  EXPECT_EQ(Utf8(bags->DocumentTypeName()), "DocumentList<DocumentByteBag>");
  // Angle brackets cannot stand in an XML element name, so "<" is written as "_of_" and ">" as
  // "_".
  EXPECT_EQ(Utf8(bags->XmlBinding().TypeName()), "DocumentList_of_DocumentByteBag_");
  EXPECT_TRUE(bags->IsDocumentList());
}

// The type name may be a class name, a type key or a document type name.
TEST_F(DocumentClassRegistryTest, NodesAreMadeFromAnyFormOfTheTypeName) {
  // Other tests here register the same class, so this holds only because registrations do not
  // carry over from test to test.
  EXPECT_FALSE(IsDocumentClassRegistered(TString(u"TTestKeyBinding")));
  EXPECT_FALSE(CreateDocumentNodeOfType(TString(u"TestKeyBinding"))) << "not registered";
  RegisterDocumentClass<TTestKeyBinding>(TString(u"TTestKeyBinding"));
  EXPECT_TRUE(IsDocumentClassRegistered(TString(u"TTestKeyBinding")));
  EXPECT_FALSE(IsDocumentClassRegistered(TString(u"TestKeyBinding"))) << "the query takes class names";
  // The type key is the class name without its leading T, and both spellings reach the same
  // creator.
  for (const char16_t* name : {u"TTestKeyBinding", u"TestKeyBinding"}) {
    const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(TString(name));
    ASSERT_TRUE(node) << Utf8(TString(name));
    EXPECT_EQ(Utf8(DynamicTypeNameOf(node.Get())), "TTestKeyBinding");
  }
  RegisterDocumentClass<TDocumentList<TTestKeyBinding>>(TString(u"TDocumentList<TTestKeyBinding>"));
  // In a template name the T goes from the argument as well: TDocumentList<TTestKeyBinding>
  // becomes DocumentList<TestKeyBinding>.
  for (const char16_t* name : {u"TDocumentList<TTestKeyBinding>", u"DocumentList<TestKeyBinding>"}) {
    EXPECT_TRUE(CreateDocumentNodeOfType(TString(name))) << Utf8(TString(name));
  }
}

TEST_F(DocumentClassRegistryTest, TheFirstRegistrationStays) {
  RegisterDocumentClass(TString(u"TTestKeyBinding"),
                        [] { return TPtr<TDocumentNode>(new TTestKeyBinding()); });
  // The second creator is ignored without an error. It makes a different class, so a replaced
  // entry would show in the type name below.
  RegisterDocumentClass(TString(u"TTestKeyBinding"),
                        [] { return TPtr<TDocumentNode>(new TTestOtherKeyBinding()); });
  const TPtr<TDocumentNode> node = CreateDocumentNodeOfType(TString(u"TestKeyBinding"));
  ASSERT_TRUE(node);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(node.Get())), "TTestKeyBinding");
}

// A registration fixes the stored name of its class, whatever the compiler calls it.
TEST_F(DocumentClassRegistryTest, RegisteringAClassFixesItsStoredName) {
  // Registered before the node is made, because the constructor is where the node takes its type
  // name.
  RegisterDocumentClass<TTestOtherKeyBinding>(TString(u"TFixedKeyBinding"));
  const TPtr<TDocumentNode> node(new TTestOtherKeyBinding());
  EXPECT_EQ(Utf8(DynamicTypeNameOf(node.Get())), "TFixedKeyBinding");
  EXPECT_EQ(Utf8(node->XmlBinding().TypeName()), "FixedKeyBinding");
  EXPECT_TRUE(CreateDocumentNodeOfType(TString(u"FixedKeyBinding")));
}

TEST_F(DocumentClassRegistryTest, OutsideTheFrameworksLifetimeNothingIsRegistered) {
  FinalizeDocumentFramework();
  EXPECT_FALSE(IsDocumentClassRegistered(TString(u"TDocumentByteBag")));
  // A name that cannot be resolved gives an empty pointer here, not an exception.
  EXPECT_FALSE(CreateDocumentNodeOfType(TString(u"DocumentByteBag")));
  // Puts back the state the test started with.
  InitDocumentFramework();
}

// A list reading many elements keeps the creator it found, but only while the registry stays as
// it was: made again with another creator under the same name, or without it, the list follows.
TEST_F(DocumentClassRegistryTest, AListMakesItsElementsWithTheCreatorTheRegistryHoldsNow) {
  RegisterDocumentClass(TString(u"TTestKeyBinding"), [] { return TPtr<TDocumentNode>(new TTestKeyBinding()); });
  const TPtr<TDocumentList<TTestKeyBinding>> list(new TDocumentList<TTestKeyBinding>());
  const TString name(u"TTestKeyBinding");
  // The second round can use the creator the list kept from the first. The argument true says that
  // the name is a type, not an element name.
  for (int i = 0; i < 2; ++i) {
    const TDocumentNode* element = list->AppendElementForXml(name, true);
    ASSERT_TRUE(element);
    EXPECT_EQ(Utf8(DynamicTypeNameOf(element)), "TTestKeyBinding");
  }
  // The new registry starts empty, so the name can be registered again with another creator; in
  // the old one the first would have stayed.
  DestroyDocumentClassRegistry();
  CreateDocumentClassRegistry();
  RegisterDocumentClass(TString(u"TTestKeyBinding"), [] { return TPtr<TDocumentNode>(new TTestOtherKeyBinding()); });
  const TDocumentNode* other = list->AppendElementForXml(name, true);
  ASSERT_TRUE(other);
  EXPECT_EQ(Utf8(DynamicTypeNameOf(other)), "TTestOtherKeyBinding");
  DestroyDocumentClassRegistry();
  CreateDocumentClassRegistry();
  EXPECT_THROW(list->AppendElementForXml(name, true), TReadableException) << "no creator any more";
  // Two elements from the loop and one from the second registry; the call that threw added
  // nothing.
  EXPECT_EQ(list->Count(), 3);
}
