#pragma once

// The names libxml2 gives its text and comment nodes: its own arrays (xmlStringText,
// xmlStringComment), which it tells apart from names it allocated by their address, so a node
// built here must carry these very pointers. Taken from the library opened by the first call to
// it (XmlLibraryEntries.cpp).

#include <libxml/xmlstring.h>

const xmlChar* XmlLibraryTextNodeName();
const xmlChar* XmlLibraryCommentNodeName();
