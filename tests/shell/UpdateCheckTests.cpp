/*
 * Runs the update check against a small HTTP server inside the test process and compares what was
 * sent, shown, logged and stored. The fixture points the check at the server's address and swaps
 * the message boxes for a recorder that declines offers. A test sets a reply, then calls
 * CheckForUpdates (0 for the automatic check, 1 for one the user asked for) or
 * FetchLatestProductVersion directly. The server answers on its own thread and shares the reply,
 * the delay and the request list with the test thread under one mutex.
 */
#include "base/desktop/MessageBoxes.h"
#include "shell/prefs/LumboPrefs.h"
#include "shell/update/UpdateCheck.h"
#include "tests/base/ThreadSystemFixture.h"
#include "tests/shell/PrefsTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A version service on the loopback interface: answers each request with the reply it was
// given (after an optional delay) and keeps the raw requests. Bounded: it serves until it is
// destroyed, one connection at a time.
class TUpdateStubServer {
public:
  TUpdateStubServer() {
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so test processes running side by side don't
    // collide; getsockname() reads the choice back for Address().
    address.sin_port = 0;
    ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    ::listen(mListener, 4);
    // Started last, when the socket listens and the members declared after mThread, the mutex
    // among them, are constructed.
    mThread = std::thread([this] { Serve(); });
  }
  // The order matters: the flag is set under the lock so that a thread waiting out a delay can't
  // miss the wake-up, and the shutdown makes a blocked accept() fail, which ends Serve(). Without
  // both, the join could hang or last as long as the delay.
  ~TUpdateStubServer() {
    {
      const std::lock_guard<std::mutex> lock(mLock);
      mStopping = true;
    }
    mWake.notify_all();
    ::shutdown(mListener, SHUT_RDWR);
    ::close(mListener);
    mThread.join();
  }

  std::string Address() const { return "http://127.0.0.1:" + std::to_string(mPort) + "/jsonrpc"; }
  // A 200 reply with the JSON body.
  void ReplyWith(const std::string& body, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    const std::lock_guard<std::mutex> lock(mLock);
    // The length counts the body's bytes, and "Connection: close" matches Serve(), which closes
    // each connection after one reply.
    mResponse = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
    mDelay = delay;
  }
  void RedirectTo(const std::string& location) {
    const std::lock_guard<std::mutex> lock(mLock);
    mResponse = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    mDelay = std::chrono::milliseconds(0);
  }
  std::vector<std::string> Requests() const {
    const std::lock_guard<std::mutex> lock(mLock);
    return mRequests;
  }

private:
  void Serve() {
    for (;;) {
      const int connection = ::accept(mListener, nullptr, nullptr);
      if (connection < 0) {
        return;
      }
      const std::string request = ReadRequest(connection);
      std::string response;
      {
        std::unique_lock<std::mutex> lock(mLock);
        // Recorded before the reply goes out, so a caller that has its answer finds its request in
        // Requests().
        mRequests.push_back(request);
        // Waiting releases the lock, so the test thread can still set replies and read requests. A
        // delay of 0 passes straight through; mStopping cuts a long one short.
        mWake.wait_for(lock, mDelay, [this] { return mStopping; });
        // Copied so that the send runs without the lock. MSG_NOSIGNAL there keeps a client that
        // has already hung up from ending the process with SIGPIPE.
        response = mResponse;
      }
      ::send(connection, response.data(), response.size(), MSG_NOSIGNAL);
      ::close(connection);
    }
  }
  // Collects bytes until the headers and the announced body are complete, since one recv() may
  // return only part of a request. When the peer closes or an error occurs, it returns what has
  // arrived so far.
  static std::string ReadRequest(int connection) {
    std::string request;
    char buffer[4096];
    for (;;) {
      const std::size_t headerEnd = request.find("\r\n\r\n");
      if (headerEnd != std::string::npos) {
        const std::size_t lengthAt = request.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul stops at the line's end. A request without
        // the header counts as having no body.
        const std::size_t bodyLength =
            lengthAt == std::string::npos ? 0 : std::stoul(request.substr(lengthAt + 16));
        // The 4 is the blank line's "\r\n\r\n": with the headers ending at 200 and a body of 112
        // bytes, the request is whole at 316.
        if (request.size() >= headerEnd + 4 + bodyLength) {
          return request;
        }
      }
      const ssize_t received = ::recv(connection, buffer, sizeof(buffer), 0);
      if (received <= 0) {
        return request;
      }
      request.append(buffer, static_cast<std::size_t>(received));
    }
  }

  int mListener = -1;
  int mPort = 0;
  std::thread mThread;
  mutable std::mutex mLock;
  std::condition_variable mWake;
  bool mStopping = false;
  std::string mResponse;
  std::chrono::milliseconds mDelay{0};
  std::vector<std::string> mRequests;
};

