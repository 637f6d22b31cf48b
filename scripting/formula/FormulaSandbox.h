#pragma once

// The sandbox chunk of the formula states: FormulaSandbox.lua beside this header, embedded by
// the build (EmbedFormulaSandbox.cmake).

extern const char* const kFormulaSandboxChunk;
