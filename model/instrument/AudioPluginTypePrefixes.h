#pragma once

// The texts that name a hosted plug-in's type in front of a name: "AU: ", "VST: ", "VST3: ",
// "LADSPA: ", "DSSI: " (types 0 .. 4), and the alias forms "VST alias: " and "VST FX alias: "
// the instrument aliases show. Defined beside the plug-in type names of the instrument's
// plug-in generator.
//
// Any thread (pure functions).

#include "base/text/String.h"

// The type name followed by ": "; empty for a type outside 0 .. 4.
TString AudioPluginTypePrefix(int type);

// The name without leading white space and one leading type decoration, compared without
// case: for each type in turn its prefix, " alias: " or " FX alias: " form, each also with "_"
// in place of ":"; leading white space is removed again after the cut. "VST3: Foo" is not cut
// by "VST: ".
TString StripAudioPluginTypePrefix(const TString& name);