// The tests expect status 2 with version 1 to read as "b1", 3 with 2 as "rc2", and 4 with 0 as a
// release without a suffix.
std::string UpdateReply(int major, int minor, int revision, int status, int version) {
  return "{\"result\": {\"major\": " + std::to_string(major) + ", \"minor\": " + std::to_string(minor) +
         ", \"revision\": " + std::to_string(revision) + ", \"status\": " + std::to_string(status) +
         ", \"version\": " + std::to_string(version) + "}}";
}

struct TShownBox {
  int mKind;
  std::string mText;
  std::string mCaption;
  bool operator==(const TShownBox&) const = default;
};

}  // namespace

class UpdateCheckTest : public LumboPrefsFixture {
protected:
  void SetUp() override {
    LumboPrefsFixture::SetUp();
    mPrefs = &StartPreferences();
    SetUpdateServiceAddressForTesting(mServer.Address());
    SetMessageBoxHandler([this](TString& result, int kind, const TString& text, const TString& caption,
                                const std::vector<TString>& buttons, const TString&) {
      mBoxes.push_back({kind, Utf8(text), Utf8(caption)});
      // Any question with several buttons is declined; a box with a single button gets that
      // button.
      result = buttons.size() > 1 ? TString(u"No") : buttons.front();
    });
  }
  void TearDown() override {
    // The handler captures this fixture, so it must be gone before the fixture is.
    SetMessageBoxHandler({});
    SetUpdateServiceAddressForTesting(std::string());
    LumboPrefsFixture::TearDown();
  }

  // Hands over the boxes and empties the list, so each expectation sees only those shown since the
  // last call.
  std::vector<TShownBox> TakeBoxes() { return std::exchange(mBoxes, {}); }
  std::string Fetch() {
    // Both start with values no failed fetch may leave behind: the version must come back as the
    // default, and a leftover "stale" would fail the callers' checks of the message.
    TProductVersion latest(9, 9, 9);
    TString error(u"stale");
    EXPECT_FALSE(FetchLatestProductVersion(latest, error));
    EXPECT_EQ(latest, TProductVersion());
    return Utf8(error);
  }

  TUpdateStubServer mServer;
  TLumboPrefs* mPrefs = nullptr;
  std::vector<TShownBox> mBoxes;
};

TEST_F(UpdateCheckTest, SendsOneJsonRpcPostWithItsHeaders) {
  mServer.ReplyWith(UpdateReply(1, 4, 4, 4, 0));
  CheckForUpdates(1);
  const std::vector<std::string> requests = mServer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& request = requests[0];
  // rfind() with position 0 matches only at the start, so this tests a prefix.
  EXPECT_EQ(request.rfind("POST /jsonrpc HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nAccept: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nUser-Agent: libcurl-agent/1.0\r\n"), std::string::npos);
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  EXPECT_EQ(body,
            "{\"jsonrpc\":\"1.0\", \"id\":\"json\", \"method\":\"product-version-checker.get\", \"params\":[\"Lumbo\", 1] }");
}

