#pragma once

// Environment variables set (or unset) for a scope and restored afterwards. The special
// folders cache what they find, so tests that change the variables forget the caches too.

#include <cstdlib>
#include <string>

class TScopedVariable {
public:
  // A null value unsets the variable for the scope.
  TScopedVariable(const char* name, const char* value) : mName(name) {
    const char* old = std::getenv(name);
    mHadValue = old != nullptr;
    if (old) {
      mOldValue = old;
    }
    Set(value);
  }
  TScopedVariable(const char* name, const std::string& value) : TScopedVariable(name, value.c_str()) {}
  ~TScopedVariable() { Set(mHadValue ? mOldValue.c_str() : nullptr); }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

  void Set(const char* value) {
    if (value) {
      ::setenv(mName.c_str(), value, 1);
    } else {
      ::unsetenv(mName.c_str());
    }
  }
  void Set(const std::string& value) { Set(value.c_str()); }

private:
  std::string mName;
  bool mHadValue = false;
  std::string mOldValue;
};
