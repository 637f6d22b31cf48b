/*
 * Moves a file, folder or link into a freedesktop Trash by renaming it, so that no content is
 * copied. MoveToTrash makes the path absolute, takes its device from lstat and lets FindTrash
 * choose the home Trash when that lies on the same device, else a Trash at the top folder of the
 * entry's file system. It then claims a free name through the info file, writes the text and
 * renames the entry into "files". When writing or renaming fails, the info file is removed again,
 * while Trash folders made on the way stay.
 */
#include "base/files/Trash.h"

#include "base/files/FileSystemSupport.h"
#include "base/files/Path.h"
#include "base/platform/NativePath.h"
#include "base/text/String.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct TTrash {
  std::string mFolder;     // the Trash folder itself
  std::string mTopFolder;  // empty for the home Trash: its info files hold absolute paths
};

// A path that cannot be examined, such as a missing one, counts as no folder.
bool IsFolder(const std::string& path, bool followLink = true) {
  struct stat status;
  return (followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) == 0 &&
         S_ISDIR(status.st_mode);
}

// Makes the folder (private to the user) and its parents as needed.
bool MakeFolders(const std::string& path) {
  if (path.empty() || IsFolder(path)) {
    return !path.empty();
  }
  // Parents come first, since mkdir makes one level only: for "/h/.local/share" with just "/h"
  // present, the calls make ".local" and then "share". A slash at position 0 ends the recursion,
  // because the parent is then the root.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
    return false;
  }
  // EEXIST can mean that another program made the folder since the check above, which is as good,
  // unless the name belongs to something that is no folder.
  return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsFolder(path));
}

bool PrepareTrash(const TTrash& trash) {
  return MakeFolders(trash.mFolder + "/files") && MakeFolders(trash.mFolder + "/info");
}

std::string HomeTrashFolder() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over in favour of HOME. An empty result tells FindTrash that there
  // is no home Trash.
  if (dataHome && dataHome[0] == '/') {
    return std::string(dataHome) + "/Trash";
  }
  const char* home = std::getenv("HOME");
  return home && home[0] == '/' ? std::string(home) + "/.local/share/Trash" : std::string();
}

// The value -1 stands for a path that cannot be examined; TopFolderOf takes it for another device
// and stops climbing.
dev_t DeviceOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_dev : static_cast<dev_t>(-1);
}

// The top folder of the file system that holds `path`: the last folder upwards on its device.
std::string TopFolderOf(const std::string& path, dev_t device) {
  std::string top = path;
  for (;;) {
    const std::size_t slash = top.rfind('/');
    // With "/mnt/usb" mounted, "/mnt/usb/a/b" climbs to "/mnt/usb/a" and "/mnt/usb", and stops
    // there because "/mnt" is on another device. On the root file system the climb ends at "/",
    // which is its own parent.
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : top.substr(0, slash);
    if (parent == top || DeviceOf(parent) != device) {
      return top;
    }
    top = parent;
  }
}

