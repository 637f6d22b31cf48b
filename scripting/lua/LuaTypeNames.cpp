/*
 * Shortens C++ type names for display by stripping pointer and handle wrappers, then the prefix
 * letter: "class TWeakPtr<class TWidget>" becomes "<class TWidget>", then "class TWidget", then
 * "class Widget".
 */
#include "scripting/lua/LuaTypeNames.h"

std::string PrettyLuaTypeName(const std::string& typeName) {
  std::string text = typeName;
  static const char* const kWrappers[] = {"TScriptingHandle",    "TScriptingViewHandle", "TScriptingAuxHandle",
                                          "TScriptingAux2Handle", "TPtr",                 "TWeakPtr",
                                          "TOwnerPtr"};
  for (const char* wrapper : kWrappers) {
    const std::string needle = std::string("class ") + wrapper;
    const std::size_t position = text.find(needle);
    if (position == std::string::npos) {
      continue;
    }
    text.erase(position, needle.size());
    // The first '<' and last '>' are the outermost pair. The closing one goes first, because
    // erasing the opening one would shift its position.
    const std::size_t open = text.find('<');
    const std::size_t close = text.rfind('>');
    if (open != std::string::npos && close != std::string::npos && open < close) {
      text.erase(close, 1);
      text.erase(open, 1);
    }
  }
  for (;;) {
    std::size_t position = text.find("class A");
    if (position == std::string::npos) {
      position = text.find("class T");
    }
    if (position == std::string::npos) {
      break;
    }
    // Offset 6 skips "class " and reaches the prefix letter.
    text.erase(position + 6, 1);
  }
  return text;
}
