#pragma once

// InitializeApi and FinalizeApi: the start-up that the first live plug-in instance of a
// process runs, and the finalisation that the last one runs. The start-up sets the product's
// process-wide switches (native captions, the clipboard's plain text, the instruments' default
// counts, the script and OSC switches, the library folders, the product-song switch), raises
// the sockets-ready flag, creates the instance's device managers in the plug-in's run modes,
// registers the document types and creates the player's, the native devices' and the editors'
// singletons in a fixed order, and last registers the product's translators. The finalisation
// releases what the start-up made, in its own fixed order, and lowers the flag.
//
// The first step installs the product's skin (TLumboSkin) as the toolkit's skin factory, so
// that the skin the start-up makes, and every later instance's, is the product's.
//
// Both are one table each of named steps; steps that belong to parts of the program that do
// not exist yet (the editor views, the plug-in host, the language servers) are
// named entries without an action, so that the order stays visible. A probe (tests) hears
// every step that acts, in order.
//
//   InitializeApi();   // throws TSocketException when sockets cannot start
//   ...
//   FinalizeApi();
//
// Threads: the host thread that creates or releases the instance, with that instance's global
// storage current, no engine or editor thread of it alive. libxml2's global clean-up is never
// called: the host shares the library.

void InitializeApi();
void FinalizeApi();

struct TRenderToDiskOptions;
struct TRenderToInstrumentOptions;
// The render options that the render dialogs of every instance bind to: made by the start-up,
// released by the finalisation (null outside).
TRenderToDiskOptions* RenderToDiskOptions();
TRenderToInstrumentOptions* RenderToInstrumentOptions();

// Tests: the probe hears each step with an action (name, true while starting, false while
// finalising); null removes it.
using TApiStepProbe = void (*)(const char* stepName, bool starting);
void SetApiStepProbe(TApiStepProbe probe);
// Tests: the socket start-up fails while set.
void SetSocketStartUpFailsForTesting(bool fails);
