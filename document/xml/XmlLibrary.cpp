/*
 * Connects libxml2 to the program's files, messages and threads. A TXmlScope installs the error
 * handlers for the calling thread, and these gather texts in a per-thread state that lives until
 * the thread ends. Parsing and saving hand the library a TFile together with callbacks for
 * reading, writing and closing. A callback must not throw through the library's C code, so it
 * stores the exception in the thread state, and ParseXmlFile or SaveXmlFile throws it again once
 * the library has returned. Both clear a stale exception before they start.
 */
#include "document/xml/XmlLibrary.h"

#include "base/core/Ptr.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/files/FileOperations.h"
#include "base/memory/LocalAllocator.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemastypes.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>

// ParseXmlFile and ParseXmlMemory share these flags, so a change here affects both.
// XML_PARSE_NOENT and XML_PARSE_DTDLOAD are left out on purpose of the rule in the header: setting
// them would expand entities and load DTDs.
const int kXmlParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NONET;

namespace {

constexpr std::size_t kLastErrorLimit = 4095;
constexpr std::size_t kSchemaMessageLimit = 4096;

// The calling thread's XML state: its messages, its scope depth, the library's error handlers
// that were installed on it before its outermost scope opened, and a failure of the file glue
// waiting for the caller of the library.
struct TThreadXmlState {
  std::string mLastError;
  std::string mSchemaMessages;
  int mDepth = 0;
  xmlGenericErrorFunc mPreviousGenericHandler = nullptr;
  void* mPreviousGenericContext = nullptr;
  xmlStructuredErrorFunc mPreviousStructuredHandler = nullptr;
  void* mPreviousStructuredContext = nullptr;
  std::exception_ptr mPendingError;
  // While a save writes the replacement of a file: the file's path, which the messages name.
  TString mReplacedPath;
};

// The state lives on the heap behind a pointer in static TLS that has no destructor: a host
// that closes its last instance from an exit handler or a static destructor runs XML code
// after glibc ran the thread's thread-local destructors, and a state must still be there. A
// thread-local owner frees the state at the thread's end (the C library keeps the library
// loaded until then); a use after that makes a new state, which the thread keeps.
__attribute__((tls_model("initial-exec"))) thread_local TThreadXmlState* tXmlState = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local bool tXmlStateOwnerEnded = false;

// Its destructor frees the state at thread end, then clears the pointer and raises the flag, so
// that a later ThreadXmlState call builds a new state instead of using the freed one.
struct TThreadXmlStateOwner {
  TThreadXmlStateOwner() = default;
  TThreadXmlStateOwner(const TThreadXmlStateOwner&) = delete;
  TThreadXmlStateOwner& operator=(const TThreadXmlStateOwner&) = delete;
  ~TThreadXmlStateOwner() {
    delete mState;
    tXmlState = nullptr;
    tXmlStateOwnerEnded = true;
  }
  TThreadXmlState* mState = nullptr;
};

thread_local TThreadXmlStateOwner tXmlStateOwner;

// Creates the state on first use. Naming tXmlStateOwner is what constructs that object for the
// thread and registers its destructor; once the flag is set the owner is already destroyed and
// must not be touched.
TThreadXmlState& ThreadXmlState() {
  if (!tXmlState) {
    tXmlState = new TThreadXmlState();
    if (!tXmlStateOwnerEnded) {
      tXmlStateOwner.mState = tXmlState;
    }
  }
  return *tXmlState;
}

// The XML layer's arena, held while any thread has a scope open.
std::mutex gArenaLock;
// Counts open scopes over all threads, nested ones included: two on one thread and one on another
// make 3. Read and change it, and gArena, only under gArenaLock.
int gScopeUsers = 0;
TPtr<TLocalAllocator> gArena;

std::string Formatted(std::size_t limit, const char* format, va_list arguments) {
  // One character more than the limit leaves room for the terminator that vsnprintf writes.
  std::string text(limit + 1, '\0');
  const int count = std::vsnprintf(text.data(), text.size(), format, arguments);
  // vsnprintf returns the length the full text would have had. With a limit of 4095, a count of
  // 5000 is cut to 4095 and a count of 10 shrinks the string to 10; a negative count, meaning a
  // format error, gives an empty text.
  text.resize(count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), limit));
  return text;
}

