#pragma once

// The socket layer's process-wide part: TSocketException, which every socket failure raises
// (the API start-up too, when the system's socket start-up fails), and the sockets-ready flag,
// raised by the API start-up once sockets may be used and cleared by its finalisation before
// the matching clean-up. On Linux the socket start-up has nothing to do: the flag is all that
// remains of it. Any thread may read the flag.

#include "base/core/ReadableException.h"

class TSocketException : public TReadableException {
public:
  explicit TSocketException(const TString& text) : TReadableException(text) {}
};

bool SocketsReady();
void SetSocketsReady(bool ready);
