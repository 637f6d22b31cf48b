/*
 * Builds scripting tool bundles on disk, as folders and as zips, and checks what validating,
 * reading, upgrading and saving them yields. The usual path starts with a known-good field list,
 * which the field helpers copy and alter; the list is rendered to XML, written beside a Lua
 * script, and the bundle path goes to the function under test. Validation is judged by check
 * number, exact message, recorded message box and the identity filled so far. Reading and
 * upgrading are judged by result, output and the bytes left on disk. Some checks run the external
 * programs unzip and xmllint, which must be on the PATH.
 */
#include "scripting/tools/ScriptingToolBundle.h"

#include "base/folders/TemporaryFolders.h"
#include "base/text/ReadableException.h"
#include "formats/zip/ZipArchive.h"
#include "tests/scripting/ScriptingTestSupport.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

using TFields = std::vector<std::pair<std::string, std::string>>;

// The baseline that passes validation at API version 6.2, provided that the bundle folder is
// called abc.def.ghi.xkvx to match the Id. The list is shared by the tests, so they alter copies:
// the helpers below take their list by value.
const TFields& ValidFields() {
  static const TFields fields = {{"ApiVersion", "6.2"}, {"Id", "abc.def.ghi"}, {"Version", "1"},
                                 {"Author", "Ann"},     {"Name", "Tool"}};
  return fields;
}

// Replaces the value in place, or appends the field if the name is new. "Id" therefore keeps its
// position, while "Platform", which is not in the baseline, lands after "Name".
TFields WithField(TFields fields, const std::string& name, const std::string& value) {
  for (auto& field : fields) {
    if (field.first == name) {
      field.second = value;
      return fields;
    }
  }
  fields.emplace_back(name, value);
  return fields;
}

// Gives a manifest that lacks the element altogether, which is a different case from WithField
// with an empty value. A name that is not in the list leaves the copy unchanged.
TFields WithoutField(TFields fields, const std::string& name) {
  std::erase_if(fields, [&](const auto& field) { return field.first == name; });
  return fields;
}

// Values are pasted in without XML escaping, so a field containing '&' or '<' would make the
// manifest malformed. Elements appear in list order, and the root name can be swapped to see
// whether a reader cares about it.
std::string ManifestText(const TFields& fields, const std::string& root = "KorvaneLumboScriptingTool") {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n";
  for (const auto& [name, value] : fields) {
    text += "  <" + name + ">" + value + "</" + name + ">\n";
  }
  return text + "</" + root + ">\n";
}

// Binary mode keeps the bytes exact for comparisons and for cutting a zip in half. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  return bytes.str();
}

// Each argument takes the first "%s" still left, so "'%s' by (%s)" with {"p/", "Ann"} becomes
// "'p/' by (Ann)". There must be no more arguments than markers: with none left, find returns npos
// and replace throws std::out_of_range. The search restarts at the front, so an argument must not
// itself contain "%s".
std::string Filled(std::string text, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::size_t marker = text.find("%s");
    text.replace(marker, 2, argument);
  }
  return text;
}

// Adds bundle writers to the scripting fixture. File names given to WriteFile are relative to
// mFolder, whereas the returned paths start with mFolder, so they can be passed straight to the
// functions under test.
class ScriptingToolBundleTest : public ScriptingTest {
protected:
  // A bundle folder under the test's folder; the answer is its path with a trailing '/'.
  std::string WriteBundle(const std::string& folderName, const std::string& manifest,
                          const std::string& mainName = "main.lua") const {
    // A different mainName produces a bundle whose required script is missing, or is present only
    // in another letter case.
    WriteFile(folderName + "/" + mainName, "print('hello')\n");
    WriteFile(folderName + "/manifest.xml", manifest);
    return mFolder + folderName + "/";
  }