bool IsSchemaDomain(int domain) { return domain == XML_FROM_SCHEMASP || domain == XML_FROM_SCHEMASV; }

// Every error of the library on a thread inside a scope arrives here, complete.
void XmlStructuredErrorHandler(void*, xmlErrorPtr error) {
  if (!error || !error->message) {
    return;
  }
  std::string message(error->message);
  const bool schema = IsSchemaDomain(error->domain);
  if (schema) {
    // Appended before the line ends are trimmed, so successive schema messages stay on lines of
    // their own.
    ThreadXmlState().mSchemaMessages += message.substr(0, kSchemaMessageLimit);
  }
  // The last error gets quoted inside a sentence, as in "(%s)!", so its trailing line breaks are
  // removed.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  if (message.size() > kLastErrorLimit) {
    message.resize(kLastErrorLimit);
  }
  ThreadXmlState().mLastError = std::move(message);
}

// Call it only from a catch block, where std::current_exception has something to return. The first
// failure wins; a later one, such as a flush failing after a write, does not replace it.
void KeepPendingError() {
  TThreadXmlState& state = ThreadXmlState();
  if (!state.mPendingError) {
    state.mPendingError = std::current_exception();
  }
}

void ShowFileError(const char16_t* messageTemplate, const TString& path) {
  ShowStatusMessage(FormatWithString(TString(messageTemplate), path), 2);
}

// An output failure names the file being replaced, not the replacement's temporary name.
void ShowOutputFileError(const char16_t* messageTemplate, const TString& path) {
  const TString& replaced = ThreadXmlState().mReplacedPath;
  ShowFileError(messageTemplate, replaced.IsEmpty() ? path : replaced);
}

// Sets the path that output messages name for the scope.
class TReplacedPathScope {
public:
  explicit TReplacedPathScope(const TString& path) { ThreadXmlState().mReplacedPath = path; }
  // Goes back to an empty path and not to an earlier one, so these scopes must not be nested on a
  // thread.
  ~TReplacedPathScope() { ThreadXmlState().mReplacedPath = TString(); }
  TReplacedPathScope(const TReplacedPathScope&) = delete;
  TReplacedPathScope& operator=(const TReplacedPathScope&) = delete;
};

// The string terminator also gives -1, and DecodeUriEscapes relies on that to stop at the end of
// its text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool StartsWithAsciiNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    // Folds only A to Z, independent of the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (*text == 0 || lower(*text) != lower(*prefix)) {
      return false;
    }
  }
  return true;
}

std::string DecodeUriEscapes(const char* uri) {
  std::string bytes;
  for (const char* p = uri; *p; ++p) {
    // The tests run left to right, so p[2] is read only if p[1] is a hex digit and never lies
    // behind the terminator. "%20" becomes 2 * 16 + 0 = 32, a space, while the percent sign of
    // "100%" or "%zz" is copied as it is.
    if (*p == '%' && HexDigit(p[1]) >= 0 && HexDigit(p[2]) >= 0) {
      // Yields bytes and not characters: "%C3%A9" becomes two bytes, which the caller decodes
      // together afterwards.
      bytes += static_cast<char>(HexDigit(p[1]) * 16 + HexDigit(p[2]));
      p += 2;
    } else {
      bytes += *p;
    }
  }
  return bytes;
}

TFile* AsFile(void* file) { return static_cast<TFile*>(file); }

}  // namespace

// --- set-up ---------------------------------------------------------------------------------

void ConfigureXmlLibrary() {
  xmlInitParser();
  xmlSchemaInitTypes();
}

// --- errors ---------------------------------------------------------------------------------

