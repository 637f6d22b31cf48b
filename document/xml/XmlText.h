#pragma once

// The character escaping of free texts (strings, paths, enumeration names) in XML, and the
// text of a parsed element.
//
// XML 1.0 cannot hold every UTF-16 unit: not the control units below 0x20 other than tab, line
// feed and carriage return, not 0xFFFE and 0xFFFF, and no surrogate unit (the writer stores
// units, not characters, so each half of a pair is escaped on its own). Such units are written
// as decimal character references, "&#1;", "&#55357;&#56832;" (U+1F600); the writer then stores
// the reference literally, so that its ampersand reaches the file as an entity and the
// library's parser hands the reference back as text, which UnescapeXmlCharReferences turns back
// into the unit. References to characters XML allows ("&#65;") and entities ("&amp;") are never
// touched by the unescaping: they can only have come from elsewhere.

#include "base/text/String.h"

#include <string>

struct _xmlNode;

TString EscapeInvalidXmlChars(const TString& text);

// The inverse of EscapeInvalidXmlChars. Scanning from the start, each "&" up to the next ";":
// a reference "&#n;" whose number (scanf "%d": leading digits suffice) taken as an unsigned
// 32-bit value is a unit XML does not allow, or lies above 0x10FFFF, has every occurrence of
// its text replaced by the unit holding the value's low 16 bits. References whose unit would
// be 0 stay as they are ("&#0;", "&#1114112;", "&#-65536;"): a 0 unit would end the text
// there. The scan resumes after each "&", so an ampersand of the text itself never hides the
// references that follow it.
TString UnescapeXmlCharReferences(const TString& text);

// The text of a parsed element (UTF-8):
//   as fragment, when the element's first child has children of its own or a sibling: the
//     element serialised with indentation, after the XML declaration line;
//   otherwise, when the element has exactly one child node: the element's text content;
//   otherwise the empty text.
std::string GetXmlNodeText(const _xmlNode* element, bool asFragment);
