#pragma once

// Scripting tool bundles: a folder or a zip archive named "*.xkvx" holding "manifest.xml" and
// "main.lua" at its top level. Bundle paths of folders end in '/'; a path without it is read
// the same. A bundle is outside input: every reader answers false for anything it cannot use,
// and only a manifest that the document framework cannot read raises its TReadableException.
//
// GUI thread.

#include "base/text/String.h"
#include "scripting/tools/ScriptingToolManifest.h"

// Reads the manifest of a folder or zip bundle into the record; false (the record emptied)
// when the path is no bundle, a file is missing or the manifest's Id is unusable. A zip's
// manifest is extracted into the instance's temporary folder and deleted after reading.
bool ReadScriptingToolBundleInfo(const TString& bundlePath, TScriptingToolBundleInfo& info);
// The same reading; on success only these three values are handed back.
bool ReadScriptingToolBundleIdentity(const TString& bundlePath, double& apiVersion, TString& id,
                                     TString& platform);

// Marks a folder bundle written for this API generation (its ApiVersion at least the current
// version's whole number) as upgraded, and answers whether it is. The manifest file is written
// only when a value changes. The reasons are the caller's log; they are left as they are.
bool AutoUpgradeScriptingToolBundle(const TString& bundlePath, TStringDeque& reasons);
bool AutoUpgradeScriptingToolBundle(const TString& bundlePath, TStringDeque& reasons,
                                    double currentApiVersion);

// What a tool shows of itself in messages, and what the validation hands over to it as it
// passes the checks: the author after the author check, the Id after the folder-name check,
// the version after the version check.
struct TScriptingToolIdentity {
  TString mAuthor = TString(u"Unknown author");
  TString mId;
  double mVersion = 0.0;
};

struct TScriptingToolValidationResult {
  // 0 when every check passed, else the number of the failed check (1 to 13).
  int mFailedCheck = 0;
  TString mMessage;
  bool Passed() const { return mFailedCheck == 0; }
};

// Whether a tool written for `toolApiVersion` runs on `currentApiVersion`: same whole number,
// and the tool's fraction not above the current one's. Otherwise `tooRecent` tells whether
// the tool needs a more recent version (else an older one).
bool IsScriptingToolApiCompatible(double toolApiVersion, double currentApiVersion, bool& tooRecent);

// The checks a bundle folder and its manifest pass before a tool is loaded from it, in order;
// the first failure is shown in a "Scripting Tool Error" box and answered. The identity is
// reset first, then filled as the checks pass.
TScriptingToolValidationResult ValidateScriptingToolBundle(const TString& bundlePath, TScriptingToolIdentity& identity);
TScriptingToolValidationResult ValidateScriptingToolBundle(const TString& bundlePath, TScriptingToolIdentity& identity,
                                                           double currentApiVersion);