// The Trash of another file system, in the two forms the freedesktop Trash allows.
bool TopFolderTrash(const std::string& top, TTrash& trash) {
  const std::string uid = std::to_string(::getuid());
  const std::string shared = (top == "/" ? std::string() : top) + "/.Trash";
  struct stat status;
  // The sticky bit keeps users from renaming or removing each other's folders in the shared one.
  // If the user's folder cannot be made in it, the second form below is tried.
  if (::lstat(shared.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)) {
    trash = {shared + "/" + uid, top};
    if (PrepareTrash(trash)) {
      return true;
    }
  }
  trash = {shared + "-" + uid, top};
  if (!PrepareTrash(trash)) {
    return false;
  }
  // A Trash that someone else owns, or a link in its place, is not ours to fill.
  return ::lstat(trash.mFolder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::getuid();
}

bool FindTrash(const std::string& path, dev_t device, TTrash& trash) {
  const std::string home = HomeTrashFolder();
  if (!home.empty()) {
    const std::size_t slash = home.rfind('/');
    // The folder must exist before its device can be read. A failure needs no check here, since
    // DeviceOf then gives a value that does not match.
    MakeFolders(home.substr(0, slash));
    if (DeviceOf(home.substr(0, slash)) == device) {
      trash = {home, std::string()};
      // On the right device the home Trash is the final choice: if it cannot be prepared, the top
      // folder is not tried.
      return PrepareTrash(trash);
    }
  }
  return TopFolderTrash(TopFolderOf(path, device), trash);
}

// Bytes outside the unreserved set of URIs (and '/') as %XX.
std::string PercentEncoded(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // The unsigned type keeps both indexes into kHex within 0 to 15 for bytes from 0x80 up. A space
  // becomes "%20", and the two bytes C3 A9 become "%C3%A9".
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

// The encoding also keeps the format whole: a newline in a file name becomes "%0A" and cannot
// start a new line of the info file.
std::string InfoText(const std::string& storedPath) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + PercentEncoded(storedPath) + "\nDeletionDate=" + date + "\n";
}

// "name", then "stem.2.ext", "stem.3.ext", ... (a leading dot does not start an extension).
std::string Candidate(const std::string& name, int number) {
  if (number == 1) {
    return name;
  }
  // With number 2, "take.wav" becomes "take.2.wav", "a.tar.gz" becomes "a.tar.2.gz" and ".profile"
  // becomes ".profile.2".
  const std::size_t dot = name.rfind('.');
  const std::string suffix = "." + std::to_string(number);
  return dot == std::string::npos || dot == 0 ? name + suffix
                                              : name.substr(0, dot) + suffix + name.substr(dot);
}

bool WriteAll(int descriptor, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // One write may take only part of the text, so the next one goes on where it stopped.
    const ssize_t written = ::write(descriptor, text.data() + done, text.size() - done);
    if (written <= 0) {
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

bool MoveToTrash(const TString& path) {
  if (path.IsEmpty()) {
    return false;
  }
  // A trailing separator would make lstat follow a link to a folder, and would leave the entry's
  // name, the text after the last slash, empty.
  std::string native = NativePath(WithoutTrailingSeparator(path));
  if (native.empty() || native == "/") {
    return false;
  }
  if (native[0] != '/') {
    // With a null buffer getcwd allocates the text itself, so it has to be freed here.
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) {
      return false;
    }
    native = std::string(cwd) + "/" + native;
    std::free(cwd);
  }
  struct stat status;
  if (::lstat(native.c_str(), &status) != 0) {
    return false;
  }
  TTrash trash;
  if (!FindTrash(native, status.st_dev, trash)) {
    return false;
  }
  // Under the top folder "/mnt/usb" the path "/mnt/usb/a/b" is stored as "a/b". For "/" one
  // character is cut, because the root is itself the separator.
  const std::string storedPath =
      trash.mTopFolder.empty() ? native
                               : native.substr(trash.mTopFolder == "/" ? 1 : trash.mTopFolder.size() + 1);
  const std::string info = InfoText(storedPath);
  const std::string name = native.substr(native.rfind('/') + 1);
  for (int number = 1; number < 100000; ++number) {
    const std::string candidate = Candidate(name, number);
    const std::string infoPath = trash.mFolder + "/info/" + candidate + ".trashinfo";
    const int descriptor = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
      // Only a taken name is worth another number; other errors, such as a missing permission, end
      // the search.
      if (errno == EEXIST) {
        continue;
      }
      return false;
    }
    const std::string target = trash.mFolder + "/files/" + candidate;
    struct stat existing;
    const bool written = WriteAll(descriptor, info);
    ::close(descriptor);
    // A rename would silently replace a file that already has this name, so the name is tested
    // first.
    if (::lstat(target.c_str(), &existing) == 0) {
      ::unlink(infoPath.c_str());  // a file without its info: leave it and its name alone
      if (!written) {
        return false;
      }
      continue;
    }
    if (!written || ::rename(native.c_str(), target.c_str()) != 0) {
      ::unlink(infoPath.c_str());
      return false;
    }
    return true;
  }
  return false;
}
