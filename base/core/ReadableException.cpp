/*
 * Gives failures a user-readable text and logs each newly made one once, through LogException;
 * copying and assigning do not log. The out-of-memory text is one shared string, empty until
 * SetOutOfMemoryMessage fills it, which must happen before other threads may throw.
 */
#include "base/core/ReadableException.h"

#include "base/system/LogEntry.h"

namespace {

TString& OutOfMemoryText() {
  static TString text;
  return text;
}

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
  // The text lives in the calling thread's ring of CString buffers.
  try {
    return mMessage.CString(TString::kEncodingSystem);
  } catch (...) {
    return "";
  }
}

// The tagged base constructor does not log, so the body does.
TOutOfMemoryException::TOutOfMemoryException()
    : TReadableException(TPreparedMessage{}, OutOfMemoryText()) {
  LogException(*this);
}

void SetOutOfMemoryMessage(const TString& message) { OutOfMemoryText() = message; }

const TString& OutOfMemoryMessage() { return OutOfMemoryText(); }

void LogException(const TReadableException& exception) {
  // Logging may itself run out of memory and throw again: that exception is not logged.
  thread_local bool tLogging = false;
  // Making the entry's strings can throw TOutOfMemoryException, whose constructor calls back into
  // this function; this return ends the recursion.
  if (tLogging) {
    return;
  }
  tLogging = true;
  try {
    WriteLogEntry(TString("Exception"), exception.Message());
  } catch (...) {
  }
  // Reached after a failure too, because the catch swallows it; a flag left set would silence this
  // thread's later exceptions.
  tLogging = false;
}