  // A zip bundle of the folder's files (the folder is left as it is).
  std::string ZipBundle(const std::string& folderPath, const std::string& zipName) const {
    const std::string zipPath = mFolder + zipName;
    // The checks in this helper are EXPECT rather than ASSERT because gtest's fatal assertions
    // need a function returning void, and this one returns the path.
    TZipArchive archive{ScriptText(zipPath)};
    EXPECT_TRUE(archive.Open(TZipArchive::kModeCreate));
    // Just these two files are packed, under bare names, so that they sit at the archive's root
    // and not below a folder. Anything else in the source folder stays out of the zip.
    for (const char* name : {"manifest.xml", "main.lua"}) {
      EXPECT_TRUE(archive.AddFile(ScriptText(folderPath + name), ScriptText(name), 6));
    }
    // The archive has to be closed before its path is handed out, since a zip's central directory
    // is written at the end and readers need it.
    EXPECT_TRUE(archive.Close());
    return zipPath;
  }
};

}  // namespace

// Runs one bundle per row and compares everything a caller can observe. The expected identity
// shows how far validation got: the author is known once check 3 has passed, the Id once check 8
// has passed and the version once check 9 has passed.
TEST_F(ScriptingToolBundleTest, EachCheckFailsWithItsMessageAndLeavesTheIdentityItReached) {
  // The templates are matched against the whole message, so a change of wording in the validator
  // has to be repeated here. This one names no author, because the missing author is the very
  // thing it reports.
  const std::string check3 =
      "'%s' contains an invalid manifest. Expected an 'Author' field in the global manifest xml.\n\nPlease "
      "remove this tool or contact the author for assistance...";
  const std::string check4 =
      "'%s' contains an invalid manifest. Expected 'ApiVersion' (number) (number) fields in the global manifest "
      "xml.\n\nPlease remove this tool or contact the author (%s) for assistance...";
  const std::string check7 =
      "'%s' contains an invalid manifest. Expected a 'Id' field value in the form 'abc.def.ghi' (3 alnum "
      "components, separated by a dot).\n\nPlease remove this tool or contact the author (%s) for assistance...";
  // The second marker is the folder name that the Id calls for, extension included: Id abc.def.ghi
  // asks for abc.def.ghi.xkvx.
  const std::string check8 =
      "'%s' contains an invalid manifest. Expected the 'Id' of the tool to match the xkvx folder name.\n\nPlease "
      "fix the tool 'Id' in the manifest or rename the tools folder to '%s'.\n\nIn case you are not the author "
      "of the tool, contact the author (%s) for assistance please...";
  const std::string check9 =
      "'%s' contains an invalid manifest. Expected a 'Version' field > 0.0 in the global manifest xml.\n\nPlease "
      "remove this tool or contact the author (%s) for assistance...";
  const std::string check10 =
      "'%s' contains an invalid manifest. Expected a non empty 'Name' field in the global manifest xml.\n\n"
      "Please remove this tool or contact the author (%s) for assistance...";
  // One template serves several manifest fields: the second marker is the name of the offending
  // field and the third is the author.
  const std::string check11 =
      "'%s' contains an invalid manifest. Expected an empty string as '%s' or an existing path, relative from "
      "the bundle path in the global manifest xml.\n\nPlease remove this tool or contact the author (%s) for "
      "assistance...";
  const std::string check12 =
      "'%s' contains an invalid manifest. Expected an empty string or a 'http[s]://' based URL as '%s' in the "
      "global manifest xml.\n\nPlease remove this tool or contact the author (%s) for assistance...";
  const std::string check13 =
      "'%s' contains an invalid manifest. Expected an empty string as 'Platform' or a list of 'Windows', 'Mac', "
      "'Linux'.\n\nPlease remove this tool or contact the author (%s) for assistance...";

  // One bundle and its expected outcome. An mCheck of 0 means that the bundle passes, and
  // mTemplate is then unused. mMainName comes last with a default so that rows can leave it out.
  struct TRow {
    std::string mFolder;
    TFields mFields;
    int mCheck;
    std::string mTemplate;  // "%s" markers after the path; the path is always first
    std::vector<std::string> mArguments;
    std::string mAuthor;
    std::string mId;
    double mVersion;
    std::string mMainName = "main.lua";
  };
  // Expected for failures up to check 3, where no author has been accepted yet.
  const std::string unknown = "Unknown author";
  // Rows differ from the baseline in one respect, and folders follow the altered Id so that check
  // 8 does not step in. The r8 row differs from its Id only in case, so that match is
  // case-sensitive. For check 7 the number of components counts: "a.b" and "a.b.c.d" fail, yet
  // "a..b" passes with an empty middle part, and '-' and '_' are accepted. In r11a "docs" exists
  // but is a folder, which is refused, while the file docs/cover.png is accepted. Platforms are
  // separated by commas: "Windows;Mac" fails, as does lower-case "windows".
  const std::vector<TRow> rows = {
      {"r1/abc.def.ghi.xkvx", ValidFields(), 1,
       "'%s' does not look like a valid Scripting Tool.\n\nA scripting tool must be a bundle with the extension "
       ".xkvx and at least have two files in it:\n'manifest.xml' and 'main.lua' (!case sensitive!).\n\nPlease "
       "remove this tool or contact the author for assistance...",
       {}, unknown, "", 0.0, "Main.lua"},
      {"r3/abc.def.ghi.xkvx", WithField(ValidFields(), "Author", ""), 3, check3, {}, unknown, "", 0.0},
      {"r4/abc.def.ghi.xkvx", WithField(ValidFields(), "ApiVersion", "0"), 4, check4, {"Ann"}, "Ann", "", 0.0},
      {"r7a/a.b.xkvx", WithField(ValidFields(), "Id", "a.b"), 7, check7, {"Ann"}, "Ann", "", 0.0},
      {"r7b/a.b.c.d.xkvx", WithField(ValidFields(), "Id", "a.b.c.d"), 7, check7, {"Ann"}, "Ann", "", 0.0},
      {"r7c/a..b.xkvx", WithField(ValidFields(), "Id", "a..b"), 0, "", {}, "Ann", "a..b", 1.0},
      {"r7d/a-b.c_d.e.xkvx", WithField(ValidFields(), "Id", "a-b.c_d.e"), 0, "", {}, "Ann", "a-b.c_d.e", 1.0},
      {"r8/Abc.Def.Ghi.xkvx", ValidFields(), 8, check8, {"abc.def.ghi.xkvx", "Ann"}, "Ann", "", 0.0},
      {"r9a/abc.def.ghi.xkvx", WithoutField(ValidFields(), "Version"), 9, check9, {"Ann"}, "Ann", "abc.def.ghi", 0.0},
      {"r9b/abc.def.ghi.xkvx", WithField(ValidFields(), "Version", "-1"), 9, check9, {"Ann"}, "Ann", "abc.def.ghi",
       0.0},
      {"r9c/abc.def.ghi.xkvx", WithField(ValidFields(), "Version", "0"), 9, check9, {"Ann"}, "Ann", "abc.def.ghi",
       0.0},
      {"r10/abc.def.ghi.xkvx", WithField(ValidFields(), "Name", ""), 10, check10, {"Ann"}, "Ann", "abc.def.ghi",
       1.0},
      {"r11a/abc.def.ghi.xkvx", WithField(ValidFields(), "LicensePath", "docs"), 11, check11, {"LicensePath", "Ann"},
       "Ann", "abc.def.ghi", 1.0},
      {"r11b/abc.def.ghi.xkvx", WithField(ValidFields(), "CoverPath", "docs/cover.png"), 0, "", {}, "Ann",
       "abc.def.ghi", 1.0},
      {"r12a/abc.def.ghi.xkvx", WithField(ValidFields(), "Homepage", "HTTP://x"), 12, check12, {"Homepage", "Ann"},
       "Ann", "abc.def.ghi", 1.0},
      {"r12b/abc.def.ghi.xkvx", WithField(ValidFields(), "Repository", "ftp://x"), 12, check12,
       {"Repository", "Ann"}, "Ann", "abc.def.ghi", 1.0},
      {"r12c/abc.def.ghi.xkvx", WithField(ValidFields(), "Discussion", "https://x"), 0, "", {}, "Ann",
       "abc.def.ghi", 1.0},
      {"r13a/abc.def.ghi.xkvx", WithField(ValidFields(), "Platform", "Windows, Mac"), 0, "", {}, "Ann",
       "abc.def.ghi", 1.0},
      {"r13b/abc.def.ghi.xkvx", WithField(ValidFields(), "Platform", "windows"), 13, check13, {"Ann"}, "Ann",
       "abc.def.ghi", 1.0},
      {"r13c/abc.def.ghi.xkvx", WithField(ValidFields(), "Platform", "Windows;Mac"), 13, check13, {"Ann"}, "Ann",
       "abc.def.ghi", 1.0},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mFolder);
    const std::string path = WriteBundle(row.mFolder, ManifestText(row.mFields), row.mMainName);
    // Created for every row, so that the path in r11a fails for being a folder and not for being
    // absent. The cover image makes the path in r11b resolve.
    std::filesystem::create_directories(path + "docs");
    WriteFile(row.mFolder + "/docs/cover.png", "png");
    // The recorded boxes outlive a single row; without clearing them, the count of one below would
    // fail from the second failing row on.
    mBoxes.clear();
    TScriptingToolIdentity identity;
    // Leftover values prove that validation resets the identity before it fills it. The first row
    // must come back with an empty Id and version 0.0, not with "stale.id.x" and 9.0.
    identity.mAuthor = ScriptText("stale");
    identity.mId = ScriptText("stale.id.x");
    identity.mVersion = 9.0;
    const TScriptingToolValidationResult result = ValidateScriptingToolBundle(ScriptText(path), identity, 6.2);
    EXPECT_EQ(result.mFailedCheck, row.mCheck);
    std::vector<std::string> arguments = {path};
    arguments.insert(arguments.end(), row.mArguments.begin(), row.mArguments.end());
    // Passing rows have a template without markers, so Filled would throw on the path; they expect
    // an empty message instead.
    const std::string expected = row.mCheck == 0 ? "" : Filled(row.mTemplate, arguments);
    EXPECT_EQ(ScriptUtf8(result.mMessage), expected);
    if (row.mCheck == 0) {
      EXPECT_TRUE(mBoxes.empty());
    } else {
      // Fatal, because the next two lines index the first box.
      ASSERT_EQ(mBoxes.size(), 1u);
      EXPECT_EQ(mBoxes[0].mText, expected);
      EXPECT_EQ(mBoxes[0].mCaption, "Scripting Tool Error");
    }
    EXPECT_EQ(ScriptUtf8(identity.mAuthor), row.mAuthor);
    EXPECT_EQ(ScriptUtf8(identity.mId), row.mId);
    EXPECT_EQ(identity.mVersion, row.mVersion);
  }
}

