/*
 * Gives scripts file, folder and process functions by filling the os and io tables. The functions
 * read their arguments from the Lua stack, call the system or the base library, and push their
 * results, returning how many there are. Failures take three forms: nil with a text for creating,
 * renaming, moving and removing; nil, text and error number for chmod and stat; and a raised Lua
 * error for bad arguments or listing a folder that does not exist.
 */
#include "scripting/engine/LuaExtensions.h"

#include "base/files/Directory.h"
#include "base/files/FileOperations.h"
#include "base/folders/TemporaryFolders.h"
#include "base/system/Clock.h"
#include "scripting/lua/LuaBinding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A path argument (UTF-8, used as it is).
std::string FilePathArgument(lua_State* state, int index) { return std::string(luaL_checkstring(state, index)); }

// For the base library, which takes TString; functions that call the system directly use the raw
// bytes from the helper above.
TString FileTextArgument(lua_State* state, int index) {
  return TString(luaL_checkstring(state, index), TString::kEncodingUtf8);
}

// One trailing '/' goes, so that "folder/" names the folder itself.
std::string WithoutTrailingSeparator(std::string path) {
  // The length test keeps "/" itself from becoming an empty path. Only one separator goes: "a//"
  // becomes "a/".
  if (path.size() > 1 && path.back() == '/') {
    path.pop_back();
  }
  return path;
}

void PushFileText(lua_State* state, const TString& text) { LuaBinding::TLuaValue<TString>::Push(state, text); }

// true, or nil and the system's text for the error number.
int PushFileResult(lua_State* state, bool succeeded, int error) {
  // The error number is looked at only on failure, so callers may pass errno even after a success,
  // when its value means nothing.
  if (succeeded) {
    lua_pushboolean(state, 1);
    return 1;
  }
  lua_pushnil(state);
  lua_pushstring(state, std::strerror(error));
  return 2;
}

// nil, "<what>: <system text>" and the error number.
int PushFileFailure(lua_State* state, const std::string& what, int error) {
  lua_pushnil(state);
  lua_pushfstring(state, "%s: %s", what.c_str(), std::strerror(error));
  lua_pushinteger(state, error);
  return 3;
}

// luaL_error does not return, so callers get a folder that existed at the time of the check. A
// script can thus tell a missing folder, which raises an error, from an empty one, which gives an
// empty table.
TDirectory ExistingFolderArgument(lua_State* state) {
  const TDirectory folder(FileTextArgument(state, 1));
  if (!folder.Exists()) {
    luaL_error(state, "attempt to query a non existing directory");
  }
  return folder;
}

void PushNames(lua_State* state, const TStringDeque& names) {
  // The size is only a hint for allocation; skipped names make the table shorter.
  lua_createtable(state, static_cast<int>(names.size()), 0);
  // Counts the names kept, not those visited, so the array has no holes: ".", ".." and "a" give a
  // table with "a" at index 1.
  int index = 0;
  for (const TString& name : names) {
    if (name == u"." || name == u"..") {
      continue;
    }
    PushFileText(state, name);
    lua_rawseti(state, -2, ++index);
  }
}

// The suffix always gets a leading dot: "wav" becomes ".wav", an empty string becomes ".", and no
// argument means ".tmp".
int TemporaryName(lua_State* state) {
  std::string suffix = luaL_optstring(state, 1, ".tmp");
  if (suffix.empty() || suffix.front() != '.') {
    suffix.insert(suffix.begin(), '.');
  }
  PushFileText(state, UniqueTempFilePath(TemporaryDirectory(), TString(suffix.c_str(), TString::kEncodingUtf8)));
  return 1;
}

int CurrentFolder(lua_State* state) {
  PushFileText(state, CurrentWorkingDirectory().Path());
  return 1;
}

int FolderNames(lua_State* state) {
  PushNames(state, ExistingFolderArgument(state).SubDirectoryNames(TString(u"*"), nullptr));
  return 1;
}

