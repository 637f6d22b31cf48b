#pragma once

// What a document loader asks of an XML file before it loads it: the root element's name and
// "doc_version", and whether the file is valid against an XML Schema. None of these functions
// throws: each answers false with a readable error text. They run inside an XML scope (the "C"
// locale, the thread's own error texts, xml/XmlLibrary.h), so they may run on any thread.

#include "base/text/String.h"

#include <cstddef>

struct _xmlNode;

// Reads the whole file and gives it to ParseXmlInfo. A missing file gives "File does not
// exist!"; a file that cannot be opened "File I/O Error"; a short read "Unexpected end of
// file!".
bool ReadXmlFileInfo(const TString& path, TString& rootName, int& version, TString& error);

// Parses the bytes (UTF-8 or with their own declaration) and gives the root element's name and
// "doc_version" (0 when missing or no number). False with "XML document is empty!" when only
// white space is there, "Not a valid XML document!" when they do not parse, and false without
// a text when there is no root element (root name empty, version 0). The error text is emptied
// first.
bool ParseXmlInfo(const void* bytes, std::size_t count, TString& rootName, int& version, TString& error);

// Validates the XML file against the XML Schema file. On success true, and the error text is
// left as the caller passed it in; otherwise false with one of:
//   "Failed to open the file '%s'!" (the missing file's name, schema first)
//   "Failed to parse the schema '%s' (%s)!" / "Failed to parse the schema '%s'!" (full path)
//   "Failed to parse the XML file '%s' (%s)!" / "Failed to parse the XML file '%s'!"
//   "Failed to validate the XML file '%s' agains the Schema '%s':\n\n%s" (the two file names
//     and every message the validation collected)
bool ValidateXmlFile(const TString& schemaPath, const TString& xmlPath, TString& error);

// ---- shared with the loading of XML documents
// The number of leading bytes that are white space (space, tab, line feed, vertical tab, form
// feed, carriage return).
std::size_t LeadingXmlWhiteSpace(const void* bytes, std::size_t count);
// The element's "doc_version" attribute as a decimal number (leading blanks and a sign
// allowed, trailing text ignored, clamped to the int range); 0 when the attribute is missing,
// holds no number, or there is no element.
int ReadDocumentVersion(const _xmlNode* root);
