#pragma once

// TScriptingToolManifest: the document "manifest.xml" at the top of a scripting tool bundle,
// which names the tool, its author, the script API version it was written for and where its
// documents are. Every member is bound to XML (one element per member, in the order below)
// and nothing is recorded for undo. Written files use the root element
// "KorvaneLumboScriptingTool"; reading takes any root element whose children are these
// elements, so manifests written by hand read as well.
//
// TScriptingToolBundleInfo: the manifest's values together with the bundle path, as the tool
// application keeps them while it scans, installs and upgrades bundles.
//
// GUI thread.

#include "base/text/String.h"
#include "document/DocumentRoot.h"
#include "document/ObservableValue.h"

struct TScriptingToolBundleInfo {
  TString mBundlePath;
  double mApiVersion = 0.0;
  bool mAutoUpgraded = false;
  TString mId;
  TString mAuthor;
  double mVersion = 0.0;
  TString mName;
  TString mCategory;
  TString mDescription;
  TString mPlatform;
  TString mLicense;
  TString mLicensePath;
  TString mThumbnailPath;
  TString mCoverPath;
  TString mDocumentationPath;
  TString mHomepage;
  TString mDocumentation;
  TString mDiscussion;
  TString mRepository;

  bool operator==(const TScriptingToolBundleInfo& other) const = default;
};

class TScriptingToolManifest : public TDocumentRoot {
public:
  TScriptingToolManifest();

  // The product name without its space, followed by "ScriptingTool".
  static TString RootElementName();

  // Loads the file whatever its root element is called; a file that cannot be read or parsed
  // raises TReadableException with the parser's text.
  void LoadManifestFile(const TString& path);

  TScriptingToolBundleInfo FillBundleInfo(const TString& bundlePath) const;

  TObservableBaseType<double> mApiVersion;
  TObservableBaseType<bool> mAutoUpgraded;
  TObservableBaseType<TString> mId;
  TObservableBaseType<double> mVersion;
  TObservableBaseType<TString> mAuthor;
  TObservableBaseType<TString> mName;
  TObservableBaseType<TString> mCategory;
  TObservableBaseType<TString> mDescription;
  TObservableBaseType<TString> mPlatform;
  TObservableBaseType<TString> mLicense;
  TObservableBaseType<TString> mLicensePath;
  TObservableBaseType<TString> mThumbnailPath;
  TObservableBaseType<TString> mCoverPath;
  TObservableBaseType<TString> mDocumentationPath;
  TObservableBaseType<TString> mHomepage;
  TObservableBaseType<TString> mDocumentation;
  TObservableBaseType<TString> mDiscussion;
  TObservableBaseType<TString> mRepository;
};
