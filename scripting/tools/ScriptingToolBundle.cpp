/*
 * Reads tool bundles, checks them and marks their manifests as upgraded. Reading accepts a folder
 * or a zip file and reports an unsuitable bundle by returning false, without a message; validation
 * works on a folder, runs numbered checks in a fixed order and shows a box for the first that
 * fails. The upgrade step builds on reading and rewrites the manifest only if something in it
 * changes. Bundle paths may come with or without a trailing slash, since the helpers at the top
 * normalise them. The check numbers and the order in which the identity is filled belong to the
 * contract with TScriptingTool::Load.
 */
#include "scripting/tools/ScriptingToolBundle.h"

#include "base/core/Ptr.h"
#include "base/desktop/MessageBoxes.h"
#include "base/files/Directory.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/folders/TemporaryFolders.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "formats/zip/ZipArchive.h"
#include "scripting/engine/ScriptingEngine.h"

#include <cmath>
#include <cstdio>

namespace {

const char16_t kManifestFileName[] = u"manifest.xml";
const char16_t kMainScriptFileName[] = u"main.lua";

// Strips repeated slashes but leaves a lone "/" as it is. The functions that take a file name from
// a path need this, since the bundle's name has to be the last component.
TString WithoutTrailingSlash(const TString& path) {
  TString result = path;
  while (result.Length() > 1 && result.EndsWithChar(u'/')) {
    result = result.SubString(0, result.Length() - 1);
  }
  return result;
}

// Gives a folder path with one slash at its end, whether the caller passed "/t/a.b.c.xkvx" or
// "/t/a.b.c.xkvx/", so file names can be appended directly.
TString FolderPathOf(const TString& path) { return WithoutTrailingSlash(path) + u"/"; }

// Tests the name only, so it holds for folders and zip files alike; what the path really is gets
// decided by the caller.
bool IsBundleName(const TString& path) {
  return MatchesFilePatterns(ExtractFileName(path), TStringDeque{TString(u"*.xkvx")});
}

// The manifest of a zip bundle, extracted into the temporary folder, read and deleted again.
// False when the archive is not a bundle or the extraction failed.
bool LoadZipBundleManifest(TZipArchive& archive, TScriptingToolManifest& manifest) {
  // Both entries must be in the archive before anything is written to disk, so a zip without a
  // main script is turned down even if its manifest is fine.
  const int manifestIndex = archive.FindEntry(TString(kManifestFileName));
  if (manifestIndex < 0 || archive.FindEntry(TString(kMainScriptFileName)) < 0) {
    return false;
  }
  const TDirectory temporary = TemporaryDirectory();
  // The manifest keeps its plain name in the temporary folder, so each zip bundle uses the same
  // path there. That is one more reason to delete the file on each way out below.
  const TString extractedPath = temporary.Path() + kManifestFileName;
  bool extracted = false;
  try {
    extracted = archive.ExtractEntry(manifestIndex, temporary.Path(), false);
  } catch (const TReadableException&) {
    extracted = false;
  }
  if (!extracted) {
    // An extraction that broke off may have left a partial file behind.
    TFile(extractedPath).Delete();
    return false;
  }
  try {
    // A manifest that cannot be read is reported differently from a failed extraction: the file is
    // deleted and the exception goes on to the caller, whereas a failed extraction just returns
    // false.
    manifest.LoadManifestFile(extractedPath);
  } catch (...) {
    TFile(extractedPath).Delete();
    throw;
  }
  TFile(extractedPath).Delete();
  return true;
}

// Opens a zip bundle; false for a file that is no readable archive (a truncated one too).
bool OpenZipBundle(TZipArchive& archive) {
  try {
    return archive.Open(TZipArchive::kModeRead);
  } catch (const TReadableException&) {
    return false;
  }
}

// Three significant digits without trailing zeros: 6.0 becomes "6", 6.1 stays "6.1" and 6.25 stays
// "6.25". Used for message text only; comparisons work on the numbers themselves.
TString FormatApiVersion(double version) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3g", version);
  return TString(text);
}

}  // namespace

