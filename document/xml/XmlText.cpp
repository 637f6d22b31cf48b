/*
 * Escapes the UTF-16 units XML cannot hold as decimal references, turns such references back into
 * units, and reads the text of a parsed element. Both escaping directions ask the same predicate,
 * so the unescaping touches only references the escaping could have written, apart from the extra
 * range check for large numbers. The functions keep no state between calls.
 */
#include "document/xml/XmlText.h"

#include "base/text/NumberFormatting.h"

#include <libxml/tree.h>

#include <cstdint>
#include <memory>

namespace {

// Takes 32 bits because the unescaping also passes whole reference numbers. Numbers above 0x10FFFF
// count as allowed here, so that caller tests the upper limit itself.
bool IsAllowedInXml(uint32_t unit) {
  if (unit < 0x20) {
    return unit == 0x09 || unit == 0x0A || unit == 0x0D;
  }
  return !(unit >= 0xD800 && unit <= 0xDFFF) && unit != 0xFFFE && unit != 0xFFFF;
}

void AppendReference(TString& text, char16_t unit) {
  char16_t digits[8];
  int count = 0;
  uint32_t value = unit;
  // The digits come out last first and are appended backwards below. The loop body runs at least
  // once, so a 0 unit still gets a digit: "&#0;".
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  text.AppendChar(u'&');
  text.AppendChar(u'#');
  while (count > 0) {
    text.AppendChar(digits[--count]);
  }
  text.AppendChar(u';');
}

}  // namespace

TString EscapeInvalidXmlChars(const TString& text) {
  const int length = text.Length();
  int invalid = 0;
  for (int i = 0; i < length; ++i) {
    invalid += IsAllowedInXml(text.CharAt(i)) ? 0 : 1;
  }
  if (invalid == 0) {
    return text;
  }
  // "&#" + at most five digits + ";" per escaped unit.
  TString escaped;
  // An escaped unit grows from one character to at most eight ("&#65535;"), hence seven extra for
  // each.
  escaped.ClearAndReserve(length + invalid * 7);
  for (int i = 0; i < length; ++i) {
    const char16_t unit = text.CharAt(i);
    if (IsAllowedInXml(unit)) {
      escaped.AppendChar(unit);
    } else {
      AppendReference(escaped, unit);
    }
  }
  return escaped;
}

TString UnescapeXmlCharReferences(const TString& text) {
  TString result = text;
  int position = 0;
  for (;;) {
    const int ampersand = result.FindChar(u'&', position);
    if (ampersand < 0) {
      break;
    }
    const int semicolon = result.FindChar(u';', ampersand + 1);
    // Without a ";" after this "&", no later "&" can have one either, so the scan is finished.
    if (semicolon < 0) {
      break;
    }
    int32_t number = 0;
    const bool isReference = ampersand + 1 < semicolon && result.CharAt(ampersand + 1) == u'#' &&
                             StringToInt(number, result.SubString(ampersand + 2, semicolon));
    // A negative number wraps to a large one: "&#-1;" becomes 0xFFFFFFFF, lies above 0x10FFFF and
    // yields the unit 0xFFFF.
    const uint32_t value = static_cast<uint32_t>(number);
    const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
    if (isReference && value != 0 && (!IsAllowedInXml(value) || value > 0x10FFFF) && unit != 0) {
      const char16_t replacement[2] = {unit, 0};
      // The unit takes the place of the "&", so the position after it is still the first character
      // not yet scanned.
      result.ReplaceAll(result.SubString(ampersand, semicolon + 1), TString(replacement));
    }
    // The next "&" may lie before this ";" ("Drums & Bass &#55358;&#56641;"): the scan goes on
    // right after this "&", so that no reference is passed over.
    position = ampersand + 1;
  }
  return result;
}

std::string GetXmlNodeText(const _xmlNode* element, bool asFragment) {
  if (!element) {
    return std::string();
  }
  const xmlNode* first = element->children;
  // A lone text child has neither children nor a sibling, so even a fragment request falls through
  // to the plain text below.
  if (asFragment && first && (first->children || first->next)) {
    std::unique_ptr<xmlBuffer, decltype(&xmlBufferFree)> buffer(xmlBufferCreate(), &xmlBufferFree);
    if (!buffer) {
      return std::string();
    }
    xmlNodeDump(buffer.get(), element->doc, const_cast<xmlNode*>(element), 0, 1);
    std::string text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text.append(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                static_cast<std::size_t>(xmlBufferLength(buffer.get())));
    return text;
  }
  if (first && !first->next) {
    if (first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE) {
      // The content of a lone text child is the element's content: no copy by the library.
      return first->content ? std::string(reinterpret_cast<const char*>(first->content)) : std::string();
    }
    // The library allocates this string and the caller must release it with xmlFree. For
    // <a><b>x</b></a> read without asFragment it is "x".
    std::unique_ptr<xmlChar, void (*)(xmlChar*)> content(xmlNodeGetContent(element),
                                                         [](xmlChar* p) { xmlFree(p); });
    return content ? std::string(reinterpret_cast<const char*>(content.get())) : std::string();
  }
  return std::string();
}
