#include "app/application/ApplicationPreferences.h"

#include "app/graphics/port/GraphPortPrefs.h"
#include "base/text/ReadableException.h"
#include "base/files/File.h"
#include "base/desktop/StatusMessages.h"
#include "base/folders/UserSettings.h"
#include "document/NamingRules.h"

TString ConfigFilePath() { return UserSettingsDirectory().Path() + TString(u"Config.xml"); }

TApplicationPreferences::TApplicationPreferences() : mpGraphPortPrefs(TGraphPortPrefs::Instance()) {
  if (!mpGraphPortPrefs) {
    throw TReadableException(TString(u"The application preferences need the graph port preferences."));
  }
  AddNodeMember(mpGraphPortPrefs.Get(), MemberNameToElementName(u"mpGraphPortPrefs"), kXmlReadWrite);
  InitTypeName();
}

TApplicationPreferences::~TApplicationPreferences() {
  if (mpGraphPortPrefs) {
    RemoveNodeMember(mpGraphPortPrefs.Get());
  }
}

void TApplicationPreferences::Load() {
  const TString path = ConfigFilePath();
  if (!TFile(path).Exists()) {
    return;
  }
  try {
    LoadFromXmlFile(path);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 2);
  }
}

void TApplicationPreferences::Save() {
  try {
    SaveToXmlFile(ConfigFilePath(), 0);
  } catch (const TReadableException& exception) {
    ShowStatusMessage(exception.Message(), 1);
  }
}
