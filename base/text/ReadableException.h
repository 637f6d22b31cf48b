#pragma once

// TReadableException: a failure whose text is meant for the user. The message is finished
// (placeholders expanded, arguments filled in) when the exception is made. Constructing one
// writes the message to the log under "Exception", so every readable failure leaves a trace
// even when a caller swallows it; copies (throwing by value, rethrowing) do not log again.
// Failure sites build the text with the formatting functions and throw by value; handlers
// catch by reference and read Message():
//
//   throw TReadableException(FormatWithString(TString(u"Failed to open '%s'."), path));
//
// Exceptions are made, thrown and caught on one thread.

#include "base/text/String.h"

#include <exception>

class TReadableException : public std::exception {
 public:
  explicit TReadableException(const TString& message);
  TReadableException(const TReadableException& other) noexcept;
  TReadableException& operator=(const TReadableException& other) noexcept;
  ~TReadableException() override;

  const TString& Message() const noexcept { return mMessage; }

  // The message as 8-bit text in the system code page, from the calling thread's ring of
  // CString buffers: valid until the thread has made four more CString conversions.
  const char* what() const noexcept override;

 protected:
  // For TOutOfMemoryException, whose text is prepared in advance.
  struct TPreparedMessage {};
  TReadableException(TPreparedMessage, const TString& message) noexcept;

 private:
  TString mMessage;
};

// Thrown when memory, the emergency reserve included, is exhausted. Its text is prepared by
// the process-wide start-up, so throwing it needs no memory for the text.
class TOutOfMemoryException : public TReadableException {
 public:
  TOutOfMemoryException();
  TOutOfMemoryException(const TOutOfMemoryException& other) noexcept = default;
};

// The prepared out-of-memory text: empty at load; the process-wide start-up prepares it
// ("Out of Memory! Please try to free up some memory and try again.", placeholders
// expanded) and the shut-down sets it back to empty.
void PrepareOutOfMemoryMessage();
void SetOutOfMemoryMessage(const TString& message);
const TString& OutOfMemoryMessage();

// Writes the exception's message to the log as one "Exception" entry. Every failure while
// doing so is dropped, and an exception made while the same thread is logging one (running
// out of memory inside the log) is not logged again.
void LogException(const TReadableException& exception);
