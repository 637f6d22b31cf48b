#pragma once

// The one function through which the lower layers of the system base write to the log
// (TLog::Instance, Log.h, which makes the process-wide log on first use). It is safe to call
// at any time and on any thread: an entry that the log cannot take (while it is being made,
// after the library began to unload, or one made inside the log itself) is dropped, and a
// failure while writing is swallowed.

class TString;

void WriteLogEntry(const TString& category, const TString& text);

// For tests and diagnostics: a function that sees every entry passed to WriteLogEntry, before
// the log writes it (also those the log then drops); null (the default) sets none. What it throws is
// swallowed like every failure of logging.
using TLogEntryObserver = void (*)(const TString& category, const TString& text);
void SetLogEntryObserver(TLogEntryObserver observer);