const std::string& LastXmlErrorText() { return ThreadXmlState().mLastError; }
void ClearLastXmlError() { ThreadXmlState().mLastError.clear(); }
const std::string& SchemaMessages() { return ThreadXmlState().mSchemaMessages; }
void ClearSchemaMessages() { ThreadXmlState().mSchemaMessages.clear(); }

void XmlGenericErrorHandler(void*, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ThreadXmlState().mLastError = Formatted(kLastErrorLimit, format, arguments);
  va_end(arguments);
}

void XmlSchemaErrorHandler(void*, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ThreadXmlState().mSchemaMessages += Formatted(kSchemaMessageLimit, format, arguments);
  va_end(arguments);
}

// --- the scope ------------------------------------------------------------------------------

TXmlScope::TXmlScope() : mNumeric(LC_NUMERIC, "C"), mCharacterTypes(LC_CTYPE, "C") {
  TThreadXmlState& state = ThreadXmlState();
  // Only the outermost scope saves and installs handlers. A nested one would save this file's own
  // handlers as the previous ones, and the host's would be lost.
  if (state.mDepth++ == 0) {
    state.mPreviousGenericHandler = xmlGenericError;
    state.mPreviousGenericContext = xmlGenericErrorContext;
    state.mPreviousStructuredHandler = xmlStructuredError;
    state.mPreviousStructuredContext = xmlStructuredErrorContext;
    xmlSetGenericErrorFunc(nullptr, &XmlGenericErrorHandler);
    xmlSetStructuredErrorFunc(nullptr, &XmlStructuredErrorHandler);
  }
  const std::lock_guard<std::mutex> lock(gArenaLock);
  // The count rises even if the allocation below fails, so the destructor's decrement always
  // matches; another attempt is made only after the count has returned to 0.
  if (gScopeUsers++ == 0) {
    try {
      gArena = new TLocalAllocator();
    } catch (...) {
      // Nothing allocates from the arena: the scope works without it.
    }
  }
}

// Has to run on the thread that opened the scope, since depth and saved handlers are that
// thread's. The locale members are destroyed after this body, so the handlers are restored while
// the "C" locale still applies.
TXmlScope::~TXmlScope() {
  TThreadXmlState& state = ThreadXmlState();
  if (--state.mDepth == 0) {
    xmlResetLastError();
    xmlSetStructuredErrorFunc(state.mPreviousStructuredContext, state.mPreviousStructuredHandler);
    xmlSetGenericErrorFunc(state.mPreviousGenericContext, state.mPreviousGenericHandler);
  }
  // Declared outside the locked block, so the arena is destroyed after gArenaLock has been
  // released.
  TPtr<TLocalAllocator> released;
  {
    const std::lock_guard<std::mutex> lock(gArenaLock);
    if (--gScopeUsers == 0) {
      released = std::move(gArena);
    }
  }
}

int TXmlScope::Depth() { return ThreadXmlState().mDepth; }

bool TXmlScope::HoldsLocalAllocator() {
  const std::lock_guard<std::mutex> lock(gArenaLock);
  return gArena.Get() != nullptr;
}

// --- file glue ------------------------------------------------------------------------------

TString XmlUriToPath(const char* uri, TString::TEncoding encoding) {
  if (!uri) {
    return TString();
  }
  const std::string bytes = StartsWithAsciiNoCase(uri, "file://") ? DecodeUriEscapes(uri) : std::string(uri);
  TString path(bytes.c_str(), encoding);
  if (path.StartsWithNoCase(TString(u"file://localhost/"))) {
    path = path.SubString(16);
  } else if (path.StartsWithNoCase(TString(u"file:///"))) {
    path = path.SubString(7);
  }
  return path;
}

void* XmlInputOpen(const char* uri) {
  try {
    TString path = XmlUriToPath(uri, TString::kEncodingUtf8);
    // The system encoding is tried only if the UTF-8 reading names no file. The alternative is not
    // tested here; Open decides, and a failure then names that path.
    if (!FileExists(path)) {
      const TString alternative = XmlUriToPath(uri, TString::kEncodingSystem);
      if (!(alternative == path)) {
        path = alternative;
      }
    }
    std::unique_ptr<TFile> file(new TFile(path));
    if (!file->Open(TFile::kModeRead)) {
      ShowFileError(u"Failed to open the file '%s' for reading!", path);
      return nullptr;
    }
    // Ownership passes to the caller as a raw pointer, and XmlStreamClose takes it back.
    return file.release();
  } catch (...) {
    KeepPendingError();
    return nullptr;
  }
}