// The optional second argument is one pattern or an array of patterns; without it all files match.
int FolderFileNames(lua_State* state) {
  const TDirectory folder = ExistingFolderArgument(state);
  TStringDeque patterns;
  if (lua_isnoneornil(state, 2)) {
    patterns.push_back(TString(u"*"));
  } else if (lua_type(state, 2) == LUA_TSTRING) {
    patterns.push_back(FileTextArgument(state, 2));
  } else if (lua_istable(state, 2)) {
    const int count = static_cast<int>(lua_objlen(state, 2));
    for (int entry = 1; entry <= count; ++entry) {
      lua_rawgeti(state, 2, entry);
      if (!lua_isstring(state, -1)) {
        return luaL_error(state, "bad argument #2 to 'filenames' (string expected, got %s)", luaL_typename(state, -1));
      }
      // lua_tostring converts a number in place, but only the copy on the stack, so the script's
      // table keeps its number.
      patterns.push_back(TString(lua_tostring(state, -1), TString::kEncodingUtf8));
      lua_pop(state, 1);
    }
  } else {
    return luaL_argerror(state, 2, "expected a string, table with strings or nil");
  }
  PushNames(state, folder.FileNames(patterns));
  return 1;
}

// Makes one level only: a missing parent or an existing path gives nil and the reason. The
// process's umask reduces the mode 0777.
int MakeFolder(lua_State* state) {
  const std::string path = FilePathArgument(state, 1);
  const bool made = ::mkdir(path.c_str(), 0777) == 0;
  return PushFileResult(state, made, errno);
}

// As rename does on POSIX systems, this replaces an existing target file and fails when the two
// paths lie on different file systems.
int RenamePath(lua_State* state) {
  const std::string from = FilePathArgument(state, 1);
  const std::string to = FilePathArgument(state, 2);
  const bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
  return PushFileResult(state, renamed, errno);
}

int MovePath(lua_State* state) {
  const TString from = FileTextArgument(state, 1);
  const TString to = FileTextArgument(state, 2);
  // The move may fail without setting errno; clearing it first keeps an older error from being
  // reported, and EIO then stands in as the reason.
  errno = 0;
  const bool moved = MoveFileOrFolder(from, to);
  return PushFileResult(state, moved, errno ? errno : EIO);
}

int RemovePath(lua_State* state) {
  const std::string path = FilePathArgument(state, 1);
  // A link to a folder is removed as a link.
  struct stat status {};
  // If lstat fails, the path goes to unlink, whose own failure supplies the error text. A folder
  // goes to rmdir, which refuses one that is not empty.
  const bool folder = ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  const bool removed = (folder ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) == 0;
  return PushFileResult(state, removed, errno);
}

// Answers elapsed seconds, not processor time: the first call gives about 0, and 1500 ms later the
// result is 1.5. All Lua states of the process share the same start.
int ProcessClock(lua_State* state) {
  // One stopwatch for the process, started by the first call.
  static const TStopwatch stopwatch;
  lua_pushnumber(state, static_cast<double>(stopwatch.ElapsedMilliseconds()) / 1000.0);
  return 1;
}

int Platform(lua_State* state) {
  lua_pushstring(state, "LINUX");
  return 1;
}

