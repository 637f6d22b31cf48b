/*
 * Sets up four font nodes with default values, registers them for XML and then lets the
 * configuration file overwrite what it holds. The order matters: defaults first, registration
 * second, loading last, because loading writes through the registered members. Size() then hands
 * out the nodes by index.
 */
#include "views/pattern/PatternFontSettings.h"

#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "document/NamingRules.h"

#include <algorithm>

TPatternFontSettings::TFontSettings::TFontSettings()
    : mFileName(TString(u"Fonts/PatternFont.fon")), mSize(TPointT<int>(-1, -1)), mAntiAlias(false) {
  // Turns the C++ member name into the XML element name, so renaming a member here changes the
  // file format.
  const auto value = [this](TSerializable& member, const char16_t* memberName) {
    AddObservableMember(member, MemberNameToElementName(memberName), kXmlReadWrite);
  };
  value(mFileName, u"mFileName");
  value(mSize, u"mSize");
  value(mAntiAlias, u"mAntiAlias");
  InitTypeName();
}

TPatternFontSettings::TFontSettings::~TFontSettings() = default;

TPatternFontSettings::TPatternFontSettings()
    : mpSmall(new TFontSettings()), mpNormal(new TFontSettings()), mpBig(new TFontSettings()),
      mpHuge(new TFontSettings()) {
  // The node constructor gives all four the same default name, so each is set to its own here.
  mpSmall->mFileName.SetValue(TString(u"Fonts/PatternFont Small.fon"));
  mpNormal->mFileName.SetValue(TString(u"Fonts/PatternFont.fon"));
  mpBig->mFileName.SetValue(TString(u"Fonts/PatternFont Big.fon"));
  mpHuge->mFileName.SetValue(TString(u"Fonts/PatternFont Huge.fon"));
  AddNodeMember(mpSmall.Get(), MemberNameToElementName(u"mpSmall"), kXmlReadWrite);
  AddNodeMember(mpNormal.Get(), MemberNameToElementName(u"mpNormal"), kXmlReadWrite);
  AddNodeMember(mpBig.Get(), MemberNameToElementName(u"mpBig"), kXmlReadWrite);
  AddNodeMember(mpHuge.Get(), MemberNameToElementName(u"mpHuge"), kXmlReadWrite);
  InitTypeName();
  LoadConfigFile();
}

TPatternFontSettings::TFontSettings& TPatternFontSettings::Size(int index) const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // The order must match the index meaning, Small to Huge; -1 yields mpSmall and 7 yields mpHuge.
  const TPtr<TFontSettings>* sizes[kSizeCount] = {&mpSmall, &mpNormal, &mpBig, &mpHuge};
  return **sizes[std::clamp(index, 0, kSizeCount - 1)];
}

TString TPatternFontSettings::ConfigFilePath() {
  const TString user = UserSettingsDirectory().Path() + TString(u"Fonts/PatternConfig.xml");
  if (TFile(user).Exists()) {
    return user;
  }
  return ResourceBaseDirectory().Path() + TString(u"Skin/Fonts/PatternConfig.xml");
}

void TPatternFontSettings::LoadConfigFile() {
  const TString path = ConfigFilePath();
  // ConfigFilePath() returns the skin path unchecked, so its existence is tested here.
  if (!TFile(path).Exists()) {
    return;
  }
  // Only TReadableException is handled; any other exception leaves the constructor.
  try {
    LoadFromXmlFile(path);
  } catch (const TReadableException&) {
    ShowStatusMessage(FormatWithString(TString(u"Failed to load the pattern font preferences file. Maybe the config "
                                               u"file '%s' is broken.\n\nPlease reinstall the application..."),
                                       path),
                      2);
  }
}
