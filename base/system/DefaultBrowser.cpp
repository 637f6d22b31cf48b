/*
 * Finds the program that opens http links by reading the desktop's own configuration files,
 * without starting a helper process. DefaultBrowserPath walks the mimeapps.list files in order of
 * precedence, takes the desktop file names listed for http, and looks for them in the application
 * folders. The Exec line of the first one found is then cut down to its executable. Folder texts
 * end in '/' throughout, so names are appended directly, and an empty text stands for a missing
 * file, key or folder.
 */
#include "base/system/DefaultBrowser.h"

#include "base/system/SpecialFolders.h"
#include "base/system/UserSettings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr const char* kHttpHandlerKey = "x-scheme-handler/http";

// A file that can't be opened reads as empty text, so callers need no separate existence test.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string NativeFolder(const TDirectory& folder) {
  return folder.Path().ToStdString(TString::kEncodingSystem);
}

// The absolute folders of a ':' separated variable, each with a trailing '/', or the defaults
// when the variable is unset or empty.
std::vector<std::string> FolderList(const char* variable, const char* defaults) {
  // The defaults replace only an unset or empty variable; one holding nothing but relative folders
  // gives an empty list. For example "/a:b:/c/" gives "/a/" and "/c/".
  const char* value = std::getenv(variable);
  const std::string list = value && value[0] ? value : defaults;
  std::vector<std::string> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) {
      end = list.size();
    }
    std::string folder = list.substr(start, end - start);
    if (!folder.empty() && folder[0] == '/') {
      if (folder.back() != '/') {
        folder += '/';
      }
      folders.push_back(folder);
    }
    start = end + 1;
  }
  return folders;
}

std::string DataHome() {
  const char* value = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored like an unset one, and the home folder decides.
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

// The order is the precedence: the user's configuration, the system's configuration, then the
// application folders, again with the user's first.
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

// Carriage returns count as blanks, so files with Windows line ends parse the same.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) {
    return std::string();
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The value of key in group of a desktop-style key file; empty when missing.
std::string KeyFileValue(const std::string& text, const std::string& group, const std::string& key) {
  // The first match wins. A key before any group header, or in another group, is passed over, and
  // a group that appears twice is searched both times.
  bool inGroup = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') {
      continue;
    }
    if (line[0] == '[') {
      inGroup = line == "[" + group + "]";
      continue;
    }
    // Only the first '=' splits the line, so "Exec=/bin/x --a=b" keeps "/bin/x --a=b" as its
    // value.
    const std::size_t equals = line.find('=');
    if (inGroup && equals != std::string::npos && Trimmed(line.substr(0, equals)) == key) {
      return Trimmed(line.substr(equals + 1));
    }
  }
  return std::string();
}

}  // namespace

// The command comes back as written, with its arguments and placeholders such as %u.
TString DesktopEntryCommand(const std::string& desktopFileText) {
  return TString(KeyFileValue(desktopFileText, "Desktop Entry", "Exec").c_str(), TString::kEncodingSystem);
}

TString ExecutableOfCommand(const TString& command) {
  if (command.StartsWith(TString(u"\""))) {
    const int closing = command.FindChar(u'"', 1);
    return command.SubString(1, closing);
  }
  // Looking for the space only after the last slash keeps spaces in folder names: "/opt/My App/run
  // %u" gives "/opt/My App/run".
  const int lastSlash = command.FindChar(u'/', command.Length() - 1, true);
  if (lastSlash < 0) {
    return command;
  }
  const int space = command.FindChar(u' ', lastSlash);
  return space < 0 ? command : command.SubString(0, space);
}

TString& DefaultBrowserPath(TString& path) {
  // A path that is already set is kept, so a caller can pass the same string again without a
  // second search.
  if (!path.IsEmpty()) {
    return path;
  }
  const std::vector<std::string> applicationFolders = ApplicationFolders();
  for (const std::string& file : MimeAppsFiles()) {
    const std::string handlers = KeyFileValue(ReadText(file), "Default Applications", kHttpHandlerKey);
    std::size_t start = 0;
    // Candidates are tried from left to right: with "a.desktop;b.desktop;", b is looked up only
    // when no application folder has a readable, non-empty a.desktop. If none of them is found,
    // the next mimeapps.list is read.
    while (start < handlers.size()) {
      std::size_t end = handlers.find(';', start);
      if (end == std::string::npos) {
        end = handlers.size();
      }
      const std::string desktopId = Trimmed(handlers.substr(start, end - start));
      start = end + 1;
      // The name is appended to a folder, so one with a slash could point outside it.
      if (desktopId.empty() || desktopId.find('/') != std::string::npos) {
        continue;
      }
      for (const std::string& folder : applicationFolders) {
        const std::string text = ReadText(folder + desktopId);
        if (text.empty()) {
          continue;
        }
        // The first desktop file with any text ends the whole search, even when it yields no
        // command and the path stays empty.
        path = ExecutableOfCommand(DesktopEntryCommand(text));
        return path;
      }
    }
  }
  return path;
}