// The closing tag does not match the open one, so parsing stops at check 2, before any field is
// read. That is why the author is still the placeholder.
TEST_F(ScriptingToolBundleTest, ABrokenManifestFailsTheParsingCheckQuotingTheParser) {
  const std::string path = WriteBundle("abc.def.ghi.xkvx", "<KorvaneLumboScriptingTool><Id>abc</Author>");
  TScriptingToolIdentity identity;
  const TScriptingToolValidationResult result = ValidateScriptingToolBundle(ScriptText(path), identity, 6.2);
  EXPECT_EQ(result.mFailedCheck, 2);
  const std::string prefix = "'" + path +
                             "' failed to load while parsing the tools 'manifest.xml'.\n\nPlease remove this tool "
                             "or contact the author for assistance...\n\n";
  const std::string message = ScriptUtf8(result.mMessage);
  // Only the fixed part is compared exactly, since the rest is the XML parser's own text. The
  // assertion is fatal because a message shorter than the prefix would make the substr below
  // throw.
  ASSERT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(ScriptHas(message.substr(prefix.size()), "manifest.xml")) << message;
  EXPECT_EQ(ScriptUtf8(identity.mAuthor), "Unknown author");
}

TEST_F(ScriptingToolBundleTest, TheApiRuleComparesWholeNumbersAndFractions) {
  struct TRow {
    double mTool;
    double mCurrent;
    int mCheck;
    std::string mWhich;
    std::string mCurrentText;
    std::string mToolText;
  };
  // The whole numbers must be equal and the tool's fraction must not exceed the current one.
  // Against 6.2, version 6.1 passes and 6.3 is too recent, but 5.9 is too old although it is also
  // lower. With a current version of -1, even 6.1 counts as more recent. The texts show that
  // numbers are printed in short form, 7.0 as "7".
  const std::vector<TRow> rows = {
      {6.1, 6.2, 0, "", "", ""},
      {6.2, 6.2, 0, "", "", ""},
      {6.3, 6.2, 5, "a more recent version", "6.2", "6.3"},
      {7.0, 6.2, 5, "a more recent version", "6.2", "7"},
      {5.9, 6.2, 5, "an older version", "6.2", "5.9"},
      {6.1, -1.0, 5, "a more recent version", "-1", "6.1"},
  };
  int index = 0;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.mTool);
    // The counter goes into the parent folder, so rows do not overwrite each other while the last
    // component still matches the Id.
    const std::string folder = "api" + std::to_string(index++) + "/abc.def.ghi.xkvx";
    std::ostringstream apiText;
    // Seventeen significant digits let a double survive the trip through text. 6.3 is written as
    // 6.2999999999999998 and reads back as the same value, which the message must still show as
    // "6.3".
    apiText.precision(17);
    apiText << row.mTool;
    const std::string path = WriteBundle(folder, ManifestText(WithField(ValidFields(), "ApiVersion", apiText.str())));
    TScriptingToolIdentity identity;
    const TScriptingToolValidationResult result = ValidateScriptingToolBundle(ScriptText(path), identity, row.mCurrent);
    EXPECT_EQ(result.mFailedCheck, row.mCheck);
    if (row.mCheck == 5) {
      EXPECT_EQ(ScriptUtf8(result.mMessage),
                Filled("'%s' was written for %s of Korvane Lumbo.\n\nCurrent script API version is '%s' but the tool "
                       "requires API version '%s'.\n\nPlease remove this tool or contact the author (%s) for "
                       "assistance...",
                       {path, row.mWhich, row.mCurrentText, row.mToolText, "Ann"}));
      EXPECT_EQ(ScriptUtf8(identity.mAuthor), "Ann");
      // The API check comes after the author is read and before the Id is accepted, so a failure
      // here leaves the Id empty.
      EXPECT_TRUE(identity.mId.IsEmpty());
    }
  }
}

