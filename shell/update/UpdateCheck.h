#pragma once

// The update check: asks the maker's version service for the newest released version (one
// JSON-RPC 1.0 call, sent by HTTP POST through libcurl; the reply read with Boost's JSON
// reader), compares it with the running version and offers the download page when a newer one
// exists. Mode 0 is the automatic check (silent unless a new, not yet declined version
// exists), mode 1 the check the user asked for (every outcome is told).
//
// Safety: the reply is outside input. Transfers and redirects go over https with the
// certificate checked; plain http is taken only to a loopback address (the tests' stub).
// The reply stops at 64 KiB, which fails the transfer.
//
// The service address, the download page and the site name are build settings
// (LUMBO_UPDATE_SERVICE_URL, LUMBO_UPDATE_DOWNLOAD_URL, LUMBO_UPDATE_SITE_NAME).
//
// Threads: the calling GUI thread, blocked for at most the 5-second transfer time-out and the
// dialog.

#include "base/text/String.h"
#include "base/values/ProductVersion.h"

#include <string>

// 1.4.4, the version the plug-in reports.
TProductVersion RunningProductVersion();

// Performs the request: true with the latest version read from a complete reply; false with
// the error text otherwise. Both are cleared first.
bool FetchLatestProductVersion(TProductVersion& latest, TString& error);

void CheckForUpdates(int mode);

// Tests: the service address in place of the build's; empty restores the build's.
void SetUpdateServiceAddressForTesting(const std::string& address);
