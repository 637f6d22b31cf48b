/*
 * Checks the class names that documents store, along two paths. Types declared here are named
 * through StoredClassNameOf, and fixed g++ strings go straight through
 * StoredClassNameFromDemangledName, which needs no such types to exist. The names can be held in a
 * cache that is shared state outside the tests; the last test creates, replaces and destroys it,
 * so its steps depend on their order.
 */
#include "document/ClassNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class TOuterForNames {
public:
  virtual ~TOuterForNames() = default;
  class TInner {};
  struct TInnerStruct {};
};
struct TStructForNames {};
// kSecondForNames has the value 1, and that number, not the enumerator's name, stands in the
// stored TKindForNames<1>.
enum TEnumForNames { kFirstForNames, kSecondForNames };
enum class TScopedEnumForNames { kOne };
template <class T>
class TBoxForNames {};
template <class A, class B>
struct TPairForNames {};
template <int N>
class TCountForNames {};
template <unsigned N>
class TUnsignedCountForNames {};
template <bool B>
class TFlagForNames {};
// A char argument is stored by its character code, so 'a' gives 97.
template <char C>
class TLetterForNames {};
template <TEnumForNames E>
class TKindForNames {};

namespace lumbo_names {
struct TInNamespace {
  template <class T>
  struct TNested {};
};
}  // namespace lumbo_names

namespace {
// Being in an unnamed namespace is part of the stored name, for the struct itself, for its nested
// type and where it serves as a template argument.
struct TLocalForNames {
  struct TInner {};
};
}  // namespace

namespace {

std::string Stored(const TString& name) { return name.ToStdString(TString::kEncodingUtf8); }

// T does not appear in the parameters, so callers have to spell it out, as in
// NameOf<TBoxForNames<float>>().
template <class T>
std::string NameOf() {
  return Stored(StoredClassNameOf<T>());
}

}  // namespace

// The names of the types themselves, as the run-time type information of this compiler gives
// them, in the form that documents store.
TEST(ClassNamesTest, TypesAreNamedAsDocumentsStoreThem) {
  EXPECT_EQ(NameOf<TOuterForNames>(), "TOuterForNames") << "a class without \"class \"";
  EXPECT_EQ(NameOf<TStructForNames>(), "TStructForNames") << "a struct without \"struct \"";
  EXPECT_EQ(NameOf<TEnumForNames>(), "TEnumForNames") << "an enum without \"enum \"";
  EXPECT_EQ(NameOf<TScopedEnumForNames>(), "TScopedEnumForNames");
  EXPECT_EQ(NameOf<TOuterForNames::TInner>(), "TOuterForNames::TInner") << "a nested class keeps its ::";
  EXPECT_EQ(NameOf<TOuterForNames::TInnerStruct>(), "TOuterForNames::TInnerStruct");
  EXPECT_EQ(NameOf<lumbo_names::TInNamespace>(), "lumbo_names::TInNamespace");
  EXPECT_EQ(NameOf<TLocalForNames>(), "`anonymous namespace'::TLocalForNames");
  EXPECT_EQ(NameOf<TLocalForNames::TInner>(), "`anonymous namespace'::TLocalForNames::TInner");

  EXPECT_EQ(NameOf<TBoxForNames<float>>(), "TBoxForNames<float>");
  EXPECT_EQ(NameOf<TBoxForNames<TStructForNames>>(), "TBoxForNames<TStructForNames>");
  EXPECT_EQ(NameOf<TBoxForNames<TBoxForNames<int>>>(), "TBoxForNames<TBoxForNames<int> >")
      << "consecutive closing brackets are spaced";
  EXPECT_EQ(NameOf<TBoxForNames<TBoxForNames<TBoxForNames<TOuterForNames::TInner>>>>(),
            "TBoxForNames<TBoxForNames<TBoxForNames<TOuterForNames::TInner> > >");
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments, because the preprocessor does not treat angle brackets as a group.
  EXPECT_EQ((NameOf<TPairForNames<TOuterForNames, int>>()), "TPairForNames<TOuterForNames,int>")
      << "no space after a comma";
  EXPECT_EQ((NameOf<TPairForNames<TBoxForNames<int>, TBoxForNames<bool>>>()),
            "TPairForNames<TBoxForNames<int>,TBoxForNames<bool> >");
  EXPECT_EQ(NameOf<lumbo_names::TInNamespace::TNested<TLocalForNames>>(),
            "lumbo_names::TInNamespace::TNested<`anonymous namespace'::TLocalForNames>");

  EXPECT_EQ(NameOf<TCountForNames<3>>(), "TCountForNames<3>");
  EXPECT_EQ(NameOf<TCountForNames<-3>>(), "TCountForNames<-3>");
  EXPECT_EQ(NameOf<TUnsignedCountForNames<3>>(), "TUnsignedCountForNames<3>") << "no suffix";
  EXPECT_EQ(NameOf<TFlagForNames<true>>(), "TFlagForNames<1>");
  EXPECT_EQ(NameOf<TFlagForNames<false>>(), "TFlagForNames<0>");
  EXPECT_EQ(NameOf<TLetterForNames<'a'>>(), "TLetterForNames<97>");
  EXPECT_EQ(NameOf<TKindForNames<kSecondForNames>>(), "TKindForNames<1>");

  // long long and int64_t both become __int64, even on platforms where int64_t is long, so the
  // stored name does not tell the two apart.
  EXPECT_EQ(NameOf<TBoxForNames<long long>>(), "TBoxForNames<__int64>");
  EXPECT_EQ(NameOf<TBoxForNames<unsigned long long>>(), "TBoxForNames<unsigned __int64>");
  EXPECT_EQ(NameOf<TBoxForNames<int64_t>>(), "TBoxForNames<__int64>");
  EXPECT_EQ(NameOf<TBoxForNames<uint64_t>>(), "TBoxForNames<unsigned __int64>");
  EXPECT_EQ(NameOf<TBoxForNames<long double>>(), "TBoxForNames<long double>");
  EXPECT_EQ(NameOf<TBoxForNames<unsigned int>>(), "TBoxForNames<unsigned int>");
  EXPECT_EQ(NameOf<TBoxForNames<char16_t>>(), "TBoxForNames<wchar_t>") << "UTF-16 stands in for wchar_t";
  // Pointers and references carry __ptr64, and const moves behind the type it applies to.
  EXPECT_EQ(NameOf<TBoxForNames<TOuterForNames*>>(), "TBoxForNames<TOuterForNames * __ptr64>");
  EXPECT_EQ(NameOf<TBoxForNames<const TOuterForNames*>>(), "TBoxForNames<TOuterForNames const * __ptr64>");
  EXPECT_EQ(NameOf<TBoxForNames<int&>>(), "TBoxForNames<int & __ptr64>");
}