TEST_F(ScriptingToolBundleTest, BundleInfoReadsFromFoldersAndZipsAlike) {
  const TFields fields = WithField(WithField(ValidFields(), "Platform", "Linux"), "Homepage", "https://example.org");
  // Reading is more lenient than validating: the one-part Id "x" would fail check 7, and the root
  // element has a name of its own, yet the info must be read.
  const std::string folder = WriteBundle("x.xkvx", ManifestText(WithField(fields, "Id", "x"), "HandWrittenRoot"));

  TScriptingToolBundleInfo withSlash;
  ASSERT_TRUE(ReadScriptingToolBundleInfo(ScriptText(folder), withSlash));
  EXPECT_EQ(ScriptUtf8(withSlash.mBundlePath), folder);
  EXPECT_EQ(ScriptUtf8(withSlash.mId), "x");
  EXPECT_EQ(ScriptUtf8(withSlash.mAuthor), "Ann");
  EXPECT_EQ(withSlash.mApiVersion, 6.2);
  EXPECT_EQ(withSlash.mVersion, 1.0);
  EXPECT_EQ(ScriptUtf8(withSlash.mPlatform), "Linux");
  EXPECT_EQ(ScriptUtf8(withSlash.mHomepage), "https://example.org");

  // The same folder without its trailing slash must give the same info.
  const std::string withoutSlashPath = folder.substr(0, folder.size() - 1);
  TScriptingToolBundleInfo withoutSlash;
  ASSERT_TRUE(ReadScriptingToolBundleInfo(ScriptText(withoutSlashPath), withoutSlash));
  // The path is made equal first so that the comparison covers the remaining fields, however the
  // path was spelled.
  withoutSlash.mBundlePath = withSlash.mBundlePath;
  EXPECT_EQ(withoutSlash, withSlash);

  // The upper-case extension shows that the bundle extension is matched without regard to case.
  const std::string zipPath = ZipBundle(folder, "Zipped.XKVX");
  // An independent program tests the archive, so a fault shared by the zip writer and reader would
  // not go unnoticed. The single quotes keep spaces in the path intact.
  EXPECT_EQ(std::system(("unzip -tq '" + zipPath + "' > /dev/null").c_str()), 0);
  TScriptingToolBundleInfo zipped;
  ASSERT_TRUE(ReadScriptingToolBundleInfo(ScriptText(zipPath), zipped));
  EXPECT_EQ(ScriptUtf8(zipped.mBundlePath), zipPath);
  zipped.mBundlePath = withSlash.mBundlePath;
  EXPECT_EQ(zipped, withSlash);
  // Reading a zip must not leave an extracted manifest directly in the temporary folder.
  EXPECT_FALSE(std::filesystem::exists(ScriptUtf8(TemporaryDirectory().Path()) + "manifest.xml"));

  // The shorter reader returns just these three values and must agree with the full one for the
  // same zip.
  double apiVersion = 0.0;
  TString id, platform;
  ASSERT_TRUE(ReadScriptingToolBundleIdentity(ScriptText(zipPath), apiVersion, id, platform));
  EXPECT_EQ(apiVersion, 6.2);
  EXPECT_EQ(ScriptUtf8(id), "x");
  EXPECT_EQ(ScriptUtf8(platform), "Linux");
}