int XmlInputRead(void* file, char* buffer, int length) {
  if (!file || !buffer || length < 0) {
    return -1;
  }
  TFile& stream = *AsFile(file);
  try {
    const int64_t position = stream.Position();
    const uint64_t size = stream.Size();
    // Limits the request to what is left, since ReadExactly fails on a short read. In a file of
    // 100 bytes at position 90, a request for 4000 reads 10 and the next call returns 0 for the
    // end. A position beyond the size counts as nothing left instead of wrapping.
    const uint64_t remaining =
        size > static_cast<uint64_t>(position) ? size - static_cast<uint64_t>(position) : 0;
    const std::size_t count =
        static_cast<std::size_t>(std::min<uint64_t>(remaining, static_cast<uint64_t>(length)));
    if (count == 0) {
      return 0;
    }
    try {
      stream.ReadExactly(buffer, count);
    } catch (const TReadableException&) {
      ShowFileError(u"Unexpected end of file '%s'!", stream.Path());
      return -1;
    }
    return static_cast<int>(count);
  } catch (...) {
    KeepPendingError();
    return -1;
  }
}

void* XmlOutputOpen(const char* uri) {
  try {
    const TString path = XmlUriToPath(uri, TString::kEncodingUtf8);
    std::unique_ptr<TFile> file(new TFile(path));
    if (!file->Open(TFile::kModeWrite)) {
      // The same TFile object is pointed at the other decoding for the second attempt. If that
      // fails too, the message names the UTF-8 path, or the file being replaced during a save.
      file->SetPath(XmlUriToPath(uri, TString::kEncodingSystem));
      if (!file->Open(TFile::kModeWrite)) {
        ShowOutputFileError(u"Failed to open the file '%s' for writing!", path);
        return nullptr;
      }
    }
    return file.release();
  } catch (...) {
    KeepPendingError();
    return nullptr;
  }
}

int XmlOutputWrite(void* file, const char* bytes, int length) {
  if (!file || !bytes || length < 0) {
    return -1;
  }
  TFile& stream = *AsFile(file);
  try {
    try {
      stream.WriteExactly(bytes, static_cast<std::size_t>(length));
    } catch (const TReadableException&) {
      ShowOutputFileError(u"Failed to write file '%s'!", stream.Path());
      return -1;
    }
    return length;
  } catch (...) {
    KeepPendingError();
    return -1;
  }
}

int XmlStreamClose(void* file) {
  if (!file) {
    return -1;
  }
  // Takes ownership at once, so the file is closed and deleted even when the flush fails.
  std::unique_ptr<TFile> stream(AsFile(file));
  int result = 0;
  try {
    // Relies on the order of the mode constants: every mode from kModeWrite to kModeAppend is
    // flushed, and a file opened for reading is not.
    if (stream->Mode() >= TFile::kModeWrite && stream->Mode() <= TFile::kModeAppend) {
      stream->Flush();
    }
  } catch (...) {
    KeepPendingError();
    result = -1;
  }
  stream->Close();
  return result;
}

void RethrowPendingXmlFileError() {
  TThreadXmlState& state = ThreadXmlState();
  if (state.mPendingError) {
    std::exception_ptr error = std::move(state.mPendingError);
    // The slot is emptied before the throw, so the same failure cannot surface again in a later
    // operation.
    state.mPendingError = nullptr;
    std::rethrow_exception(error);
  }
}

bool HasPendingXmlFileError() { return ThreadXmlState().mPendingError != nullptr; }

void ClearPendingXmlFileError() { ThreadXmlState().mPendingError = nullptr; }

// --- library calls ---------------------------------------------------------------------------

