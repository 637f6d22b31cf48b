#include "base/desktop/DefaultBrowser.h"

#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/system/NarrowText.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr const char* kHttpHandlerKey = "x-scheme-handler/http";

std::string NativeFolder(const TDirectory& folder) {
  return folder.Path().ToStdString(TString::kEncodingSystem);
}

// The absolute folders of a ':' separated variable, each with a trailing '/', or the defaults
// when the variable is unset or empty.
std::vector<std::string> FolderList(const char* variable, const char* defaults) {
  const char* value = std::getenv(variable);
  const std::string list = value && value[0] ? value : defaults;
  std::vector<std::string> folders;
  for (std::string folder : SplitNarrowText(list, ':')) {
    if (!folder.empty() && folder[0] == '/') {
      if (folder.back() != '/') {
        folder += '/';
      }
      folders.push_back(folder);
    }
  }
  return folders;
}

std::string DataHome() {
  const char* value = std::getenv("XDG_DATA_HOME");
  if (value && value[0] == '/') {
    std::string folder = value;
    return folder.back() == '/' ? folder : folder + "/";
  }
  const TDirectory home = HomeDirectory();
  return home.IsEmpty() ? std::string() : NativeFolder(home) + ".local/share/";
}

// The "applications" folders of the data folders, the user's first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  const std::string dataHome = DataHome();
  if (!dataHome.empty()) {
    folders.push_back(dataHome + "applications/");
  }
  for (const std::string& folder : FolderList("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/")) {
    folders.push_back(folder + "applications/");
  }
  return folders;
}

std::vector<std::string> MimeAppsFiles() {
  std::vector<std::string> files;
  const TDirectory configHome = UserConfigurationHomeDirectory();
  if (!configHome.IsEmpty()) {
    files.push_back(NativeFolder(configHome) + "mimeapps.list");
  }
  for (const std::string& folder : FolderList("XDG_CONFIG_DIRS", "/etc/xdg/")) {
    files.push_back(folder + "mimeapps.list");
  }
  for (const std::string& folder : ApplicationFolders()) {
    files.push_back(folder + "mimeapps.list");
  }
  return files;
}

// The value of key in group of a desktop-style key file; empty when missing.
std::string KeyFileValue(const std::string& text, const std::string& group, const std::string& key) {
  bool inGroup = false;
  for (const std::string& rawLine : SplitNarrowText(text, '\n')) {
    const std::string line = TrimNarrowText(rawLine);
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line[0] == '[') {
      inGroup = line == "[" + group + "]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inGroup && equals != std::string::npos && TrimNarrowText(line.substr(0, equals)) == key) {
      return TrimNarrowText(line.substr(equals + 1));
    }
  }
  return std::string();
}

}  // namespace

TString DesktopEntryCommand(const std::string& desktopFileText) {
  return TString(KeyFileValue(desktopFileText, "Desktop Entry", "Exec").c_str(), TString::kEncodingSystem);
}

TString ExecutableOfCommand(const TString& command) {
  if (command.StartsWith(TString(u"\""))) {
    const int closing = command.FindChar(u'"', 1);
    return command.SubString(1, closing);
  }
  const int lastSlash = command.FindChar(u'/', command.Length() - 1, true);
  if (lastSlash < 0) {
    return command;
  }
  const int space = command.FindChar(u' ', lastSlash);
  return space < 0 ? command : command.SubString(0, space);
}

TString& DefaultBrowserPath(TString& path) {
  if (!path.IsEmpty()) {
    return path;
  }
  const std::vector<std::string> applicationFolders = ApplicationFolders();
  for (const std::string& file : MimeAppsFiles()) {
    const std::string handlers =
        KeyFileValue(ReadNarrowTextFile(file), "Default Applications", kHttpHandlerKey);
    for (const std::string& handler : SplitNarrowText(handlers, ';')) {
      const std::string desktopId = TrimNarrowText(handler);
      if (desktopId.empty() || desktopId.find('/') != std::string::npos) {
        continue;
      }
      for (const std::string& folder : applicationFolders) {
        const std::string text = ReadNarrowTextFile(folder + desktopId);
        if (text.empty()) {
          continue;
        }
        path = ExecutableOfCommand(DesktopEntryCommand(text));
        return path;
      }
    }
  }
  return path;
}
