// The entry points of libxml2 that the document layer calls, defined here as forwarders to the
// library opened by the first of those calls (see base/platform/OptionalLibrary.h): a host's
// scan of the plug-in reads and writes no document, while libxml2 and the Unicode libraries it
// needs would otherwise be mapped and relocated at every load. The plug-in library links with
// --as-needed (shell/CMakeLists.txt), so the library these forwarders replace is not named
// among those the loader maps with it. A program that calls libxml2 itself (the tests) still
// links it; these calls then reach the same loaded library. Without the library, the calls
// that answer a status answer -1, the others null or zero.
//
// xmlFree is a variable of libxml2's, the function that frees what it hands out: this layer's
// own variable of the name calls on through the library's. The names of text and comment
// nodes are libxml2's own arrays, which it recognises by their address (XmlLibraryEntries.h).

#include "document/xml/XmlLibraryEntries.h"

#include "base/platform/OptionalLibrary.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlschemastypes.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

// Result, name, parameters, arguments.
#define LUMBO_XML_FUNCTIONS(X) \
  X(xmlGenericErrorFunc *, __xmlGenericError, (), ()) \
  X(void **, __xmlGenericErrorContext, (), ()) \
  X(xmlStructuredErrorFunc *, __xmlStructuredError, (), ()) \
  X(void **, __xmlStructuredErrorContext, (), ()) \
  X(xmlNodePtr, nodePop, (xmlParserCtxtPtr a0), (a0)) \
  X(xmlNodePtr, xmlAddChild, (xmlNodePtr a0, xmlNodePtr a1), (a0, a1)) \
  X(const xmlChar *, xmlBufferContent, (const xmlBuffer * a0), (a0)) \
  X(xmlBufferPtr, xmlBufferCreate, (), ()) \
  X(void, xmlBufferFree, (xmlBufferPtr a0), (a0)) \
  X(int, xmlBufferLength, (const xmlBuffer * a0), (a0)) \
  X(xmlParserCtxtPtr, xmlCreateMemoryParserCtxt, (const char * a0, int a1), (a0, a1)) \
  X(void, xmlDictFree, (xmlDictPtr a0), (a0)) \
  X(xmlNodePtr, xmlDocCopyNode, (xmlNodePtr a0, xmlDocPtr a1, int a2), (a0, a1, a2)) \
  X(void, xmlDocDumpFormatMemoryEnc, (xmlDocPtr a0, xmlChar ** a1, int * a2, const char * a3, int a4), (a0, a1, a2, a3, a4)) \
  X(xmlNodePtr, xmlDocGetRootElement, (const xmlDoc * a0), (a0)) \
  X(xmlNodePtr, xmlFirstElementChild, (xmlNodePtr a0), (a0)) \
  X(void, xmlFreeDoc, (xmlDocPtr a0), (a0)) \
  X(void, xmlFreeNode, (xmlNodePtr a0), (a0)) \
  X(void, xmlFreeNodeList, (xmlNodePtr a0), (a0)) \
  X(void, xmlFreeParserCtxt, (xmlParserCtxtPtr a0), (a0)) \
  X(void, xmlFreeParserInputBuffer, (xmlParserInputBufferPtr a0), (a0)) \
  X(xmlChar *, xmlGetNoNsProp, (const xmlNode * a0, const xmlChar * a1), (a0, a1)) \
  X(xmlChar *, xmlGetProp, (const xmlNode * a0, const xmlChar * a1), (a0, a1)) \
  X(xmlAttrPtr, xmlHasProp, (const xmlNode * a0, const xmlChar * a1), (a0, a1)) \
  X(void, xmlInitParser, (), ()) \
  X(xmlNodePtr, xmlNewCDataBlock, (xmlDocPtr a0, const xmlChar * a1, int a2), (a0, a1, a2)) \
  X(xmlNodePtr, xmlNewChild, (xmlNodePtr a0, xmlNsPtr a1, const xmlChar * a2, const xmlChar * a3), (a0, a1, a2, a3)) \
  X(xmlDocPtr, xmlNewDoc, (const xmlChar * a0), (a0)) \
  X(xmlNodePtr, xmlNewDocComment, (xmlDocPtr a0, const xmlChar * a1), (a0, a1)) \
  X(xmlNodePtr, xmlNewDocNode, (xmlDocPtr a0, xmlNsPtr a1, const xmlChar * a2, const xmlChar * a3), (a0, a1, a2, a3)) \
  X(xmlNodePtr, xmlNewDocPI, (xmlDocPtr a0, const xmlChar * a1, const xmlChar * a2), (a0, a1, a2)) \
  X(xmlParserInputPtr, xmlNewIOInputStream, (xmlParserCtxtPtr a0, xmlParserInputBufferPtr a1, xmlCharEncoding a2), (a0, a1, a2)) \
  X(xmlParserCtxtPtr, xmlNewParserCtxt, (), ()) \
  X(xmlNodePtr, xmlNewTextChild, (xmlNodePtr a0, xmlNsPtr a1, const xmlChar * a2, const xmlChar * a3), (a0, a1, a2, a3)) \
  X(void, xmlNodeAddContentLen, (xmlNodePtr a0, const xmlChar * a1, int a2), (a0, a1, a2)) \
  X(xmlChar *, xmlNodeGetContent, (const xmlNode * a0), (a0)) \
  X(void, xmlNodeSetContent, (xmlNodePtr a0, const xmlChar * a1), (a0, a1)) \
  X(void, xmlNodeSetName, (xmlNodePtr a0, const xmlChar * a1), (a0, a1)) \
  X(xmlOutputBufferPtr, xmlOutputBufferCreateIO, (xmlOutputWriteCallback a0, xmlOutputCloseCallback a1, void * a2, xmlCharEncodingHandlerPtr a3), (a0, a1, a2, a3)) \
  X(xmlParserInputBufferPtr, xmlParserInputBufferCreateIO, (xmlInputReadCallback a0, xmlInputCloseCallback a1, void * a2, xmlCharEncoding a3), (a0, a1, a2, a3)) \
  X(xmlDocPtr, xmlReadIO, (xmlInputReadCallback a0, xmlInputCloseCallback a1, void * a2, const char * a3, const char * a4, int a5), (a0, a1, a2, a3, a4, a5)) \
  X(xmlDocPtr, xmlReadMemory, (const char * a0, int a1, const char * a2, const char * a3, int a4), (a0, a1, a2, a3, a4)) \
  X(xmlNodePtr, xmlReplaceNode, (xmlNodePtr a0, xmlNodePtr a1), (a0, a1)) \
  X(void, xmlResetLastError, (), ()) \
  X(void, xmlSchemaFree, (xmlSchemaPtr a0), (a0)) \
  X(void, xmlSchemaFreeParserCtxt, (xmlSchemaParserCtxtPtr a0), (a0)) \
  X(void, xmlSchemaFreeValidCtxt, (xmlSchemaValidCtxtPtr a0), (a0)) \
  X(void, xmlSchemaInitTypes, (), ()) \
  X(xmlSchemaParserCtxtPtr, xmlSchemaNewParserCtxt, (const char * a0), (a0)) \
  X(xmlSchemaValidCtxtPtr, xmlSchemaNewValidCtxt, (xmlSchemaPtr a0), (a0)) \
  X(xmlSchemaPtr, xmlSchemaParse, (xmlSchemaParserCtxtPtr a0), (a0)) \
  X(void, xmlSchemaSetParserErrors, (xmlSchemaParserCtxtPtr a0, xmlSchemaValidityErrorFunc a1, xmlSchemaValidityWarningFunc a2, void * a3), (a0, a1, a2, a3)) \
  X(void, xmlSchemaSetValidErrors, (xmlSchemaValidCtxtPtr a0, xmlSchemaValidityErrorFunc a1, xmlSchemaValidityWarningFunc a2, void * a3), (a0, a1, a2, a3)) \
  X(void, xmlSetGenericErrorFunc, (void * a0, xmlGenericErrorFunc a1), (a0, a1)) \
  X(xmlAttrPtr, xmlSetNsProp, (xmlNodePtr a0, xmlNsPtr a1, const xmlChar * a2, const xmlChar * a3), (a0, a1, a2, a3)) \
  X(xmlAttrPtr, xmlSetProp, (xmlNodePtr a0, const xmlChar * a1, const xmlChar * a2), (a0, a1, a2)) \
  X(void, xmlSetStructuredErrorFunc, (void * a0, xmlStructuredErrorFunc a1), (a0, a1)) \
  X(void, xmlStopParser, (xmlParserCtxtPtr a0), (a0)) \
  X(int, xmlStrEqual, (const xmlChar * a0, const xmlChar * a1), (a0, a1)) \
  X(xmlChar *, xmlStrdup, (const xmlChar * a0), (a0)) \
  X(xmlNodePtr, xmlStringLenGetNodeList, (const xmlDoc * a0, const xmlChar * a1, int a2), (a0, a1, a2)) \
  X(void, xmlUnlinkNode, (xmlNodePtr a0), (a0)) \
  X(xmlXPathObjectPtr, xmlXPathEvalExpression, (const xmlChar * a0, xmlXPathContextPtr a1), (a0, a1)) \
  X(void, xmlXPathFreeContext, (xmlXPathContextPtr a0), (a0)) \
  X(void, xmlXPathFreeObject, (xmlXPathObjectPtr a0), (a0)) \
  X(xmlXPathContextPtr, xmlXPathNewContext, (xmlDocPtr a0), (a0)) \
  X(void, xmlXPathNodeSetSort, (xmlNodeSetPtr a0), (a0))

