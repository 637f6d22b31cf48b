/*
 * Runs one update check from the GUI call down to the network and back. CheckForUpdates decides by
 * mode whether to ask at all, FetchLatestProductVersion turns the JSON reply into a version, and
 * UpdateTransfer makes the blocking POST. libcurl is reached through the function pointers of the
 * process-wide TUpdateCurl, so a non-null TUpdateCurl::Process() has to come first. Failures
 * travel up as false plus an error text, which is logged whatever the mode; mode 1 adds a general
 * message on screen.
 */
#include "shell/update/UpdateCheck.h"

#include "app/application/ApplicationPreferences.h"
#include "base/core/LogEntry.h"
#include "base/desktop/MessageBoxes.h"
#include "base/desktop/Shell.h"
#include "base/desktop/StatusMessages.h"
#include "base/platform/OptionalLibrary.h"
#include "base/text/Formatting.h"
#include "base/text/Placeholders.h"
#include "shell/prefs/LumboPrefs.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <sstream>

namespace {

constexpr const char* kUpdateRequestBody =
    "{\"jsonrpc\":\"1.0\", \"id\":\"json\", \"method\":\"product-version-checker.get\", \"params\":[\"Lumbo\", 1] }";
// A long, because libcurl reads this option from variable arguments as a long and nothing converts
// it on the way.
constexpr long kUpdateTimeoutSeconds = 5;
// More than any version reply needs; a longer one is not read.
constexpr std::size_t kUpdateReplyLimit = 64 * 1024;

std::mutex gUpdateAddressLock;
std::string gUpdateAddressForTesting;

// The entry points of libcurl that the check calls, named without the library's prefix.
#define LUMBO_UPDATE_CURL_FUNCTIONS(X)                                                              \
  X(global_init) X(global_cleanup) X(easy_init) X(easy_setopt) X(easy_perform) X(easy_cleanup)      \
  X(easy_strerror) X(slist_append) X(slist_free_all) X(url) X(url_set) X(url_get) X(url_cleanup) X(free)

// libcurl, opened by the first check (see base/platform/OptionalLibrary.h): the transfer
// libraries it needs (TLS, its protocols' libraries) are many, and a scan of the plug-in never
// checks for updates. One curl_global_cleanup per successful curl_global_init, when the plug-in
// library goes.
class TUpdateCurl {
public:
  // The process's libcurl, opened by the first call; null when it or an entry point is missing.
  static TUpdateCurl* Process() {
    // A function-local static, so concurrent first calls still open the library once. A failed
    // load is remembered too: later calls return null without trying again.
    static TUpdateCurl curl;
    return curl.mComplete ? &curl : nullptr;
  }

  ~TUpdateCurl() {
    // This body runs before the members are destroyed, while mLibrary still holds the library that
    // global_cleanup points into.
    for (int count = mInitialisations.load(); count > 0; --count) {
      global_cleanup();
    }
  }

  // To be called once after each global_init that returned 0; three transfers give three cleanups.
  void CountInitialisation() { mInitialisations.fetch_add(1); }

#define LUMBO_UPDATE_CURL_ENTRY_POINT(name) decltype(&::curl_##name) name = nullptr;
  LUMBO_UPDATE_CURL_FUNCTIONS(LUMBO_UPDATE_CURL_ENTRY_POINT)
#undef LUMBO_UPDATE_CURL_ENTRY_POINT

private:
  TUpdateCurl() : mLibrary("libcurl.so.4") {
    bool complete = mLibrary.IsOpen();
// The lookup stands before complete in the condition, so one missing entry does not skip the
// lookups after it, yet keeps complete false to the end.
#define LUMBO_UPDATE_CURL_LOOK_UP(name) complete = mLibrary.LookUp(name, "curl_" #name) && complete;
    LUMBO_UPDATE_CURL_FUNCTIONS(LUMBO_UPDATE_CURL_LOOK_UP)
#undef LUMBO_UPDATE_CURL_LOOK_UP
    mComplete = complete;
  }

