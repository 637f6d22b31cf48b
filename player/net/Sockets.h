#pragma once

// The socket layer's process-wide part: TSocketException, which every socket failure raises
// (the API start-up too, when the system's socket start-up fails), the calling thread's last
// socket error, and the sockets-ready flag, raised by the API start-up once sockets may be used
// and cleared by its finalisation before the matching clean-up. On Linux the socket start-up
// has nothing to do: the flag is all that remains of it. Any thread may read the flag.
//
// The system part of a socket failure names the error as the layer's users know it, whatever
// system runs it: "(WSAEADDRINUSE: 'Address already in use')". The calling thread's errno value
// is mapped onto that table (EAGAIN is WSAEWOULDBLOCK); an error the table does not know reads
// "Unknown Error: <number>". A socket made while the flag is down fails with
// WSANOTINITIALISED, as it does where the start-up is real.

#include "base/text/ReadableException.h"

class TSocketException : public TReadableException {
public:
  // With `appendSystemError` the message is the text, a blank and the calling thread's last
  // socket error in parentheses.
  explicit TSocketException(const TString& text, bool appendSystemError = false);
};

// The last socket error of the calling thread: the errno value the layer saw last, or
// kSocketErrorNotStarted. The layer records it right after each failing call, so that making
// the exception's text (which may change errno) cannot lose it.
inline constexpr int kSocketErrorNotStarted = -1;
int LastSocketError();
void SetLastSocketError(int error);
// Records errno as the last socket error.
void RecordLastSocketError();

// "WSAENOTSOCK: 'Socket operation on non-socket'", or "Unknown Error: <number>".
TString SocketErrorText(int error);

bool SocketsReady();
void SetSocketsReady(bool ready);
