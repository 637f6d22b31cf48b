#pragma once

// Raises a re-entry flag for a scope and lowers it again however the scope is left, also by an
// exception, so that a throwing callback cannot leave its owner believing it is still inside.
//
//   const TScopedFlag inLayout(mInLayout);

class TScopedFlag {
public:
  explicit TScopedFlag(bool& flag) : mFlag(flag) { mFlag = true; }
  ~TScopedFlag() { mFlag = false; }
  TScopedFlag(const TScopedFlag&) = delete;
  TScopedFlag& operator=(const TScopedFlag&) = delete;

private:
  bool& mFlag;
};
