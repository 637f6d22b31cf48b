/*
 * Pins down path handling through tables of input and expected text. The first half covers
 * TDirectory, whose constructor, SetPath and Append normalise the text; the parent, component and
 * comparison tests then build on that normal form with its closing slash. The second half covers
 * free functions on plain strings: splitting off names and extensions, matching file patterns,
 * replacing invalid characters and classifying paths.
 */
#include "base/files/Directory.h"
#include "tests/support/StringPrinting.h"
#include "base/files/Path.h"

#include "tests/base/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TString T(const char16_t* text) { return TString(text); }

// The count first, so that no names and one empty name differ.
std::string Describe(const TStringDeque& parts) {
  // No parts give "0[]" and one empty part gives "1[]", though the joined text is the same.
  return std::to_string(parts.size()) + "[" + Utf8(TString::Join(parts, TString(u"|"))) + "]";
}

// ---- normalisation

TEST(DirectoryNormalisationTest, TableOfPaths) {
  struct TCase {
    const char16_t* mInput;
    const char16_t* mExpected;
  };
  // A non-empty result ends in '/', while an empty path stays empty and does not become the root.
  // Each ".." removes the element before it, so "/a/b/../../c" becomes "/c/". In "/a/../../b" the
  // second ".." has nothing left to remove, and the path keeps both. The first element of a
  // relative path cannot be removed either, which is why "a/../b" stays while "a/b/../c" shrinks.
  const TCase cases[] = {
      {u"", u""},
      {u"/", u"/"},
      {u"/home", u"/home/"},
      {u"/home/", u"/home/"},
      {u"/home///", u"/home/"},
      // doubled separators, the leading pair included (there are no network paths)
      {u"//srv//share", u"/srv/share/"},
      {u"/a//b///c", u"/a/b/c/"},
      // "." elements: one "/./" of a run survives, because the scan resumes after the '/'
      {u"/a/./b", u"/a/b/"},
      {u"/a/././b", u"/a/./b/"},
      {u"/a/.", u"/a/"},
      // ".." elements
      {u"/a/b/../c", u"/a/c/"},
      {u"/a/b/..", u"/a/"},
      {u"/a/b/../../c", u"/c/"},
      {u"/a//b/./c/../d", u"/a/b/d/"},
      {u"/a/../", u"/"},
      // a ".." that climbs above the start undoes every ".." of the path
      {u"/../x", u"/../x/"},
      {u"/a/../../b", u"/a/../../b/"},
      // relative paths
      {u"a", u"a/"},
      {u"a/b/../c", u"a/c/"},
      {u"a/../b", u"a/../b/"},
      {u"../x", u"../x/"},
      {u"./a", u"./a/"},
      {u"x/./y/", u"x/y/"},
      // a backslash is an ordinary character
      {u"/a\\b/", u"/a\\b/"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(TDirectory(T(c.mInput)).Path(), T(c.mExpected)) << Utf8(T(c.mInput));
  }
}

TEST(DirectoryNormalisationTest, SetPathAndAppendNormaliseAgain) {
  TDirectory directory;
  EXPECT_TRUE(directory.IsEmpty());
  EXPECT_EQ(directory, TDirectory(T(u"")));
  directory.SetPath(T(u"/samples/"));
  // Append changes the object and returns it, which allows the chain. A leading '/' in the
  // argument does not restart at the root, and doubled separators at the joint collapse.
  EXPECT_EQ(directory.Append(T(u"/drums")).Append(T(u"kicks//")).Path(), T(u"/samples/drums/kicks/"));
  // Continues from the kicks folder left by the line above: ".." removes "kicks" before "snares"
  // is added.
  EXPECT_EQ(directory.Append(T(u"../snares")).Path(), T(u"/samples/drums/snares/"));
  EXPECT_EQ(directory.Append(T(u"")).Path(), T(u"/samples/drums/snares/"));
  TDirectory empty;
  // Appending to an empty directory puts no '/' in front, so the result stays relative.
  EXPECT_EQ(empty.Append(T(u"rel")).Path(), T(u"rel/"));
}

TEST(DirectoryParentTest, CutsToTheParentInPlace) {
  struct TCase {
    const char16_t* mInput;
    const char16_t* mParent;
  };
  // The root, the empty path and a single relative element come back unchanged. Code that climbs
  // upward therefore has to stop when the path no longer changes, not when it becomes empty.
  const TCase cases[] = {
      {u"/a/b/", u"/a/"}, {u"/a/", u"/"}, {u"/", u"/"}, {u"", u""}, {u"a/b/", u"a/"}, {u"a/", u"a/"},
  };
  for (const TCase& c : cases) {
    TDirectory directory(T(c.mInput));
    TDirectory& result = ParentDirectory(directory);
    EXPECT_EQ(&result, &directory);
    EXPECT_EQ(directory.Path(), T(c.mParent)) << Utf8(T(c.mInput));
  }
}

TEST(DirectoryComponentsTest, WithAndWithoutRoot) {
  struct TCase {
    const char16_t* mPath;
    const char16_t* mRoot;
    TStringDeque mExpected;
  };
  // A given root becomes the first element without its closing slash, so "/a/b/c/" in "/a/" yields
  // "/a", "b", "c" and the root "/" yields an empty name. A path equal to its root gets an empty
  // second element. Without a root, the leading slash of "/a/b/" adds no element of its own.
  const TCase cases[] = {
      {u"", u"", {}},
      {u"/a/b/", u"", TStringDeque{u"a", u"b"}},
      {u"/", u"", TStringDeque{u""}},
      {u"rel/x/", u"", TStringDeque{u"rel", u"x"}},
      {u"/a/b/c/", u"/a/", TStringDeque{u"/a", u"b", u"c"}},
      {u"/a/", u"/a/", TStringDeque{u"/a", u""}},
      {u"/a/b/", u"/", TStringDeque{u"", u"a", u"b"}},
      // a root that does not occur: the whole path is split after the root element
      {u"/x/y/", u"/q/", TStringDeque{u"/q", u"", u"x", u"y"}},
  };
  for (const TCase& c : cases) {
    const TStringDeque components = TDirectory(T(c.mPath)).PathComponents(TDirectory(T(c.mRoot)));
    EXPECT_EQ(Describe(components), Describe(c.mExpected)) << Utf8(T(c.mPath)) << " in " << Utf8(T(c.mRoot));
  }
}

TEST(DirectoryComparisonTest, ExactAndPrefixRelations) {
  const TDirectory a(T(u"/a"));
  const TDirectory ab(T(u"/a/b"));
  const TDirectory abOther(T(u"/a/b/"));
  const TDirectory upper(T(u"/A/b"));
  const TDirectory sibling(T(u"/ab"));
  const TDirectory empty;

  // Both were normalised to "/a/b/", so the closing slash in the input makes no difference.
  EXPECT_EQ(ab, abOther);
  EXPECT_NE(ab, upper);  // names are case-sensitive
  EXPECT_EQ(empty, TDirectory());

  EXPECT_TRUE(ab.IsSubDirectoryOf(a));
  EXPECT_FALSE(a.IsSubDirectoryOf(a));
  EXPECT_TRUE(a.IsSameOrSubDirectoryOf(a));
  // The closing slash keeps whole names apart: "/ab/" does not begin with "/a/", although "/ab"
  // begins with "/a".
  EXPECT_FALSE(sibling.IsSubDirectoryOf(a));
  EXPECT_FALSE(upper.IsSubDirectoryOf(a));
  EXPECT_TRUE(a.IsParentOf(ab));
  EXPECT_FALSE(ab.IsParentOf(a));
  EXPECT_FALSE(a.IsParentOf(a));
  // Two empty directories compare equal, yet an empty one contains nothing, not even itself.
  EXPECT_FALSE(empty.IsSameOrSubDirectoryOf(empty));
  EXPECT_FALSE(ab.IsSameOrSubDirectoryOf(empty));
  EXPECT_TRUE(ab.IsSubDirectoryOf(TDirectory(T(u"/"))));
}

// ---- path strings

TEST(PathStringTest, NamesFoldersAndExtensions) {
  struct TCase {
    const char16_t* mPath;
    const char16_t* mName;
    const char16_t* mFolder;
    const char16_t* mExtension;
    const char16_t* mWithoutExtension;
    const char16_t* mBaseName;
  };
  // Only a dot after the last '/' starts an extension, so "dir.x/file" has none, and the last such
  // dot counts: "a.b.wav" gives "wav". For "/home/u/.config" the two removals differ: on the whole
  // path the dot is not the first character and the name is cut away, while the base name is taken
  // from ".config" alone, where it is. "file." has an empty extension but still loses its dot.
  const TCase cases[] = {
      {u"/x/", u"", u"/x/", u"", u"/x/", u""},
      {u"song.xkvs", u"song.xkvs", u"", u"xkvs", u"song", u"song"},
      {u"/s/a.b.wav", u"a.b.wav", u"/s/", u"wav", u"/s/a.b", u"a.b"},
      {u".cfg", u".cfg", u"", u"", u".cfg", u".cfg"},
      {u"dir.x/file", u"file", u"dir.x/", u"", u"dir.x/file", u"file"},
      {u"file.", u"file.", u"", u"", u"file", u"file"},
      // the first character never starts an extension, but a dot-file's name inside a path does
      {u"/home/u/.config", u".config", u"/home/u/", u"config", u"/home/u/", u".config"},
      {u"a\\b.txt", u"a\\b.txt", u"", u"txt", u"a\\b", u"a\\b"},
      {u"", u"", u"", u"", u"", u""},
  };
  for (const TCase& c : cases) {
    const TString path = T(c.mPath);
    EXPECT_EQ(ExtractFileName(path), T(c.mName)) << Utf8(path);
    EXPECT_EQ(ExtractDirectory(path).Path(), T(c.mFolder)) << Utf8(path);
    EXPECT_EQ(ExtractFileExtension(path), T(c.mExtension)) << Utf8(path);
    EXPECT_EQ(RemoveFileExtension(path), T(c.mWithoutExtension)) << Utf8(path);
    EXPECT_EQ(ExtractFileBaseName(path), T(c.mBaseName)) << Utf8(path);
  }
  EXPECT_EQ(PathSeparator(), T(u"/"));
}

TEST(FilePatternTest, MatchesFromTheEndIgnoringCase) {
  struct TCase {
    const char16_t* mName;
    TStringDeque mPatterns;
    bool mMatches;
  };
  // A longer name matches when its end fits, so "MyTemplate" passes for "template". The first
  // character of a pattern may be absent from the name: "emplate" still matches "Template", but
  // "mplate" is one short. An empty pattern accepts a name, whereas an empty list accepts none.
  const TCase cases[] = {
      {u"Pad.WAV", TStringDeque{u"*.wav"}, true},
      {u"Take 1.WAV", TStringDeque{u"*.wav"}, true},
      {u".wav", TStringDeque{u"*.wav"}, true},
      {u"wav", TStringDeque{u"*.wav"}, false},
      {u"a.wavx", TStringDeque{u"*.wav"}, false},
      {u"anything", TStringDeque{u"*.*"}, true},
      {u"", TStringDeque{u"*"}, true},
      {u"emplate", TStringDeque{u"Template"}, true},
      {u"MyTemplate", TStringDeque{u"template"}, true},
      {u"mplate", TStringDeque{u"Template"}, false},
      {u"x.xkvs", TStringDeque{u"*.xml", u"*.XKVS"}, true},
      {u"a.b", TStringDeque{u"*.?"}, false},        // '?' is no wildcard
      {u"a.xyz", TStringDeque{u"*.x*z"}, true},     // an inner '*' stands for one character
      {u"a.xz", TStringDeque{u"*.x*z"}, false},
      {u"any name", TStringDeque{u""}, true},
      {u"any name", {}, false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(MatchesFilePatterns(T(c.mName), c.mPatterns), c.mMatches) << Utf8(T(c.mName)) << " " << Describe(c.mPatterns);
  }
}

TEST(FilePatternTest, RemovesTheFirstMatchingExtension) {
  // "*.*" comes first and matches any name, but it names no extension to cut, so the search has to
  // go on to the later patterns.
  const TStringDeque patterns = TStringDeque{u"*.*", u"*.xkvs", u"*.xml"};
  EXPECT_EQ(RemoveMatchingFileExtension(T(u"Song.XKVS"), patterns), T(u"Song"));
  // One extension goes per call, even when the remaining name would match again.
  EXPECT_EQ(RemoveMatchingFileExtension(T(u"a.xkvs.xkvs"), patterns), T(u"a.xkvs"));
  EXPECT_EQ(RemoveMatchingFileExtension(T(u"data.xml"), patterns), T(u"data"));
  EXPECT_EQ(RemoveMatchingFileExtension(T(u"sound.wav"), patterns), T(u"sound.wav"));
  EXPECT_EQ(RemoveMatchingFileExtension(T(u"sound.wav"), TStringDeque{u"*"}), T(u"sound.wav"));
  EXPECT_EQ(ExtractFileBaseNameForPatterns(T(u"/songs/Demo.xkvs"), patterns), T(u"Demo"));
}

TEST(FileNameCharsTest, InvalidCharactersAreReplaced) {
  EXPECT_EQ(ReplaceInvalidFileNameChars(T(u"a:b/c"), false), T(u"a_b_c"));
  // With true the '/' is kept, so a whole path can be cleaned without losing its folders; the ':'
  // is still replaced.
  EXPECT_EQ(ReplaceInvalidFileNameChars(T(u"a:b/c"), true), T(u"a_b/c"));
  // Nine characters between 'q' and the final dot are replaced one for one, control characters
  // included, so the length stays the same.
  EXPECT_EQ(ReplaceInvalidFileNameChars(T(u"q\"*<>?|\\\x01\x1f."), true), T(u"q_________."));
  EXPECT_EQ(ReplaceInvalidFileNameChars(T(u"Kick (1) \u00e9.wav"), false), T(u"Kick (1) \u00e9.wav"));
  EXPECT_TRUE(IsInvalidFileNameChar(0, true));
  EXPECT_TRUE(IsInvalidFileNameChar(u'/', false));
  EXPECT_FALSE(IsInvalidFileNameChar(u'/', true));
  EXPECT_FALSE(IsInvalidFileNameChar(u' ', false));
}

TEST(PathFormTest, AbsoluteHiddenAndLongForms) {
  EXPECT_TRUE(IsAbsolutePath(T(u"/")));
  EXPECT_TRUE(IsAbsolutePath(T(u"/usr/lib")));
  EXPECT_FALSE(IsAbsolutePath(T(u"usr/lib")));
  EXPECT_FALSE(IsAbsolutePath(T(u"")));
  EXPECT_FALSE(IsAbsolutePath(T(u"C:\\x")));
  EXPECT_TRUE(IsHiddenFileName(T(u".trash")));
  EXPECT_FALSE(IsHiddenFileName(T(u"a.b")));
  // Ten characters repeated 30 times make a path of 300, which comes back unchanged.
  const TString longPath = RepeatString(T(u"/abcdefghi"), 30);
  EXPECT_EQ(LongPathForm(longPath), longPath);
}

}  // namespace
