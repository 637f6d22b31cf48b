#include "scripting/engine/LuaFileLoading.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kLuaSignatureByte = 27;

struct TLuaFileReader {
  std::FILE* mFile = nullptr;
  bool mExtraLine = false;
  // The error number of the first failed read; 0 while none failed.
  int mReadError = 0;
  char mBuffer[512];
};

const char* ReadLuaFileBlock(lua_State*, void* context, size_t* size) {
  auto* reader = static_cast<TLuaFileReader*>(context);
  if (reader->mExtraLine) {
    // Stands for the skipped '#' line, so that the next line is still line 2.
    reader->mExtraLine = false;
    *size = 1;
    return "\n";
  }
  if (std::feof(reader->mFile)) {
    return nullptr;
  }
  *size = std::fread(reader->mBuffer, 1, sizeof(reader->mBuffer), reader->mFile);
  if (*size == 0 && std::ferror(reader->mFile) && reader->mReadError == 0) {
    reader->mReadError = errno ? errno : EIO;
  }
  return *size > 0 ? reader->mBuffer : nullptr;
}

int PushLuaFileError(lua_State* state, const char* what, const std::string& name, int error) {
  lua_pushfstring(state, "cannot %s %s: %s", what, name.c_str(), std::strerror(error));
  return LUA_ERRFILE;
}

}  // namespace

int LoadLuaFileUnicode(lua_State* state, const TString& path, const TString& name) {
  const bool standardInput = path.IsEmpty();
  const std::string fileName = standardInput ? std::string("stdin") : name.ToStdString(TString::kEncodingUtf8);
  const std::string chunkName = (standardInput ? "=" : "@") + fileName;
  TLuaFileReader reader;
  if (standardInput) {
    reader.mFile = stdin;
  } else {
    // Binary reading is text reading here; a precompiled chunk needs no second opening.
    reader.mFile = std::fopen(path.ToStdString(TString::kEncodingUtf8).c_str(), "rb");
    if (!reader.mFile) {
      return PushLuaFileError(state, "open", fileName, errno);
    }
  }
  int first = std::getc(reader.mFile);
  if (first == EOF && std::ferror(reader.mFile)) {
    reader.mReadError = errno ? errno : EIO;
  }
  if (first == '#') {
    reader.mExtraLine = true;
    while ((first = std::getc(reader.mFile)) != EOF && first != '\n') {
    }
    if (first == '\n') {
      first = std::getc(reader.mFile);
    }
  }
  if (first == kLuaSignatureByte) {
    // The chunk begins at its signature byte, without a stand-in line before it.
    reader.mExtraLine = false;
  }
  if (first != EOF) {
    std::ungetc(first, reader.mFile);
  }
  const int status = lua_load(state, &ReadLuaFileBlock, &reader, chunkName.c_str());
  if (!standardInput) {
    std::fclose(reader.mFile);
  }
  if (reader.mReadError != 0) {
    lua_pop(state, 1);
    return PushLuaFileError(state, "read", fileName, reader.mReadError);
  }
  return status;
}