#define LUMBO_XML_STATUS_FUNCTIONS(X) \
  X(int, inputPush, (xmlParserCtxtPtr a0, xmlParserInputPtr a1), (a0, a1)) \
  X(int, nodePush, (xmlParserCtxtPtr a0, xmlNodePtr a1), (a0, a1)) \
  X(int, xmlCtxtUseOptions, (xmlParserCtxtPtr a0, int a1), (a0, a1)) \
  X(int, xmlDictReference, (xmlDictPtr a0), (a0)) \
  X(int, xmlNodeDump, (xmlBufferPtr a0, xmlDocPtr a1, xmlNodePtr a2, int a3, int a4), (a0, a1, a2, a3, a4)) \
  X(int, xmlParseDocument, (xmlParserCtxtPtr a0), (a0)) \
  X(int, xmlRemoveProp, (xmlAttrPtr a0), (a0)) \
  X(int, xmlSaveFormatFileTo, (xmlOutputBufferPtr a0, xmlDocPtr a1, const char * a2, int a3), (a0, a1, a2, a3)) \
  X(int, xmlSchemaValidateDoc, (xmlSchemaValidCtxtPtr a0, xmlDocPtr a1), (a0, a1)) \
  X(int, xmlUnsetProp, (xmlNodePtr a0, const xmlChar * a1), (a0, a1))

