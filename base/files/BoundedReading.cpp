#include "base/files/BoundedReading.h"

#include "base/text/ReadableException.h"

void ThrowUnexpectedEndOfFile() { throw TReadableException(UnexpectedEndOfFileText()); }

int64_t FileBytesLeft(TFile& file) {
  const auto size = static_cast<int64_t>(file.Size());
  const int64_t position = file.Position();
  return position < size ? size - position : 0;
}

void RequireFileBytes(TFile& file, int64_t count, int64_t itemSize) {
  if (count < 0 || itemSize < 0) {
    ThrowUnexpectedEndOfFile();
  }
  // Divided rather than multiplied, so that no count can overflow the check.
  if (itemSize > 0 && count > FileBytesLeft(file) / itemSize) {
    ThrowUnexpectedEndOfFile();
  }
}