// Each path is wrong in one way: no extension, no main.lua, no Id, half an archive, plain text
// under the bundle extension, or nothing there at all. The valid folder only supplies the zip to
// cut.
TEST_F(ScriptingToolBundleTest, BundleInfoRefusesWhatIsNoBundle) {
  const std::string manifest = ManifestText(ValidFields());
  const std::string plainFolder = WriteBundle("abc.def.ghi", manifest);
  const std::string noMain = WriteBundle("nomain.xkvx", manifest, "other.lua");
  const std::string noId = WriteBundle("noid.xkvx", ManifestText(WithoutField(ValidFields(), "Id")));
  const std::string valid = WriteBundle("valid.xkvx", manifest);
  const std::string zipPath = ZipBundle(valid, "whole.xkvx");
  const std::string zipBytes = ReadBytes(zipPath);
  // Half of the file keeps the zip's leading bytes but loses the central directory at its end, so
  // a look at the start alone would not reveal the damage.
  const std::string truncated = WriteFile("truncated.xkvx", zipBytes.substr(0, zipBytes.size() / 2));
  const std::string notZip = WriteFile("text.xkvx", "just text");
  const std::string missing = mFolder + "missing.xkvx";

  for (const std::string& path : {plainFolder, noMain, noId, truncated, notZip, missing}) {
    SCOPED_TRACE(path);
    TScriptingToolBundleInfo info;
    // Filled in advance to show that a refusal also resets the output to its defaults and leaves
    // no old values behind.
    info.mId = ScriptText("left.over.id");
    info.mApiVersion = 3.0;
    EXPECT_FALSE(ReadScriptingToolBundleInfo(ScriptText(path), info));
    EXPECT_EQ(info, TScriptingToolBundleInfo());
  }
}

