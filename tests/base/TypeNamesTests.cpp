/*
 * Checks that ClassNameOf gives the full name of an object's class, with its namespace and
 * enclosing class, and hands out the same text buffer on repeated calls.
 */
#include "base/text/TypeNames.h"

#include <gtest/gtest.h>

namespace {

struct TShape {
  virtual ~TShape() = default;
};
struct TCircle : TShape {};

}  // namespace

class TOuterForTypeNames {
 public:
  class TInner {
   public:
    virtual ~TInner() = default;
  };
};

namespace {

TEST(TypeNamesTest, NamesTheDynamicClass) {
  const TCircle circle;
  const TShape* shape = &circle;
  EXPECT_EQ(ClassNameOf(shape), TString(u"(anonymous namespace)::TCircle"));
  // With no object to ask, the pointer's declared class is named.
  const TShape* none = nullptr;
  EXPECT_EQ(ClassNameOf(none), TString(u"(anonymous namespace)::TShape"));
  const TOuterForTypeNames::TInner inner;
  EXPECT_EQ(ClassNameOf(&inner), TString(u"TOuterForTypeNames::TInner"));
  // Computed once and then shared.
  EXPECT_EQ(ClassNameOf(&inner).Buffer(), ClassNameOf(&inner).Buffer());
}

}  // namespace
