# Writes the preludes (INPUTS, in their order) into OUTPUT as the C++ array kLuaPreludes, so that
# the library carries the very texts that a plain Lua can run for comparison.
set(text "// Made from scripting/engine/preludes/*.lua by EmbedPreludes.cmake.\n#include \"scripting/engine/LuaPreludes.h\"\n\nconst TLuaPrelude kLuaPreludes[] = {\n")
set(count 0)
foreach(input IN LISTS INPUTS)
  file(READ ${input} body)
  get_filename_component(name ${input} NAME)
  string(APPEND text "    {\"${name}\", R\"lumbo_prelude(${body})lumbo_prelude\"},\n")
  math(EXPR count "${count} + 1")
endforeach()
string(APPEND text "};\nconst int kLuaPreludeCount = ${count};\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
