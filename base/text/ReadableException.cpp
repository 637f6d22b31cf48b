/*
 * Keeps an exception's text as a TString and logs it from the constructors that make a new
 * failure, not from the copying ones. The out-of-memory text is stored ahead of time, and a flag
 * for each thread stops logging from recursing.
 */
#include "base/text/ReadableException.h"

#include "base/core/LogEntry.h"
#include "base/text/Placeholders.h"

namespace {

TString& OutOfMemoryText() {
  static TString text;
  return text;
}

// Set while the thread writes an exception to the log.
__attribute__((tls_model("initial-exec"))) thread_local bool tLoggingException = false;

}  // namespace

TReadableException::TReadableException(const TString& message) : mMessage(message) { LogException(*this); }

// Does not log: the derived constructor does so itself, which keeps it to one entry per exception.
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
    // The conversion may throw, which would end the process if it left this noexcept function.
    return mMessage.CString(TString::kEncodingSystem);
  } catch (...) {
    return "";
  }
}

TOutOfMemoryException::TOutOfMemoryException() : TReadableException(TPreparedMessage{}, OutOfMemoryText()) {
  LogException(*this);
}

void PrepareOutOfMemoryMessage() {
  // Expansion allocates, so this has to run while memory is still available.
  SetOutOfMemoryMessage(
      ExpandProductPlaceholders(TString(u"Out of Memory! Please try to free up some memory and try again.")));
}

void SetOutOfMemoryMessage(const TString& message) { OutOfMemoryText() = message; }

const TString& OutOfMemoryMessage() { return OutOfMemoryText(); }

void LogException(const TReadableException& exception) {
  if (tLoggingException) {
    return;
  }
  tLoggingException = true;
  try {
    // An exception constructed in here on this thread comes back to LogException and returns at
    // the flag.
    WriteLogEntry(TString(u"Exception"), exception.Message());
  } catch (...) {
  }
  // Reached after a failed write too, since the handler swallows everything; otherwise this thread
  // would log no further exceptions.
  tLoggingException = false;
}