  TOptionalLibrary mLibrary;
  bool mComplete = false;
  std::atomic<int> mInitialisations{0};
};

std::string UpdateServiceAddress() {
  // The address is returned as a copy, so the lock is not held during the transfer.
  const std::lock_guard<std::mutex> lock(gUpdateAddressLock);
  return gUpdateAddressForTesting.empty() ? std::string(LUMBO_UPDATE_SERVICE_URL) : gUpdateAddressForTesting;
}

TString UpdateSiteName() { return TString(LUMBO_UPDATE_SITE_NAME, TString::kEncodingUtf8); }

// libcurl's write callback, called for each received piece. Returning a number other than the
// bytes offered makes libcurl abort the transfer, which is how both failures here end it.
size_t UpdateCollectReply(char* data, size_t size, size_t count, void* context) {
  auto* reply = static_cast<std::string*>(context);
  const size_t bytes = size * count;
  // A reply of exactly 65,536 bytes still fits; with 65,000 stored, a piece of 600 would make
  // 65,600 and is refused whole.
  if (reply->size() + bytes > kUpdateReplyLimit) {
    return 0;
  }
  // The caller is C code, so the exception must not leave this function.
  try {
    reply->append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

// Plain http only to this machine: 127.0.0.0/8, ::1 or "localhost".
bool UpdateIsLoopbackHttp(TUpdateCurl& curl, const std::string& address) {
  CURLU* url = curl.url();
  if (!url) {
    return false;
  }
  bool loopback = false;
  // An address that does not parse, or has no scheme, counts as not loopback, which limits the
  // transfer to https.
  if (curl.url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl.url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl.url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      const std::string hostText(host);
      loopback = std::string(scheme) == "http" &&
                 (hostText == "localhost" || hostText == "[::1]" || hostText.rfind("127.", 0) == 0);
    }
    // The strings from url_get belong to the caller; one that was not filled in is still null,
    // which curl's free accepts.
    curl.free(scheme);
    curl.free(host);
  }
  curl.url_cleanup(url);
  return loopback;
}

bool UpdateTransfer(const std::string& address, std::string& reply, TString& error) {
  TUpdateCurl* loaded = TUpdateCurl::Process();
  if (!loaded || loaded->global_init(CURL_GLOBAL_ALL) != 0) {
    error = TString(u"Failed to initialize curl.");
    return false;
  }
  TUpdateCurl& curl = *loaded;
  curl.CountInitialisation();
  CURL* handle = curl.easy_init();
  if (!handle) {
    error = TString(u"Failed to create curl handle.");
    return false;
  }
  curl_slist* headers = curl.slist_append(nullptr, "Accept: application/json");
  headers = curl.slist_append(headers, "Content-Type: application/json");
  curl.easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "POST");
  curl.easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer to these fields; the body is a constant, so it outlives the
  // transfer.
  curl.easy_setopt(handle, CURLOPT_POSTFIELDS, kUpdateRequestBody);
  curl.easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl.easy_setopt(handle, CURLOPT_WRITEFUNCTION, &UpdateCollectReply);
  curl.easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
  curl.easy_setopt(handle, CURLOPT_USERAGENT, "libcurl-agent/1.0");
  curl.easy_setopt(handle, CURLOPT_TIMEOUT, kUpdateTimeoutSeconds);
  curl.easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easy_setopt(handle, CURLOPT_MAXREDIRS, 1L);
  curl.easy_setopt(handle, CURLOPT_PROTOCOLS_STR, UpdateIsLoopbackHttp(curl, address) ? "http" : "https");
  curl.easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its time-outs, which would disturb a host process with
  // many threads.
  curl.easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  const CURLcode result = curl.easy_perform(handle);
  // The handle only refers to the list, so it is freed after easy_perform has returned.
  curl.slist_free_all(headers);
  curl.easy_cleanup(handle);
  // CURLE_OK says that the transfer finished, not that the server answered 200; an error page is
  // left to the JSON reading to reject.
  if (result != CURLE_OK) {
    error = FormatWithStrings2(TString(u"Failed to fetch url (%s) - '%s'."), TString(address.c_str(), TString::kEncodingUtf8),
                               TString(curl.easy_strerror(result), TString::kEncodingUtf8));
    return false;
  }
  return true;
}

TString UpdateStageSuffix(int status, int number) {
  // Status 2 with number 3 gives "b3", status 3 with number 1 gives "rc1"; another status gives an
  // empty suffix whatever the number.
  const char16_t* letters = status == 1 ? u"a" : status == 2 ? u"b" : status == 3 ? u"rc" : nullptr;
  if (!letters) {
    return TString();
  }
  return TString(letters) + TString(std::to_string(number).c_str());
}

// Null when there is no preferences instance or it has another type, so callers must test the
// result.
TLumboPrefs* UpdatePreferences() { return dynamic_cast<TLumboPrefs*>(TApplicationPreferences::Instance()); }

}  // namespace

