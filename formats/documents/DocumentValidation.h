#pragma once

// The check of a saved or to-be-loaded document file: for a zip archive every entry is read
// back (which checks its CRC) and the document member extracted; then the document's type and
// "doc_version" are parsed, and in the development environment the document is validated
// against the schema "Schemas/<type><version>.xsd" of the resource folder when one exists.
//
// Progress and failures are shown as status messages; the answer is false for a failed check.
// A zip archive without any of "Song.xml", "Instrument.xml" and "DeviceChain.xml" throws
// TReadableException "The specified file does not contain a Korvane document!" to the caller.
// An extracted copy never stays behind in the temporary folder.

#include "base/text/String.h"

bool ValidateDocumentFile(const TString& path);

// A schema error text as shown: longer than 2000 characters it is cut to its first 2000,
// followed by "...".
TString ShortenedValidationError(const TString& error);
