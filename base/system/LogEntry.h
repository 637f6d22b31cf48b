#pragma once

// The one function through which the lower layers of the system base write to the log. It
// is safe to call at any time: before the log exists the entry is dropped, and a failure
// while writing is swallowed.

class TString;

void WriteLogEntry(const TString& category, const TString& text);

// For tests and diagnostics: a function that sees every entry passed to WriteLogEntry, before
// the log writes it; null (the default) sets none. What it throws is swallowed like every
// failure of logging.
using TLogEntryObserver = void (*)(const TString& category, const TString& text);
void SetLogEntryObserver(TLogEntryObserver observer);