TEST_F(UpdateCheckTest, TellsTheLatestVersionOnlyWhenAsked) {
  mServer.ReplyWith(UpdateReply(1, 4, 4, 4, 0));
  CheckForUpdates(0);
  EXPECT_TRUE(TakeBoxes().empty());
  CheckForUpdates(1);
  EXPECT_EQ(TakeBoxes(), (std::vector<TShownBox>{
                             {0, "You are running the latest version of Korvane Lumbo (V1.4.4).", "Update Check"}}));
  // An alpha of the running version is older than it: nothing is offered.
  mServer.ReplyWith(UpdateReply(1, 4, 4, 1, 9));
  CheckForUpdates(0);
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(UpdateCheckTest, ADeclinedVersionSilencesOnlyTheAutomaticCheckUntilANewerOneComes) {
  const std::string offer145 =
      "A new Korvane Lumbo version (V1.4.5 b1) is available on www.korvane.com.\nWould you like to download it now?";
  mServer.ReplyWith(UpdateReply(1, 4, 5, 2, 1));
  CheckForUpdates(0);
  EXPECT_EQ(TakeBoxes(), (std::vector<TShownBox>{{0, offer145, "Update Check"}}));
  // The recorder's "No" stored this version, which silences the next automatic check but not the
  // asked one. 1.5.0 is newer than 1.4.5 b1, so it is offered again.
  EXPECT_EQ(mPrefs->mLastIgnoredVersionUpdate.Value(), TProductVersion(1, 4, 5, TString(u"b1")));
  CheckForUpdates(0);
  EXPECT_TRUE(TakeBoxes().empty());
  CheckForUpdates(1);
  EXPECT_EQ(TakeBoxes().size(), 1u);

  mServer.ReplyWith(UpdateReply(1, 5, 0, 4, 0));
  CheckForUpdates(0);
  EXPECT_EQ(TakeBoxes(), (std::vector<TShownBox>{{0,
                                                  "A new Korvane Lumbo version (V1.5.0) is available on "
                                                  "www.korvane.com.\nWould you like to download it now?",
                                                  "Update Check"}}));
}

TEST_F(UpdateCheckTest, ANumberAsTextIsTaken) {
  mServer.ReplyWith("{\"result\": {\"major\": \"1\", \"minor\": \"5\", \"revision\": 0, \"status\": \"3\", \"version\": 2}}");
  TProductVersion latest;
  TString error;
  ASSERT_TRUE(FetchLatestProductVersion(latest, error)) << Utf8(error);
  EXPECT_EQ(latest, TProductVersion(1, 5, 0, TString(u"rc2")));
}

TEST_F(UpdateCheckTest, BadRepliesFailWithTheParsersMessageAndTheText) {
  // In turn: text that is no JSON, a result lacking members, and a fraction where a whole number
  // is needed.
  for (const std::string& reply : {std::string("no json"), std::string("{\"result\": {\"major\": 1}}"),
                                   std::string("{\"result\": {\"major\": 1.5, \"minor\": 4, \"revision\": 4, "
                                               "\"status\": 4, \"version\": 0}}")}) {
    mServer.ReplyWith(reply);
    const std::string error = Fetch();
    EXPECT_EQ(error.rfind("Parser error or unexpected result: '", 0), 0u) << error;
    EXPECT_NE(error.find("' for '" + reply + "'"), std::string::npos) << error;
  }
}

TEST_F(UpdateCheckTest, AFailedCheckIsLoggedAndToldOnlyWhenAsked) {
  const TLogRecorder log;
  // The reply lacks "status", which the logged message must name.
  mServer.ReplyWith("{\"result\": {\"major\": 1, \"minor\": 4, \"revision\": 4, \"version\": 0}}");
  CheckForUpdates(0);
  EXPECT_TRUE(TakeStatusMessages().empty());
  CheckForUpdates(1);
  const std::vector<TRecordedStatus> status = TakeStatusMessages();
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].mText, "Update check failed.\nPlease check your Internet connection or try again later.");
  EXPECT_EQ(status[0].mSeverity, 1);
  int failures = 0;
  for (const auto& [category, text] : log.Recorded()) {
    if (category == u"Update Check") {
      const std::string line = Utf8(TString(text.c_str()));
      EXPECT_EQ(line.rfind("Failed to query product version from www.korvane.com: Parser error", 0), 0u) << line;
      EXPECT_NE(line.find("result.status"), std::string::npos) << line;
      ++failures;
    }
  }
  // Both checks log their failure, though only the asked one told the user.
  EXPECT_EQ(failures, 2);
}

TEST_F(UpdateCheckTest, AutomaticChecksOffSendNothing) {
  mPrefs->mAutomaticallyCheckForUpdates.SetValue(false);
  mServer.ReplyWith(UpdateReply(1, 5, 0, 4, 0));
  CheckForUpdates(0);
  EXPECT_TRUE(mServer.Requests().empty());
  CheckForUpdates(1);
  // The list is never cleared, so a count of 1 also confirms that the automatic check sent
  // nothing.
  EXPECT_EQ(mServer.Requests().size(), 1u);
}

TEST_F(UpdateCheckTest, TransfersFailOnRemoteHttpAndOversizedReplies) {
  mServer.RedirectTo("http://192.0.2.1/jsonrpc");
  std::string error = Fetch();
  // The message names the address first asked, not the redirect's target.
  EXPECT_EQ(error.rfind("Failed to fetch url (" + mServer.Address() + ") - '", 0), 0u) << error;

  // The padding alone is 66,560 bytes. The expected prefix is that of a failed transfer, so the
  // reply must be turned down before the parser sees it.
  mServer.ReplyWith("{\"padding\": \"" + std::string(65 * 1024, 'x') + "\"}");
  error = Fetch();
  EXPECT_EQ(error.rfind("Failed to fetch url (", 0), 0u) << error;

  // Plain http to a remote service is never tried.
  SetUpdateServiceAddressForTesting("http://192.0.2.1/jsonrpc");
  error = Fetch();
  EXPECT_EQ(error.rfind("Failed to fetch url (http://192.0.2.1/jsonrpc) - '", 0), 0u) << error;
}

TEST_F(UpdateCheckTest, ASlowServiceFailsWithTheTimeOut) {
  mServer.ReplyWith(UpdateReply(1, 4, 4, 4, 0), std::chrono::milliseconds(6000));
  const std::string error = Fetch();
  // This is libcurl's own text for a timeout. The server may still be waiting out its 6 seconds
  // here; its destructor wakes it.
  EXPECT_NE(error.find("Timeout was reached"), std::string::npos) << error;
}