// Runs the command with /bin/sh -c, as Lua's own does, and answers its exit status; -1 when
// no shell could run it.
int Execute(lua_State* state) {
  const std::string command = luaL_optstring(state, 1, "");
  const int status = std::system(command.c_str());
  // system answers a wait status, not the exit code: on Linux "exit 3" yields 768, from which
  // WEXITSTATUS takes 3. A shell ended by a signal has no exit code and also gives -1.
  lua_pushinteger(state, status == -1 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 1;
}

// Ends the script with an error instead of ending the host process.
int Exit(lua_State* state) {
  return luaL_error(state, "running in an embedded interpreter: function 'os.exit' is disabled");
}

// stat follows links, so a link whose target is gone counts as not existing.
int PathExists(lua_State* state) {
  const std::string path = WithoutTrailingSeparator(FilePathArgument(state, 1));
  struct stat status {};
  lua_pushboolean(state, ::stat(path.c_str(), &status) == 0);
  return 1;
}

int ChangeMode(lua_State* state) {
  const std::string path = WithoutTrailingSeparator(FilePathArgument(state, 1));
  const lua_Integer mode = luaL_checkinteger(state, 2);
  // The decimal digits are read as octal ones: 644 means the bits 0644.
  const std::string digits = std::to_string(mode);
  int64_t bits = 0;
  for (const char digit : digits) {
    // Rejects the digits 8 and 9 and a minus sign. The bound is checked before multiplying: the
    // largest value let through, 268435455, becomes at most 2147483647. For 644 the bits run 6,
    // 52, 420, which is 0644.
    if (digit < '0' || digit > '7' || bits > (INT32_MAX >> 3)) {
      return luaL_error(state, "invalid octal number for chmod");
    }
    bits = bits * 8 + (digit - '0');
  }
  if (::chmod(path.c_str(), static_cast<mode_t>(bits)) != 0) {
    return PushFileFailure(state, path, errno);
  }
  lua_pushboolean(state, 1);
  return 1;
}

// Expects the table on top of the stack; the pushed value moves it to -2, and setting the field
// removes the value again.
void SetNumberField(lua_State* state, const char* name, double value) {
  lua_pushnumber(state, value);
  lua_setfield(state, -2, name);
}

// Describes the target of a link, not the link itself, so "other" means a device, socket, pipe or
// the like. The error text begins with "stat", not with the path.
int StatPath(lua_State* state) {
  const std::string path = WithoutTrailingSeparator(FilePathArgument(state, 1));
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return PushFileFailure(state, "stat", errno);
  }
  // The permission bits in octal, read back as a decimal number: 0644 gives 644.
  char octal[16];
  // The mask drops the file type bits, which the type field reports instead, and keeps the set-id
  // and sticky bits.
  std::snprintf(octal, sizeof(octal), "%o", static_cast<unsigned>(status.st_mode & 07777));
  lua_createtable(state, 0, 12);
  SetNumberField(state, "dev", static_cast<double>(status.st_dev));
  SetNumberField(state, "ino", static_cast<double>(status.st_ino));
  SetNumberField(state, "mode", std::strtod(octal, nullptr));
  lua_pushstring(state, S_ISREG(status.st_mode) ? "file" : S_ISDIR(status.st_mode) ? "directory" : "other");
  lua_setfield(state, -2, "type");
  SetNumberField(state, "nlink", static_cast<double>(status.st_nlink));
  SetNumberField(state, "uid", static_cast<double>(status.st_uid));
  SetNumberField(state, "gid", static_cast<double>(status.st_gid));
  SetNumberField(state, "rdev", static_cast<double>(status.st_rdev));
  SetNumberField(state, "atime", static_cast<double>(status.st_atime));
  SetNumberField(state, "mtime", static_cast<double>(status.st_mtime));
  SetNumberField(state, "ctime", static_cast<double>(status.st_ctime));
  // The full 64-bit size: files beyond 2 GiB keep theirs.
  SetNumberField(state, "size", static_cast<double>(status.st_size));
  return 1;
}

}  // namespace

// The os and io tables must already be there. Entries with the same name as one of Lua's own
// replace it, and the remaining ones stay.
void RegisterFileExtensions(lua_State* state) {
  static const luaL_Reg kOsFunctions[] = {
      {"tmpname", &TemporaryName}, {"currentdir", &CurrentFolder}, {"dirnames", &FolderNames},
      {"filenames", &FolderFileNames},   {"mkdir", &MakeFolder},         {"rename", &RenamePath},
      {"move", &MovePath},         {"remove", &RemovePath},        {"clock", &ProcessClock},
      {"platform", &Platform},     {"execute", &Execute},          {"exit", &Exit},
      {nullptr, nullptr}};
  SetLuaTableFunctions(state, "os", kOsFunctions);
  static const luaL_Reg kIoFunctions[] = {
      {"exists", &PathExists}, {"chmod", &ChangeMode}, {"stat", &StatPath}, {nullptr, nullptr}};
  SetLuaTableFunctions(state, "io", kIoFunctions);
}
