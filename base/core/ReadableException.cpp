#include "base/core/ReadableException.h"

#include "base/system/LogEntry.h"

#include <string>

namespace {

TString& OutOfMemoryText() {
  static TString text;
  return text;
}

// what() hands out 8-bit text that stays valid until the thread made four more conversions.
constexpr int kWhatBufferCount = 4;
thread_local std::string tWhatBuffers[kWhatBufferCount];
thread_local int tNextWhatBuffer = 0;

}  // namespace

TReadableException::TReadableException(const TString& message) : mMessage(message) { LogException(*this); }

TReadableException::TReadableException(TPreparedMessage, const TString& message) noexcept
    : mMessage(message) {}

TReadableException::TReadableException(const TReadableException& other) noexcept
    : std::exception(other), mMessage(other.mMessage) {}

TReadableException& TReadableException::operator=(const TReadableException& other) noexcept {
  std::exception::operator=(other);
  mMessage = other.mMessage;
  return *this;
}

TReadableException::~TReadableException() = default;

const char* TReadableException::what() const noexcept {
  try {
    std::string& buffer = tWhatBuffers[tNextWhatBuffer];
    tNextWhatBuffer = (tNextWhatBuffer + 1) % kWhatBufferCount;
    buffer = ToDebugUtf8(mMessage);
    return buffer.c_str();
  } catch (...) {
    return "";
  }
}

TOutOfMemoryException::TOutOfMemoryException()
    : TReadableException(TPreparedMessage{}, OutOfMemoryText()) {
  LogException(*this);
}

void SetOutOfMemoryMessage(const TString& message) { OutOfMemoryText() = message; }

const TString& OutOfMemoryMessage() { return OutOfMemoryText(); }

void LogException(const TReadableException& exception) {
  // Logging may itself run out of memory and throw again: that exception is not logged.
  thread_local bool tLogging = false;
  if (tLogging) {
    return;
  }
  tLogging = true;
  try {
    WriteLogEntry(TString("Exception"), exception.Message());
  } catch (...) {
  }
  tLogging = false;
}
