// md4c's parser, which the Markdown views call, defined here as a forwarder to the library
// opened by the first call (see base/platform/OptionalLibrary.h): a host's scan of the plug-in
// never shows a Markdown text. The plug-in library links with --as-needed
// (shell/CMakeLists.txt), so the library is not named among those the loader maps with it.
// Without the library the parse fails (-1), as md4c's own failures do.

#include "base/platform/OptionalLibrary.h"

#include <md4c.h>

namespace {

struct TMd4cEntries {
  TMd4cEntries() { mLibrary.LookUp(md_parse, "md_parse"); }

  TOptionalLibrary mLibrary{"libmd4c.so.0"};
  decltype(&::md_parse) md_parse = nullptr;
};

// Opened by the first call.
LUMBO_OPTIONAL_ENTRIES(TMd4cEntries)

}  // namespace

extern "C" int md_parse(const MD_CHAR* text, MD_SIZE size, const MD_PARSER* parser, void* context) {
  return OptionalEntry(OptionalEntries().md_parse, -1)(text, size, parser, context);
}
