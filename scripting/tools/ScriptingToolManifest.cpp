/*
 * Ties the manifest's members to XML elements, loads them from a file and copies them into a plain
 * record. The constructor makes the bindings that LoadManifestFile relies on; FillBundleInfo then
 * reads whatever values the members hold. The type name in the XML binding is shared state:
 * loading changes it for one reading and puts it back.
 */
#include "scripting/tools/ScriptingToolManifest.h"

#include "base/text/ReadableException.h"
#include "document/NamingRules.h"
#include "document/XmlDocument.h"
#include "document/xml/XmlFileInfo.h"

TScriptingToolManifest::TScriptingToolManifest() {
  // The element name is derived from the member name given as text, so changing one of these
  // strings changes the file format, and existing manifests would no longer match it.
  const auto add = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(TString(memberName)), kXmlReadWrite);
  };
  add(mApiVersion, u"mApiVersion");
  add(mAutoUpgraded, u"mAutoUpgraded");
  add(mId, u"mId");
  add(mVersion, u"mVersion");
  add(mAuthor, u"mAuthor");
  add(mName, u"mName");
  add(mCategory, u"mCategory");
  add(mDescription, u"mDescription");
  add(mPlatform, u"mPlatform");
  add(mLicense, u"mLicense");
  add(mLicensePath, u"mLicensePath");
  add(mThumbnailPath, u"mThumbnailPath");
  add(mCoverPath, u"mCoverPath");
  add(mDocumentationPath, u"mDocumentationPath");
  add(mHomepage, u"mHomepage");
  add(mDocumentation, u"mDocumentation");
  add(mDiscussion, u"mDiscussion");
  add(mRepository, u"mRepository");
  InitTypeName();
  XmlBinding().SetTypeName(RootElementName());
}

TString TScriptingToolManifest::RootElementName() { return TString(u"KorvaneLumboScriptingTool"); }

void TScriptingToolManifest::LoadManifestFile(const TString& path) {
  // The root check of the document framework would refuse manifests whose root element is
  // spelled differently; take the file's own root name for this one reading.
  TString rootName;
  int version = 0;
  TString error;
  // When the root name cannot be read or is empty, the binding keeps the product's name and the
  // load below goes ahead with it.
  if (ReadXmlFileInfo(path, rootName, version, error) && !rootName.IsEmpty()) {
    XmlBinding().SetTypeName(rootName);
  }
  try {
    LoadFromXmlFile(path);
  } catch (...) {
    // Restored on failure too, or this object would keep the foreign root name for its next use.
    XmlBinding().SetTypeName(RootElementName());
    throw;
  }
  XmlBinding().SetTypeName(RootElementName());
}

TScriptingToolBundleInfo TScriptingToolManifest::FillBundleInfo(const TString& bundlePath) const {
  TScriptingToolBundleInfo info;
  // The path comes from the caller, as the manifest does not hold it.
  info.mBundlePath = bundlePath;
  info.mApiVersion = mApiVersion.Value();
  info.mAutoUpgraded = mAutoUpgraded.Value();
  info.mId = mId.Value();
  info.mAuthor = mAuthor.Value();
  info.mVersion = mVersion.Value();
  info.mName = mName.Value();
  info.mCategory = mCategory.Value();
  info.mDescription = mDescription.Value();
  info.mPlatform = mPlatform.Value();
  info.mLicense = mLicense.Value();
  info.mLicensePath = mLicensePath.Value();
  info.mThumbnailPath = mThumbnailPath.Value();
  info.mCoverPath = mCoverPath.Value();
  info.mDocumentationPath = mDocumentationPath.Value();
  info.mHomepage = mHomepage.Value();
  info.mDocumentation = mDocumentation.Value();
  info.mDiscussion = mDiscussion.Value();
  info.mRepository = mRepository.Value();
  return info;
}
