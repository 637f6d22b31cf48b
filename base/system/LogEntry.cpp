#include "base/system/LogEntry.h"

#include "base/text/String.h"

// The log file arrives with the log itself; until then entries have nowhere to go.
void WriteLogEntry(const TString&, const TString&) {}