// Resets `info` first and fills it only at the very end, so after false, or after an exception
// from the manifest, it holds defaults and no half-read data. Nothing is shown to the user.
// Exceptions from parsing the manifest are not caught here, so callers must be ready for them.
bool ReadScriptingToolBundleInfo(const TString& bundlePath, TScriptingToolBundleInfo& info) {
  info = TScriptingToolBundleInfo();
  const TString path = WithoutTrailingSlash(bundlePath);
  if (!IsBundleName(path)) {
    return false;
  }
  const TDirectory folder(FolderPathOf(path));
  // The folder test comes first, and the path is examined as an archive only if no such folder
  // exists.
  const bool isFolder = folder.Exists();
  const bool isZip = !isFolder && IsZipFile(path);
  if (!isZip && !isFolder) {
    return false;
  }
  TPtr<TScriptingToolManifest> manifest(new TScriptingToolManifest());
  bool loaded = false;
  if (isZip) {
    TZipArchive archive(path);
    if (OpenZipBundle(archive)) {
      loaded = LoadZipBundleManifest(archive, *manifest);
      archive.Close(true);
    }
  }
  if (!loaded && !isZip) {
    const TString manifestPath = folder.Path() + kManifestFileName;
    // The folder has to meet the same condition as the archive: main script and manifest both
    // present. Their presence is tested before parsing, so a missing file gives false and not an
    // exception.
    if (!TFile(folder.Path() + kMainScriptFileName).Exists() || !TFile(manifestPath).Exists()) {
      return false;
    }
    manifest->LoadManifestFile(manifestPath);
    loaded = true;
  }
  if (!loaded) {
    return false;
  }
  const TString id = manifest->mId.Value();
  // Less strict than the validation, which also wants exactly two dots in the id and a folder
  // named after it. A bundle can therefore be readable here and still fail to load.
  if (id.IsEmpty() || !IsValidFileName(id, false)) {
    return false;
  }
  // Passes on the path as the caller gave it, not the stripped copy used for the tests.
  info = manifest->FillBundleInfo(bundlePath);
  return true;
}

// The three results are written only on success; after false they keep what the caller had in
// them.
bool ReadScriptingToolBundleIdentity(const TString& bundlePath, double& apiVersion, TString& id,
                                     TString& platform) {
  TScriptingToolBundleInfo info;
  if (!ReadScriptingToolBundleInfo(bundlePath, info)) {
    return false;
  }
  apiVersion = info.mApiVersion;
  id = info.mId;
  platform = info.mPlatform;
  return true;
}

bool AutoUpgradeScriptingToolBundle(const TString& bundlePath, TStringDeque& reasons) {
  return AutoUpgradeScriptingToolBundle(bundlePath, reasons, TScriptingEngine::ApiVersion());
}

bool AutoUpgradeScriptingToolBundle(const TString& bundlePath, TStringDeque& /*reasons*/,
                                    double currentApiVersion) {
  try {
    TScriptingToolBundleInfo info;
    ReadScriptingToolBundleInfo(bundlePath, info);
    const double version = info.mApiVersion;
    // The lower limit is the whole part of the current version: with a current version of 6.2 the
    // limit is 6.0, so a tool for 6.0 goes on and one for 5.9 is refused. The negated comparison
    // also refuses a NaN. A zip bundle ends here as well, because there is no folder whose
    // manifest could be rewritten.
    if (!(version >= std::floor(currentApiVersion)) || !TDirectory(FolderPathOf(bundlePath)).Exists()) {
      return false;
    }
    const TString manifestPath = FolderPathOf(bundlePath) + kManifestFileName;
    // The info read above is a summary, so the manifest itself is loaded again to be changed and
    // saved as a whole.
    TPtr<TScriptingToolManifest> manifest(new TScriptingToolManifest());
    manifest->LoadManifestFile(manifestPath);
    // Rewriting an unchanged manifest would touch every installed tool's file on every start.
    if (manifest->mApiVersion.Value() != version || !manifest->mAutoUpgraded.Value()) {
      // After the first run the stored version matches and the flag is set, so later runs skip
      // this block and still return true.
      manifest->mApiVersion.SetValue(version);
      manifest->mAutoUpgraded.SetValue(true);
      manifest->SaveToXmlFile(manifestPath, 0);
    }
    return true;
  } catch (const TReadableException&) {
    return false;
  }
}