// Malformed XML throws, whereas the cases above return false. A caller of the reader has to be
// ready for both.
TEST_F(ScriptingToolBundleTest, AnUnreadableManifestRaisesTheParserText) {
  const std::string path = WriteBundle("broken.xkvx", "<KorvaneLumboScriptingTool><Id>");
  TScriptingToolBundleInfo info;
  EXPECT_THROW(ReadScriptingToolBundleInfo(ScriptText(path), info), TReadableException);
}

TEST_F(ScriptingToolBundleTest, AutoUpgradeMarksToolsOfThisApiGenerationAndWritesOnlyChanges) {
  TStringDeque reasons;
  // An entry that is already there, so that the end of the test can tell whether any call added to
  // or cleared the list.
  reasons.push_back(ScriptText("earlier"));

  // 3.5 against a current 3.2 still qualifies, because the whole numbers agree; unlike in
  // validation, the higher fraction does not matter here.
  const std::string current = WriteBundle("current.xkvx", ManifestText(WithField(ValidFields(), "ApiVersion", "3.5")));
  ASSERT_TRUE(AutoUpgradeScriptingToolBundle(ScriptText(current), reasons, 3.2));
  TPtr<TScriptingToolManifest> upgraded(new TScriptingToolManifest());
  // Loaded again from disk, so the flag is seen to have been saved and the other fields to have
  // survived the rewrite.
  upgraded->LoadManifestFile(ScriptText(current + "manifest.xml"));
  EXPECT_EQ(upgraded->mApiVersion.Value(), 3.5);
  EXPECT_TRUE(upgraded->mAutoUpgraded.Value());
  EXPECT_EQ(ScriptUtf8(upgraded->mAuthor.Value()), "Ann");

  // An already upgraded manifest, spelled by hand: a rewrite would change its bytes.
  const std::string handWritten = ManifestText(WithField(WithField(ValidFields(), "ApiVersion", "3.5"), "AutoUpgraded", "true"));
  WriteFile("current.xkvx/manifest.xml", handWritten);
  EXPECT_TRUE(AutoUpgradeScriptingToolBundle(ScriptText(current), reasons, 3.2));
  EXPECT_EQ(ReadBytes(current + "manifest.xml"), handWritten);

  // 2.9 belongs to an earlier whole number: the call reports false and the file must keep its
  // exact bytes.
  const std::string older = WriteBundle("older.xkvx", ManifestText(WithField(ValidFields(), "ApiVersion", "2.9")));
  const std::string olderBytes = ReadBytes(older + "manifest.xml");
  EXPECT_FALSE(AutoUpgradeScriptingToolBundle(ScriptText(older), reasons, 3.2));
  EXPECT_EQ(ReadBytes(older + "manifest.xml"), olderBytes);

  // The zip is made from the folder that was just accepted, so its refusal comes from being an
  // archive and not from its version.
  const std::string zipPath = ZipBundle(current, "zipped.xkvx");
  EXPECT_FALSE(AutoUpgradeScriptingToolBundle(ScriptText(zipPath), reasons, 3.2));
  EXPECT_FALSE(AutoUpgradeScriptingToolBundle(ScriptText(mFolder + "missing.xkvx"), reasons, 3.2));

  // Neither the successful calls nor the refused ones may touch the caller's list.
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(ScriptUtf8(reasons.front()), "earlier");
}

