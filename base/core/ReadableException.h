#pragma once

// TReadableException: a failure whose text is meant for the user. The message is finished
// (placeholders expanded, arguments filled in) when the exception is made. Constructing one
// writes the message to the log under "Exception", so every readable failure leaves a trace
// even when a caller swallows it; copies do not log again.

#include "base/text/String.h"

#include <exception>

class TReadableException : public std::exception {
public:
  explicit TReadableException(const TString& message);
  TReadableException(const TReadableException& other) noexcept;
  TReadableException& operator=(const TReadableException& other) noexcept;
  ~TReadableException() override;

  const TString& Message() const noexcept { return mMessage; }

  // The message as 8-bit text in the system code page.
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

// The prepared out-of-memory text (empty until the process-wide start-up sets it).
void SetOutOfMemoryMessage(const TString& message);
const TString& OutOfMemoryMessage();

// Writes the exception's message to the log as one "Exception" entry; failures are dropped.
void LogException(const TReadableException& exception);
