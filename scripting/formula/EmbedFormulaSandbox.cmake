# Writes the sandbox chunk (INPUT) into OUTPUT as the C++ text kFormulaSandboxChunk, so that the
# library runs the very text a plain LuaJIT can run for comparison.
file(READ ${INPUT} body)
set(text "// Made from scripting/formula/FormulaSandbox.lua by EmbedFormulaSandbox.cmake.\n#include \"scripting/formula/FormulaSandbox.h\"\n\nconst char* const kFormulaSandboxChunk = R\"lumbo_sandbox(${body})lumbo_sandbox\";\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