// Demangled names as g++ spells them, and the stored form of each: the names the documents
// of the program hold.
TEST(ClassNamesTest, DemangledNamesAreConvertedIntoTheStoredForm) {
  // The inputs are literals, so the rows do not depend on how the running compiler spells a type.
  // Casts and suffixes are dropped: (char)97 becomes 97 and 5ul becomes 5. In int** each star gets
  // its own __ptr64. std::__cxx11:: shrinks to std::, and a const before a comma is followed by a
  // space, as in "int const ,float".
  const struct {
    const char* mDemangled;
    const char* mStored;
  } cases[] = {
      {"TKorvaneSong", "TKorvaneSong"},
      {"TFilterDevice", "TFilterDevice"},
      {"TPatternClipboard::TTrackBuffer", "TPatternClipboard::TTrackBuffer"},
      {"TDocumentList<TDocumentByteBag>", "TDocumentList<TDocumentByteBag>"},
      {"TDocumentList<TKeyBinding>", "TDocumentList<TKeyBinding>"},
      {"TObservableBaseType<float>", "TObservableBaseType<float>"},
      {"TObservableEnum<TDiskBrowserView::TSortOption>", "TObservableEnum<TDiskBrowserView::TSortOption>"},
      {"TObservableEnum<TSequencerTrackTypes::TTrackState>",
       "TObservableEnum<TSequencerTrackTypes::TTrackState>"},
      {"TObservableList<TObservableBaseType<int> >", "TObservableList<TObservableBaseType<int> >"},
      {"TSerializableProxy<TPatternLineNode>", "TSerializableProxy<TPatternLineNode>"},
      {"(anonymous namespace)::TLocalNode", "`anonymous namespace'::TLocalNode"},
      {"TMap<TKey, TValue>", "TMap<TKey,TValue>"},
      {"TMap<TList<TKey>, TList<TValue> >", "TMap<TList<TKey>,TList<TValue> >"},
      {"TBox<(char)97>", "TBox<97>"},
      {"TBox<5l>", "TBox<5>"},
      {"TBox<5ul>", "TBox<5>"},
      {"TBox<(TKind)2>", "TBox<2>"},
      {"TBox<long>", "TBox<__int64>"},
      {"TBox<unsigned long>", "TBox<unsigned __int64>"},
      {"TBox<char const*>", "TBox<char const * __ptr64>"},
      {"TBox<int**>", "TBox<int * __ptr64 * __ptr64>"},
      {"TBox<void (*)(int, float)>", "TBox<void (__cdecl*)(int,float)>"},
      {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
       "std::basic_string<char,std::char_traits<char>,std::allocator<char> >"},
      {"std::map<int, float, std::less<int>, std::allocator<std::pair<int const, float> > >",
       "std::map<int,float,std::less<int>,std::allocator<std::pair<int const ,float> > >"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredClassNameFromDemangledName(c.mDemangled), c.mStored) << c.mDemangled;
  }
}

TEST(ClassNamesTest, NamesAreCachedPerTypeAndDeclaredNamesWin) {
  // Begins with a new cache, so names declared earlier in the same process have no effect here.
  CreateClassNameCache();
  const TString first = StoredClassNameOf<TOuterForNames::TInner>();
  const TString second = StoredClassNameOf<TOuterForNames::TInner>();
  EXPECT_EQ(first, second);
  // Equal text would also result from computing the name twice; the same buffer address shows that
  // the string is shared.
  EXPECT_EQ(first.Buffer(), second.Buffer()) << "the second comes from the cache";

  // The declared name is tied to the type and takes precedence over the computed one until the
  // cache is replaced.
  DeclareClassName(typeid(TStructForNames), TString(u"TRenamedStruct"));
  EXPECT_EQ(NameOf<TStructForNames>(), "TRenamedStruct");

  CreateClassNameCache();
  EXPECT_EQ(NameOf<TStructForNames>(), "TStructForNames") << "a new cache forgets declared names";
  DestroyClassNameCache();
  const TString uncached = StoredClassNameOf<TOuterForNames::TInner>();
  // first was obtained while a cache existed and still holds its text, so a returned name outlives
  // the cache.
  EXPECT_EQ(uncached, first);
  // uncached is still alive here, so its buffer cannot be reused for the new string, and differing
  // addresses do mean two separate results.
  EXPECT_NE(uncached.Buffer(), StoredClassNameOf<TOuterForNames::TInner>().Buffer())
      << "without a cache every name is computed anew";
}
