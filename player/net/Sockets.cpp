/*
 * Turns socket failures into readable messages and holds the two pieces of state behind them: a
 * last-error number per thread and one process-wide readiness flag. A failing call's errno is
 * recorded in the thread's number; an exception built afterwards on the same thread reads that
 * number, looks it up in a constant table and puts the resulting text into its message. The order
 * matters: a second recording before the exception is built replaces the first error. The flag is
 * independent of the error path and is shared by all threads.
 */
#include "player/net/Sockets.h"

#include "base/text/NumberFormatting.h"

#include <atomic>
#include <cerrno>

namespace {

// Starts down, so sockets count as not ready until SetSocketsReady(true) runs.
std::atomic<bool> gSocketsReady{false};

// With the initial-exec model the variable sits at a fixed offset from the thread pointer, so an
// access needs no call into the dynamic linker. Each thread starts at 0, which the table renders
// as "WSABASEERR: 'No error'".
__attribute__((tls_model("initial-exec"))) thread_local int tLastSocketError = 0;

// No errno value stands for the entry: the system has no such failure.
constexpr int kNoSystemError = -1000;

struct TSocketErrorEntry {
  // The lookup key: an errno value, 0, kSocketErrorNotStarted, or kNoSystemError for a row that no
  // lookup reaches.
  int mError;
  const char* mName;
  const char* mDescription;
};

// Every entry the layer's texts know, in the order of their names; errno values that name the
// same failure map onto each.
constexpr TSocketErrorEntry kSocketErrors[] = {
    {0, "WSABASEERR", "No error"},
    {EACCES, "WSAEACCES", "Permission denied"},
    {EADDRINUSE, "WSAEADDRINUSE", "Address already in use"},
    {EADDRNOTAVAIL, "WSAEADDRNOTAVAIL", "Cannot assign requested address"},
    {EAFNOSUPPORT, "WSAEAFNOSUPPORT", "Address family not supported by protocol family"},
    {EALREADY, "WSAEALREADY", "Operation already in progress"},
    {EBADF, "WSAEBADF", "Bad file descriptor"},
    {ECONNABORTED, "WSAECONNABORTED", "Software caused connection abort"},
    {ECONNREFUSED, "WSAECONNREFUSED", "Connection refused"},
    {ECONNRESET, "WSAECONNRESET", "Connection reset by peer"},
    {EDESTADDRREQ, "WSAEDESTADDRREQ", "Destination address required"},
    {EDQUOT, "WSAEDQUOT", "Disc quota exceeded"},
    {EFAULT, "WSAEFAULT", "Bad address"},
    {EHOSTDOWN, "WSAEHOSTDOWN", "Host is down"},
    {EHOSTUNREACH, "WSAEHOSTUNREACH", "No route to host"},
    {EINPROGRESS, "WSAEINPROGRESS", "Operation now in progress"},
    {EINTR, "WSAEINTR", "Interrupted function call"},
    {EINVAL, "WSAEINVAL", "Invalid argument"},
    {EISCONN, "WSAEISCONN", "Socket is already connected"},
    {ELOOP, "WSAELOOP", "Too many levels of symbolic links"},
    {EMFILE, "WSAEMFILE", "Too many open files"},
    {EMSGSIZE, "WSAEMSGSIZE", "Message too long"},
    {ENAMETOOLONG, "WSAENAMETOOLONG", "File name too long"},
    {ENETDOWN, "WSAENETDOWN", "Network is down"},
    {ENETRESET, "WSAENETRESET", "Network dropped connection on reset"},
    {ENETUNREACH, "WSAENETUNREACH", "Network is unreachable"},
    {ENOBUFS, "WSAENOBUFS", "No buffer space available"},
    {ENOPROTOOPT, "WSAENOPROTOOPT", "Bad protocol option"},
    {ENOTCONN, "WSAENOTCONN", "Socket is not connected"},
    {ENOTEMPTY, "WSAENOTEMPTY", "Directory not empty"},
    {ENOTSOCK, "WSAENOTSOCK", "Socket operation on non-socket"},
    {EOPNOTSUPP, "WSAEOPNOTSUPP", "Operation not supported"},
    {EPFNOSUPPORT, "WSAEPFNOSUPPORT", "Protocol family not supported"},
    {kNoSystemError, "WSAEPROCLIM", "Too many processes"},
    {EPROTONOSUPPORT, "WSAEPROTONOSUPPORT", "Protocol not supported"},
    {EPROTOTYPE, "WSAEPROTOTYPE", "Protocol wrong type for socket"},
    {EREMOTE, "WSAEREMOTE", "Too many levels of remote in path"},
    {ESHUTDOWN, "WSAESHUTDOWN", "Cannot send after socket shutdown"},
    {ESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT", "Socket type not supported"},
    {ESTALE, "WSAESTALE", "Stale NFS file handle"},
    {ETIMEDOUT, "WSAETIMEDOUT", "Connection timed out"},
    {ETOOMANYREFS, "WSAETOOMANYREFS", "Too many references; can't splice"},
    {EUSERS, "WSAEUSERS", "Too many users"},
    {EAGAIN, "WSAEWOULDBLOCK", "Resource temporarily unavailable"},
    {kNoSystemError, "WSAHOST_NOT_FOUND", "Host not found"},
    {kSocketErrorNotStarted, "WSANOTINITIALISED", "Successful WSAStartup() not yet performed"},
    {kNoSystemError, "WSANO_DATA", "Valid name, no data record of requested type"},
    {kNoSystemError, "WSANO_RECOVERY", "This is a non-recoverable error"},
    {kNoSystemError, "WSASYSNOTREADY", "Network subsystem is unavailable"},
    {kNoSystemError, "WSATRY_AGAIN", "Non-authoritative host not found"},
    {kNoSystemError, "WSAVERNOTSUPPORTED", "WINSOCKDLL version out of range"},
};

}  // namespace

// For example, -1 gives "WSANOTINITIALISED: 'Successful WSAStartup() not yet performed'".
// kNoSystemError skips the search, as it would otherwise match the WSAEPROCLIM row, and reads
// "Unknown Error: -1000".
TString SocketErrorText(int error) {
  // EWOULDBLOCK and ENOTSUP are EAGAIN and EOPNOTSUPP on Linux.
  if (error != kNoSystemError) {
    // A linear scan in which the first match wins, so a second row with the same number would
    // never be found.
    for (const TSocketErrorEntry& entry : kSocketErrors) {
      if (entry.mError == error) {
        return TString(entry.mName) + TString(": '") + TString(entry.mDescription) + TString("'");
      }
    }
  }
  return TString("Unknown Error: ") + IntToString(error);
}

namespace {

// With EINVAL recorded, "Bind failed" becomes "Bind failed (WSAEINVAL: 'Invalid argument')";
// without the flag the text is returned unchanged.
TString SocketExceptionText(const TString& text, bool appendSystemError) {
  if (!appendSystemError) {
    return text;
  }
  // Read before the text is built: building may change errno, never the recorded error.
  const int error = LastSocketError();
  return text + TString(" (") + SocketErrorText(error) + TString(")");
}

}  // namespace

// The message is completed during construction, so later changes to the thread's last error don't
// alter it.
TSocketException::TSocketException(const TString& text, bool appendSystemError)
    : TReadableException(SocketExceptionText(text, appendSystemError)) {}

// Reading doesn't clear the number: it stays until the thread's next recording.
int LastSocketError() { return tLastSocketError; }

// Also takes values that errno never holds, such as kSocketErrorNotStarted.
void SetLastSocketError(int error) { tLastSocketError = error; }

// Copies errno without checking that a call failed, so after a success it would store a leftover
// value.
void RecordLastSocketError() { tLastSocketError = errno; }

// The acquire load pairs with the release store in SetSocketsReady: a thread that sees the flag up
// also sees what the raising thread wrote before it.
bool SocketsReady() { return gSocketsReady.load(std::memory_order_acquire); }

void SetSocketsReady(bool ready) { gSocketsReady.store(ready, std::memory_order_release); }