// The whole parts must be equal and the tool's fraction must not be larger than the current one.
// With a current version of 6.2, a tool for 6.1 is compatible, one for 6.3 or 7.0 fails with
// tooRecent set, and one for 5.9 fails with tooRecent cleared. The versions are plain numbers, so
// "6.10" equals 6.1 and counts as older than 6.2.
bool IsScriptingToolApiCompatible(double toolApiVersion, double currentApiVersion, bool& tooRecent) {
  const double toolWhole = std::trunc(toolApiVersion);
  const double currentWhole = std::trunc(currentApiVersion);
  // Equal versions give exactly equal fractions, since both go through the same subtraction. The
  // rounding error in it thus cannot make a tool for the current version look too recent.
  const double toolFraction = toolApiVersion - toolWhole;
  const double currentFraction = currentApiVersion - currentWhole;
  if (toolWhole == currentWhole && !(toolFraction > currentFraction)) {
    tooRecent = false;
    return true;
  }
  tooRecent = toolWhole > currentWhole || (toolWhole == currentWhole && toolFraction > currentFraction);
  return false;
}

TScriptingToolValidationResult ValidateScriptingToolBundle(const TString& bundlePath, TScriptingToolIdentity& identity) {
  return ValidateScriptingToolBundle(bundlePath, identity, TScriptingEngine::ApiVersion());
}