namespace {

struct TXmlLibraryEntries {
  TXmlLibraryEntries() {
    LUMBO_OPTIONAL_LOOK_UP_IN(mLibrary, LUMBO_XML_FUNCTIONS)
    LUMBO_OPTIONAL_LOOK_UP_IN(mLibrary, LUMBO_XML_STATUS_FUNCTIONS)
    mLibrary.LookUp(mFree, "xmlFree");
    // The names as the library's own nodes carry them: where a program holds a copy of the
    // arrays (a program that names them itself), the library uses that copy, not its own.
    decltype(&::xmlNewText) newText = nullptr;
    decltype(&::xmlNewComment) newComment = nullptr;
    decltype(&::xmlFreeNode) freeNode = nullptr;
    if (mLibrary.LookUp(newText, "xmlNewText") && mLibrary.LookUp(newComment, "xmlNewComment") &&
        mLibrary.LookUp(freeNode, "xmlFreeNode")) {
      mTextNodeName = NameOfNode(newText(reinterpret_cast<const xmlChar*>("")), freeNode);
      mCommentNodeName = NameOfNode(newComment(reinterpret_cast<const xmlChar*>("")), freeNode);
    }
  }

  static const xmlChar* NameOfNode(xmlNodePtr node, decltype(&::xmlFreeNode) freeNode) {
    if (!node) {
      return nullptr;
    }
    const xmlChar* name = node->name;
    freeNode(node);
    return name;
  }

  TOptionalLibrary mLibrary{"libxml2.so.2"};
  LUMBO_XML_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  LUMBO_XML_STATUS_FUNCTIONS(LUMBO_OPTIONAL_ENTRY_POINT)
  // The library's variables.
  xmlFreeFunc* mFree = nullptr;
  const xmlChar* mTextNodeName = nullptr;
  const xmlChar* mCommentNodeName = nullptr;
};

// Opened by the first call.
LUMBO_OPTIONAL_ENTRIES(TXmlLibraryEntries)

void FreeThroughLibrary(void* memory) {
  if (xmlFreeFunc* release = OptionalEntries().mFree) {
    (*release)(memory);
  }
}

}  // namespace

const xmlChar* XmlLibraryTextNodeName() {
  const xmlChar* name = OptionalEntries().mTextNodeName;
  return name ? name : reinterpret_cast<const xmlChar*>("text");
}

const xmlChar* XmlLibraryCommentNodeName() {
  const xmlChar* name = OptionalEntries().mCommentNodeName;
  return name ? name : reinterpret_cast<const xmlChar*>("comment");
}

#define LUMBO_XML_STATUS_FORWARDER(result, name, parameters, arguments) \
  result name parameters { return OptionalEntry(OptionalEntries().name, -1) arguments; }
extern "C" {
xmlFreeFunc xmlFree = &FreeThroughLibrary;

LUMBO_XML_FUNCTIONS(LUMBO_OPTIONAL_FORWARDER)
LUMBO_XML_STATUS_FUNCTIONS(LUMBO_XML_STATUS_FORWARDER)
}
#undef LUMBO_XML_STATUS_FORWARDER
