#pragma once

// The glue between the document framework and the XML library (libxml2): its set-up, the
// collection of its error messages, the XML scope every XML operation runs in, and the file
// glue through which it reads and writes files with TFile.
//
// The library comes from the system and its process-wide state is shared with the host and
// with other plug-ins in the same process. So nothing here changes that state for others:
//   - its memory functions stay the library's own (ours would reach the host's documents, and
//     would dangle after this library is unloaded);
//   - no input or output callbacks are registered with it; files are read and written through
//     the file glue below, handed to the library per call (ParseXmlFile, SaveXmlFile);
//   - the keeping of blank text nodes is switched off per parse (kXmlParseOptions), not for
//     the process;
//   - error handlers are installed for the calling thread only, while an XML scope is open,
//     and the previous ones come back when it closes;
//   - the library's global clean-up is never run.
// Parsing loads no DTD, expands no external entity and never touches the network.
//
// Errors. While a scope is open, the library's messages are collected for the calling thread:
// every error replaces the last XML error (LastXmlErrorText); messages of XML Schema parsing and
// validation are also appended to the schema messages (SchemaMessages). Operations empty the
// last error (and validations the schema messages) before they call the library, and mention
// it in their own failure texts only when it is not empty. Both texts belong to the calling
// thread, so that XML operations on the GUI thread and the file threads do not see each
// other's messages.
//
// Scope. TXmlScope objects nest per thread. Inside, the calling thread's LC_NUMERIC and LC_CTYPE
// are "C", so that numbers are read and written with a '.' whatever the user's locale; when the
// thread's outermost scope closes, the library's last-error record of the thread is reset.
// While any scope of the process is open, the XML layer holds one local arena
// (base/memory/LocalAllocator.h), released when the last one closes.

#include "base/system/ScopedCLocale.h"
#include "base/text/String.h"

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>

struct _xmlDoc;

// ---- set-up, once per process (the document framework's start-up); harmless when repeated.
// Initialises the parser and the XML Schema types.
void ConfigureXmlLibrary();

// The parser options of every parse: no blank text nodes, no network; DTDs are neither loaded
// nor used to expand entities.
extern const int kXmlParseOptions;

// ---- text and documents between this code and the library, which speaks UTF-8
inline std::string XmlUtf8(const TString& text) { return text.ToStdString(TString::kEncodingUtf8); }
// The library's view (xmlChar) of UTF-8 bytes.
inline const unsigned char* XmlChars(const std::string& text) {
  return reinterpret_cast<const unsigned char*>(text.c_str());
}

// Owns a document of the library.
struct TXmlDocumentFree {
  void operator()(_xmlDoc* document) const;
};
using TLibraryDocument = std::unique_ptr<_xmlDoc, TXmlDocumentFree>;

// ---- errors
const std::string& LastXmlErrorText();
void ClearLastXmlError();
const std::string& SchemaMessages();
void ClearSchemaMessages();

// The library's generic error handler: formats the message (at most 4095 characters) and makes
// it the last XML error.
void XmlGenericErrorHandler(void* context, const char* format, ...);
// The handler of schema errors and warnings: formats the message (at most 4096 characters) and
// appends it to the schema messages.
void XmlSchemaErrorHandler(void* context, const char* format, ...);

// ---- the XML scope
class TXmlScope {
public:
  TXmlScope();
  ~TXmlScope();
  TXmlScope(const TXmlScope&) = delete;
  TXmlScope& operator=(const TXmlScope&) = delete;

  // The calling thread's scope depth, and whether the process holds the XML layer's arena.
  static int Depth();
  static bool HoldsLocalAllocator();

private:
  TScopedCLocale mNumeric;
  TScopedCLocale mCharacterTypes;
};

// ---- file glue. The functions have the shapes of the library's input and output callbacks.
// The path of a URI: a "file://" URI (any letter case) loses its escapes (%XX) first; the bytes
// become a TString in the given encoding (3 UTF-8, 0 the system code page); a leading
// "file://localhost" or else "file://" goes (the path keeps its leading '/').
TString XmlUriToPath(const char* uri, TString::TEncoding encoding);

// Opens a new TFile for reading; a path that names no file is tried decoded with the system
// code page. On failure shows "Failed to open the file '%s' for reading!" (error status
// message) and gives null.
void* XmlInputOpen(const char* uri);
// Up to `length` bytes; 0 at the end; -1 on a read error ("Unexpected end of file '%s'!") or
// null arguments.
int XmlInputRead(void* file, char* buffer, int length);
// Opens a new TFile for writing, retried once with the path decoded with the system code page.
// On failure shows "Failed to open the file '%s' for writing!" and gives null.
void* XmlOutputOpen(const char* uri);
// The count written; -1 when fewer bytes were written ("Failed to write file '%s'!") or for
// null arguments.
int XmlOutputWrite(void* file, const char* bytes, int length);
// Flushes a file open for writing, closes and deletes it; 0 (-1 for null). A failing flush
// ("Failed to flush the file to disk. Probably the disk is full.") gives -1 here and is kept
// for the caller of the library (RethrowPendingXmlFileError): exceptions never cross the
// library's C frames.
int XmlStreamClose(void* file);

// Throws the failure that a glue function kept on this thread since the last call, if any.
void RethrowPendingXmlFileError();
// Whether a glue function kept one; forgets it, before a parse of its own.
bool HasPendingXmlFileError();
void ClearPendingXmlFileError();

// ---- library calls through the glue (inside a scope)
// Parses a file read through XmlInputOpen / XmlInputRead / XmlStreamClose; null on failure.
_xmlDoc* ParseXmlFile(const TString& path);
// Parses bytes; null on failure. `name` is the document's name in the library's messages.
_xmlDoc* ParseXmlMemory(const void* bytes, std::size_t count, const char* name);
// Writes the document in UTF-8 through XmlOutputOpen / XmlOutputWrite / XmlStreamClose,
// indented when `format` is set. A regular file (or a new one) is replaced whole: the
// document goes to a temporary file beside it, which is committed to disk and renamed over it
// (FileOperations.h), so a failed save leaves the old file as it was; the messages name the
// path, never the temporary file. The library's byte count, below 1 on failure. A failure of
// the glue (a failing flush) is thrown as it was kept.
int SaveXmlFile(_xmlDoc* document, const TString& path, bool format);
// The document in UTF-8, with the XML declaration, indented when `format` is set. Empty on
// failure.
std::string DumpXmlDocument(_xmlDoc* document, bool format);