TProductVersion RunningProductVersion() { return TProductVersion(1, 4, 4); }

bool FetchLatestProductVersion(TProductVersion& latest, TString& error) {
  latest = TProductVersion();
  error = TString();
  std::string reply;
  if (!UpdateTransfer(UpdateServiceAddress(), reply, error)) {
    return false;
  }
  // Malformed JSON and a missing or non-integer field both throw. latest is assigned after all
  // five reads, so it stays cleared on failure.
  try {
    std::istringstream stream(reply);
    boost::property_tree::ptree tree;
    boost::property_tree::read_json(stream, tree);
    const int major = tree.get<int>("result.major");
    const int minor = tree.get<int>("result.minor");
    const int revision = tree.get<int>("result.revision");
    const int status = tree.get<int>("result.status");
    const int number = tree.get<int>("result.version");
    latest = TProductVersion(major, minor, revision, UpdateStageSuffix(status, number));
    return true;
  } catch (const std::exception& exception) {
    error = FormatWithStrings2(TString(u"Parser error or unexpected result: '%s' for '%s'"),
                               TString(exception.what(), TString::kEncodingUtf8),
                               TString(reply.c_str(), TString::kEncodingUtf8));
    return false;
  }
}

void CheckForUpdates(int mode) {
  TLumboPrefs* prefs = UpdatePreferences();
  // Without preferences the automatic check does nothing, but a requested one goes on, hence the
  // null tests of prefs further down.
  if (mode == 0 && (!prefs || !prefs->mAutomaticallyCheckForUpdates.Value())) {
    return;
  }
  TProductVersion latest;
  TString error;
  if (!FetchLatestProductVersion(latest, error)) {
    WriteLogEntry(TString(u"Update Check"),
                  TString(u"Failed to query product version from ") + UpdateSiteName() + TString(u": ") + error);
    if (mode == 1) {
      ShowStatusMessage(
          ExpandProductPlaceholders(TString(u"Update check failed.\nPlease check your Internet connection or try again later.")),
          1);
    }
    return;
  }
  const TProductVersion running = RunningProductVersion();
  if (running >= latest) {
    if (mode == 1) {
      ShowInfoMessage(FormatWithString(TString(u"You are running the latest version of $MProductString (%s)."),
                                       running.ToString()),
                      TString(u"Update Check"));
    }
    return;
  }
  // With 1.5.0 declined, 1.5.0 stays silent and 1.5.1 asks again. A requested check skips this
  // test and offers a declined version anew.
  if (mode == 0 && prefs && prefs->mLastIgnoredVersionUpdate.Value() >= latest) {
    return;
  }
  const TString question = FormatWithString(TString(u"A new $MProductString version (%s) is available on ") +
                                                UpdateSiteName() + TString(u".\nWould you like to download it now?"),
                                            latest.ToString());
  if (AskYesNo(question, TString(u"Update Check")) == 1) {
    OpenUrlInBrowser(TString(LUMBO_UPDATE_DOWNLOAD_URL, TString::kEncodingUtf8));
  } else if (prefs) {
    // A refusal in mode 1 is stored as well, so it also silences the automatic check for this
    // version.
    prefs->mLastIgnoredVersionUpdate.SetValue(latest);
  }
}

void SetUpdateServiceAddressForTesting(const std::string& address) {
  const std::lock_guard<std::mutex> lock(gUpdateAddressLock);
  gUpdateAddressForTesting = address;
}