// Saves a manifest and loads it into a second object, covering both the validity of the XML and
// the values themselves.
TEST_F(ScriptingToolBundleTest, AWrittenManifestIsValidXmlAndReadsBackEqual) {
  TPtr<TScriptingToolManifest> manifest(new TScriptingToolManifest());
  manifest->mApiVersion.SetValue(6.1);
  manifest->mAutoUpgraded.SetValue(true);
  manifest->mId.SetValue(ScriptText("com.example.tool"));
  manifest->mVersion.SetValue(1.25);
  // This text needs escaping for '<', '>' and '&'. The name adds a non-ASCII letter given as UTF-8
  // bytes, and the description a line break; all of them must come back unchanged.
  manifest->mAuthor.SetValue(ScriptText("Ann <ann@example.org> & Bo"));
  manifest->mName.SetValue(ScriptText("Tool \xC3\xA9"));
  manifest->mCategory.SetValue(ScriptText("Category"));
  manifest->mDescription.SetValue(ScriptText("Line one\nline two"));
  manifest->mPlatform.SetValue(ScriptText("Windows, Mac, Linux"));
  manifest->mLicense.SetValue(ScriptText("MIT"));
  manifest->mLicensePath.SetValue(ScriptText("LICENSE"));
  manifest->mThumbnailPath.SetValue(ScriptText("thumb.png"));
  manifest->mCoverPath.SetValue(ScriptText("cover.png"));
  manifest->mDocumentationPath.SetValue(ScriptText("docs/index.html"));
  manifest->mHomepage.SetValue(ScriptText("https://example.org"));
  manifest->mDocumentation.SetValue(ScriptText("https://example.org/docs"));
  manifest->mDiscussion.SetValue(ScriptText("https://example.org/forum"));
  manifest->mRepository.SetValue(ScriptText("http://example.org/git"));
  const std::string path = mFolder + "written.xml";
  manifest->SaveToXmlFile(ScriptText(path), 0);

  // A separate parser judges whether the output is well formed, since loading it with the same
  // library could hide a shared mistake.
  EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0);
  EXPECT_TRUE(ScriptHas(ReadBytes(path), "<KorvaneLumboScriptingTool"));
  TPtr<TScriptingToolManifest> read(new TScriptingToolManifest());
  read->LoadManifestFile(ScriptText(path));
  // Both sides get the same path argument, so a difference can only come from the manifest values.
  EXPECT_EQ(read->FillBundleInfo(TString()), manifest->FillBundleInfo(TString()));
}
