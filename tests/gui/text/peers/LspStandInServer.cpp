// A stand-in for the Lua language server, the peer of the language-server tests. It speaks the
// framed JSON-RPC of the protocol on its standard input and output, writes every frame it
// reads, exactly as it came, to "frames.log" in the folder given after "--logpath", and answers
// as the rules file "standin.json" of that folder says, read again for every message so that a
// test may change the answers between two requests:
//
//   {
//     "initialize": {...},                  // the result of "initialize" (a default otherwise)
//     "replies": {"textDocument/hover": {"result": {...}}, "textDocument/definition": {"error": {...}},
//                 "test/echo": {"result": 1, "thenSend": [{...}]}},   // messages sent after the answer
//     "afterInitialized": [{...}, ...],     // messages sent once "initialized" came
//     "ignoreExit": true,                   // "exit" is not obeyed (the client has to kill it)
//     "crashOn": "textDocument/didChange",  // ends at once, unasked, when that message comes
//     "holdInitialize": true,               // "initialize" is answered once the rules no longer say so
//     "stopReadingAfter": "test/hold",      // reads nothing more once that message came
//     "pauseReading": true,                 // after each message, reads on once the rules no longer say so
//     "floodAfter": "test/hold",            // once that message came: writes "floodPrefix", then
//     "floodPrefix": "Content-Length: 1073741824\r\n\r\n",  // "x" without end and no line break
//     "stallAfter": "test/hold"             // once that message came: writes "floodPrefix", then
//                                           // nothing more, and reads nothing more
//   }
//
// A request without a rule is answered with null. The server ends on "exit" and when its input
// ends; one that ignores "exit" or stops reading ends by itself after 30 s at the latest, one
// that floods when its output is closed.

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

using json = nlohmann::json;

std::string gFolder;

json ReadRules() {
  std::ifstream file(gFolder + "/standin.json", std::ios::binary);
  if (!file) {
    return json::object();
  }
  try {
    return json::parse(file);
  } catch (const json::exception&) {
    return json::object();
  }
}

void LogFrame(const std::string& frame) {
  std::ofstream log(gFolder + "/frames.log", std::ios::binary | std::ios::app);
  log << frame;
}

void Send(const json& message) {
  const std::string body = message.dump();
  const std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  std::fwrite(frame.data(), 1, frame.size(), stdout);
  std::fflush(stdout);
}

// One frame from the input: its raw bytes and its body; false at the input's end.
bool ReadFrame(std::string& raw, std::string& body) {
  raw.clear();
  size_t length = 0;
  std::string line;
  for (;;) {
    line.clear();
    int character;
    while ((character = std::fgetc(stdin)) != EOF) {
      line.push_back(char(character));
      if (character == '\n') {
        break;
      }
    }
    if (line.empty()) {
      return false;
    }
    raw += line;
    if (line == "\r\n" || line == "\n") {
      break;
    }
    if (line.rfind("Content-Length: ", 0) == 0) {
      length = std::stoul(line.substr(16));
    }
  }
  body.assign(length, '\0');
  if (length > 0 && std::fread(body.data(), 1, length, stdin) != length) {
    return false;
  }
  raw += body;
  return true;
}

void LingerIgnoringExit() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::exit(0);
}

// Reads nothing more: the client's writes fill the pipe and wait.
[[noreturn]] void LingerWithoutReading() { LingerIgnoringExit(); }

// Without end, until the reader is gone (the write then fails or SIGPIPE ends the server).
[[noreturn]] void Flood(const std::string& prefix) {
  const std::string block(65536, 'x');
  if (std::fwrite(prefix.data(), 1, prefix.size(), stdout) == prefix.size()) {
    while (std::fwrite(block.data(), 1, block.size(), stdout) == block.size()) {
    }
  }
  std::exit(0);
}

json DefaultInitializeResult() {
  return {{"capabilities",
           {{"completionProvider", {{"resolveProvider", false}, {"triggerCharacters", json::array({".", ":"})}}},
            {"executeCommandProvider", {{"commands", json::array()}}},
            {"hoverProvider", true},
            {"textDocumentSync", "incremental"}}},
          {"serverInfo", {{"name", "stand-in"}, {"version", "1"}}}};
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index + 1 < argc; ++index) {
    if (std::string(argv[index]) == "--logpath") {
      gFolder = argv[index + 1];
    }
  }
  if (gFolder.empty()) {
    std::fprintf(stderr, "usage: %s --logpath <folder>\n", argv[0]);
    return 2;
  }
  std::string raw;
  std::string body;
  while (ReadFrame(raw, body)) {
    LogFrame(raw);
    const json rules = ReadRules();
    json message;
    try {
      message = json::parse(body);
    } catch (const json::exception&) {
      continue;
    }
    if (!message.is_object()) {
      continue;
    }
    const std::string method = message.value("method", std::string());
    if (rules.contains("crashOn") && rules["crashOn"] == method) {
      std::_Exit(3);
    }
    if (rules.value("stopReadingAfter", std::string()) == method && !method.empty()) {
      LingerWithoutReading();
    }
    if (rules.value("floodAfter", std::string()) == method && !method.empty()) {
      Flood(rules.value("floodPrefix", std::string()));
    }
    if (rules.value("stallAfter", std::string()) == method && !method.empty()) {
      const std::string prefix = rules.value("floodPrefix", std::string());
      std::fwrite(prefix.data(), 1, prefix.size(), stdout);
      std::fflush(stdout);
      LingerWithoutReading();
    }
    if (rules.value("pauseReading", false)) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (ReadRules().value("pauseReading", false) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    if (message.contains("id") && !method.empty()) {
      json answer = {{"id", message["id"]}, {"jsonrpc", "2.0"}};
      if (method == "initialize") {
        // A service that is still starting: the test lifts the hold (30 s at the latest).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ReadRules().value("holdInitialize", false) && std::chrono::steady_clock::now() < end) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        answer["result"] = rules.contains("initialize") ? rules["initialize"] : DefaultInitializeResult();
      } else if (rules.contains("replies") && rules["replies"].contains(method)) {
        const json& reply = rules["replies"][method];
        if (reply.contains("error")) {
          answer["error"] = reply["error"];
        } else {
          answer["result"] = reply.value("result", json());
        }
      } else {
        answer["result"] = nullptr;
      }
      Send(answer);
      if (rules.contains("replies") && rules["replies"].contains(method)) {
        for (const json& sent : rules["replies"][method].value("thenSend", json::array())) {
          Send(sent);
        }
      }
    } else if (method == "initialized") {
      for (const json& sent : rules.value("afterInitialized", json::array())) {
        Send(sent);
      }
    } else if (method == "exit") {
      if (rules.value("ignoreExit", false)) {
        LingerIgnoringExit();
      }
      return 0;
    }
  }
  return 0;
}