_xmlDoc* ParseXmlFile(const TString& path) {
  ClearPendingXmlFileError();
  const std::string name = path.ToStdString(TString::kEncodingUtf8);
  // Opened here and not by the library, so a failed open ends the call before any parsing starts.
  void* file = XmlInputOpen(name.c_str());
  if (!file) {
    RethrowPendingXmlFileError();
    return nullptr;
  }
  // The library closes the file through XmlStreamClose, also when it fails.
  xmlDocPtr document =
      xmlReadIO(&XmlInputRead, &XmlStreamClose, file, name.c_str(), nullptr, kXmlParseOptions);
  // A glue failure outweighs a parsed tree: the document is freed before the exception leaves, and
  // xmlFreeDoc accepts null if there was none.
  if (ThreadXmlState().mPendingError) {
    xmlFreeDoc(document);
    RethrowPendingXmlFileError();
  }
  return document;
}

_xmlDoc* ParseXmlMemory(const void* bytes, std::size_t count, const char* name) {
  // The library takes the size as an int, so a count above INT_MAX is refused and never narrowed.
  if (!bytes || count > static_cast<std::size_t>(INT_MAX)) {
    return nullptr;
  }
  return xmlReadMemory(static_cast<const char*>(bytes), static_cast<int>(count), name, nullptr,
                       kXmlParseOptions);
}

namespace {

int WriteXmlFile(_xmlDoc* document, const TString& path, bool format) {
  const std::string name = path.ToStdString(TString::kEncodingUtf8);
  void* file = XmlOutputOpen(name.c_str());
  if (!file) {
    RethrowPendingXmlFileError();
    return -1;
  }
  xmlOutputBufferPtr output = xmlOutputBufferCreateIO(&XmlOutputWrite, &XmlStreamClose, file, nullptr);
  if (!output) {
    // Without an output buffer nobody else will close the file, so it is closed here.
    XmlStreamClose(file);
    RethrowPendingXmlFileError();
    return -1;
  }
  // Closes the buffer, and with it the file.
  const int written = xmlSaveFormatFileTo(output, document, "UTF-8", format ? 1 : 0);
  // The closing flush happens inside the save call, so a full disk may show only now; throwing
  // keeps SaveXmlFile from committing the replacement.
  RethrowPendingXmlFileError();
  return written;
}

}  // namespace

int SaveXmlFile(_xmlDoc* document, const TString& path, bool format) {
  ThreadXmlState().mPendingError = nullptr;
  if (!document) {
    return -1;
  }
  const TString replacement = ReplacementFilePath(path);
  // An empty replacement path means the target is written directly, without the later commit step.
  if (replacement.IsEmpty()) {
    return WriteXmlFile(document, path, format);
  }
  int written = -1;
  {
    // Lives until after the commit, so messages from writing and committing name the real target.
    const TReplacedPathScope naming(path);
    try {
      written = WriteXmlFile(document, replacement, format);
    } catch (...) {
      // The partial replacement is removed before the exception travels on; the target has not
      // been touched yet.
      TFile(replacement).Delete();
      throw;
    }
    // Zero bytes count as failure like -1, so an empty result never replaces the existing file.
    if (written < 1) {
      TFile(replacement).Delete();
      return written;
    }
    if (!CommitReplacementFile(replacement, path)) {
      ShowOutputFileError(u"Failed to write file '%s'!", path);
      return -1;
    }
  }
  return written;
}

std::string DumpXmlDocument(_xmlDoc* document, bool format) {
  if (!document) {
    return std::string();
  }
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(document, &bytes, &size, "UTF-8", format ? 1 : 0);
  std::string text = bytes && size > 0
                         ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size))
                         : std::string();
  // The buffer was allocated by the library and is released with its own function, after the bytes
  // have been copied; null is accepted.
  xmlFree(bytes);
  return text;
}

// Defined here because the header only declares _xmlDoc and does not include libxml2.
void TXmlDocumentFree::operator()(xmlDoc* document) const { xmlFreeDoc(document); }