namespace {

// Stops at the first failed check and returns its number, 1 to 13, with the finished message.
// Identity fields are stored as soon as their own checks have passed, so the number also tells the
// caller which of them are valid. TScriptingTool::Load relies on this for 1 and for numbers above
// 9, so a new check must not shift the existing numbers without a change there.
TScriptingToolValidationResult RunBundleChecks(const TString& bundlePath, TScriptingToolIdentity& identity,
                                               double currentApiVersion) {
  const auto fail = [](int check, const TString& message) { return TScriptingToolValidationResult{check, message}; };
  const TString folderPath = FolderPathOf(bundlePath);

  const TStringDeque fileNames = TDirectory(folderPath).FileNames(TStringDeque{TString(u"*.*")});
  bool hasManifest = false;
  bool hasMainScript = false;
  for (const TString& name : fileNames) {
    // Compares the names as listed in the folder instead of asking whether the file exists. On a
    // file system that ignores case, "Manifest.xml" would pass an existence test, but it is
    // refused here, as the message announces.
    hasManifest = hasManifest || name == TString(kManifestFileName);
    hasMainScript = hasMainScript || name == TString(kMainScriptFileName);
  }
  if (!hasManifest || !hasMainScript) {
    return fail(1, FormatWithArguments(
        TString(u"'%s' does not look like a valid Scripting Tool.\n\nA scripting tool must be a bundle with the "
                u"extension .xkvx and at least have two files in it:\n'manifest.xml' and 'main.lua' (!case "
                u"sensitive!).\n\nPlease remove this tool or contact the author for assistance..."),
        bundlePath));
  }

  TPtr<TScriptingToolManifest> manifest(new TScriptingToolManifest());
  // Only readable exceptions become check 2, because their text is part of the message; others
  // pass through to the caller.
  try {
    manifest->LoadManifestFile(folderPath + kManifestFileName);
  } catch (const TReadableException& exception) {
    return fail(2, FormatWithArguments(
        TString(u"'%s' failed to load while parsing the tools 'manifest.xml'.\n\nPlease remove this tool or "
                u"contact the author for assistance...\n\n%s"),
        bundlePath, exception.Message()));
  }

  if (manifest->mAuthor.Value().IsEmpty()) {
    return fail(3, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected an 'Author' field in the global manifest "
                u"xml.\n\nPlease remove this tool or contact the author for assistance..."),
        bundlePath));
  }
  // Stored at once so that the messages below can name the author, and so that the caller knows
  // the author even if a later check fails.
  identity.mAuthor = manifest->mAuthor.Value();
  const TString& author = identity.mAuthor;

  const double apiVersion = manifest->mApiVersion.Value();
  // Zero stands for a missing version. Without this test such a tool would reach the next check
  // and be reported as written for an older version, which would mislead its author.
  if (apiVersion == 0.0) {
    return fail(4, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected 'ApiVersion' (number) (number) fields in the "
                u"global manifest xml.\n\nPlease remove this tool or contact the author (%s) for assistance..."),
        bundlePath, author));
  }
  bool tooRecent = false;
  if (!IsScriptingToolApiCompatible(apiVersion, currentApiVersion, tooRecent)) {
    return fail(5, FormatWithArguments(
        TString(u"'%s' was written for %s of $MProductString.\n\nCurrent script API version is '%s' but the "
                u"tool requires API version '%s'.\n\nPlease remove this tool or contact the author (%s) for "
                u"assistance..."),
        bundlePath, TString(tooRecent ? u"a more recent version" : u"an older version"),
        FormatApiVersion(currentApiVersion), FormatApiVersion(apiVersion), author));
  }

  const TString id = manifest->mId.Value();
  if (id.IsEmpty()) {
    return fail(6, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected a 'Id' field in the global manifest xml.\n\n"
                u"Please remove this tool or contact the author (%s) for assistance..."),
        bundlePath, author));
  }
  // Two dots make three components: "com.foo.Bar" passes, "com.foo" and "com.foo.Bar.baz" do not.
  // The id must also work as a file name, since the next check compares it with the folder's name.
  if (id.CountChar(u'.') != 2 || !IsValidFileName(id, false)) {
    return fail(7, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected a 'Id' field value in the form 'abc.def.ghi' (3 "
                u"alnum components, separated by a dot).\n\nPlease remove this tool or contact the author (%s) "
                u"for assistance..."),
        bundlePath, author));
  }
  // The base name drops only the last extension, so "/Tools/com.foo.Bar.xkvx/" yields
  // "com.foo.Bar" and keeps the dots of the id. The slash has to be removed first.
  if (!(ExtractFileBaseName(WithoutTrailingSlash(bundlePath)) == id)) {
    return fail(8, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected the 'Id' of the tool to match the xkvx folder "
                u"name.\n\nPlease fix the tool 'Id' in the manifest or rename the tools folder to '%s'.\n\nIn "
                u"case you are not the author of the tool, contact the author (%s) for assistance please..."),
        bundlePath, id + u".xkvx", author));
  }
  // Stored only once it is known to match the folder; after a failure in checks 6 to 8 the caller
  // sees no id.
  identity.mId = id;

  const double version = manifest->mVersion.Value();
  // Written as a negation so that NaN fails along with zero and negative numbers.
  if (!(version > 0.0)) {
    return fail(9, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected a 'Version' field > 0.0 in the global manifest "
                u"xml.\n\nPlease remove this tool or contact the author (%s) for assistance..."),
        bundlePath, author));
  }
  // Has to stay between checks 9 and 10, because Load takes over the version for failures numbered
  // above 9.
  identity.mVersion = version;

  if (manifest->mName.Value().IsEmpty()) {
    return fail(10, FormatWithArguments(
        TString(u"'%s' contains an invalid manifest. Expected a non empty 'Name' field in the global manifest "
                u"xml.\n\nPlease remove this tool or contact the author (%s) for assistance..."),
        bundlePath, author));
  }

  // Pairs each element name for the message with its member, so one loop covers them all. The
  // pointers lead into the manifest, which the TPtr above keeps alive to the end of the function.
  const std::pair<const char16_t*, const TObservableBaseType<TString>*> paths[] = {
      {u"LicensePath", &manifest->mLicensePath},
      {u"ThumbnailPath", &manifest->mThumbnailPath},
      {u"CoverPath", &manifest->mCoverPath},
      {u"DocumentationPath", &manifest->mDocumentationPath}};
  for (const auto& [elementName, member] : paths) {
    const TString value = member->Value();
    // Values are taken relative to the bundle folder: "docs/License.txt" is looked up below
    // folderPath. An empty value means the element is not used and passes.
    if (!value.IsEmpty() && !FileExists(folderPath + value)) {
      return fail(11, FormatWithArguments(
          TString(u"'%s' contains an invalid manifest. Expected an empty string as '%s' or an existing path, "
                  u"relative from the bundle path in the global manifest xml.\n\nPlease remove this tool or "
                  u"contact the author (%s) for assistance..."),
          bundlePath, TString(elementName), author));
    }
  }

  const std::pair<const char16_t*, const TObservableBaseType<TString>*> urls[] = {
      {u"Homepage", &manifest->mHomepage},
      {u"Documentation", &manifest->mDocumentation},
      {u"Discussion", &manifest->mDiscussion},
      {u"Repository", &manifest->mRepository}};
  for (const auto& [elementName, member] : urls) {
    const TString value = member->Value();
    // Only the beginning of the text is examined; whether the address can be reached is not
    // tested.
    if (!value.IsEmpty() && !value.StartsWith(TString(u"http://")) && !value.StartsWith(TString(u"https://"))) {
      return fail(12, FormatWithArguments(
          TString(u"'%s' contains an invalid manifest. Expected an empty string or a 'http[s]://' based URL "
                  u"as '%s' in the global manifest xml.\n\nPlease remove this tool or contact the author (%s) "
                  u"for assistance..."),
          bundlePath, TString(elementName), author));
    }
  }

  const TString platform = manifest->mPlatform.Value();
  if (!platform.IsEmpty()) {
    // Each part is a copy because Trim changes it: "Windows, Mac" splits into "Windows" and "
    // Mac", and the second matches only after trimming. An empty field skips the loop and passes.
    for (TString part : platform.SplitAtChar(u',')) {
      part.Trim();
      if (!(part == TString(u"Windows")) && !(part == TString(u"Mac")) && !(part == TString(u"Linux"))) {
        return fail(13, FormatWithArguments(
            TString(u"'%s' contains an invalid manifest. Expected an empty string as 'Platform' or a list of "
                    u"'Windows', 'Mac', 'Linux'.\n\nPlease remove this tool or contact the author (%s) for "
                    u"assistance..."),
            bundlePath, author));
      }
    }
  }
  // A default result counts as passed; the wrapper below relies on that to show no box.
  return TScriptingToolValidationResult{};
}

}  // namespace

// Clears the identity before the checks, so fields whose check was not reached hold defaults and
// nothing from an earlier bundle. The box is shown here, in one place for all checks, so a caller
// need not report the failure again.
TScriptingToolValidationResult ValidateScriptingToolBundle(const TString& bundlePath, TScriptingToolIdentity& identity,
                                                           double currentApiVersion) {
  identity = TScriptingToolIdentity();
  TScriptingToolValidationResult result = RunBundleChecks(bundlePath, identity, currentApiVersion);
  if (!result.Passed()) {
    ShowErrorMessage(result.mMessage, TString(u"Scripting Tool Error"));
  }
  return result;
}
