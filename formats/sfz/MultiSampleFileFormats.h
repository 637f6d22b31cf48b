#pragma once

// The formats of multi-sample files, chosen by the file's name: each format derives from
// TMultiSampleFile (MultiSampleFile.h), which knows none of them.

#include "base/core/Ptr.h"
#include "base/text/String.h"
#include "formats/sfz/MultiSampleFile.h"

// The multi-sample file for the path, nothing read yet: an SFZ file for "*.sfz". Any other
// path gives none and the error text "Unknown or unsupported multi-sample file.". The error
// text is cleared first.
TPtr<TMultiSampleFile> OpenMultiSampleFile(const TString& path, TString& errorText);
