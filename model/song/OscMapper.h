#pragma once

// TOscMapper: the OSC action mapping of a song, created with it: the song's end of the
// program's OSC server.
//
// The action script "GlobalOscActions.lua" runs once at construction in a scripting engine
// (reached through TScriptingEngineHook, strict mode, every option). Its "available_messages"
// lists the messages it understands; every received message that no built-in handler of the
// server took goes to its "process_message" (address, argument table) on the GUI thread, as
// one undo step of the song. The script is looked for in the user settings' "Scripts" (a
// custom copy), then in the resources' "Scripts" (the installed one), then, in a development
// checkout only, in the checkout's "apps/XLumbo/Scripts". Failures are shown as error boxes
// (loading) or reported through the engine (messages), never thrown.
//
// Besides the script the mapper holds the list of all OSC messages (the script's, then the
// server's built-in ones), a log of server status lines and received messages (newest first,
// at most kMaxLogEntries), and the server-running flag. The server fills the built-in list,
// the flag and the status lines; views read them.
//
// The process-wide OSC switch: while it is off, no song loads the OSC action script and no
// OSC server starts; the list of all messages is then the built-in list alone, and received
// messages are only logged. It is on when the library is loaded; the plug-in's API start-up
// turns it off before any song exists. Any thread may read it. With no scripting engine hook
// registered the mapper behaves as with the switch off.
//
// Everything but the switch runs on the GUI thread.

#include "base/core/Ptr.h"
#include "base/core/WeakPtr.h"
#include "document/DocumentNode.h"
#include "document/Observable.h"
#include "document/ObservableValue.h"
#include "model/song/SongPartsContext.h"

#include <cstdint>
#include <deque>
#include <vector>

class TScriptingEngineAccess;
struct lua_State;

class TOscMapper : public TDocumentNode {
public:
  // One OSC message the program understands: its address, one type name per argument, and
  // what it does.
  struct TMessageDescription {
    TString mName;
    std::vector<TString> mArguments;
    TString mDescription;
    bool operator==(const TMessageDescription&) const = default;
  };

  enum TLogKind : int { kLogServerStatus = 0, kLogMessageHandled = 1, kLogMessageNotHandled = 2 };
  struct TLogEntry {
    int mKind = kLogServerStatus;
    TString mText;
  };
  static constexpr int kMaxLogEntries = 1000;

  // One argument of a received message as the server's OSC reader split it: its type tag and
  // its data without padding. Numbers ("i", "f", "c", "r", "m": 4 bytes; "h", "t", "d": 8)
  // are big-endian as on the wire; strings ("s", "S") are the bytes before the terminating
  // zero; a blob ("b") is its bytes without the size. "T", "F", "N" and "I" carry none.
  struct TArgument {
    char mTag = 'N';
    std::vector<uint8_t> mData;
  };

  explicit TOscMapper(TSongPartsContext* song);
  ~TOscMapper() override;

  // ---- the script
  bool HasScriptingEngine() const { return mpEngine.Get() != nullptr; }
  // Runs the script for a message that no built-in handler took (`handled` false), then logs
  // the message: kind 1 when handled by either, else 2.
  void ProcessMessage(const TString& address, const std::vector<TArgument>& arguments, bool handled);

  // ---- the messages: the script's (while it has an engine), then the built-in ones
  const std::vector<TMessageDescription>& AllMessages() const { return mAllMessages; }
  const std::vector<TMessageDescription>& ScriptMessages() const { return mScriptMessages; }
  const std::vector<TMessageDescription>& BuiltInMessages() const { return mBuiltInMessages; }
  // The server's handlers; the list of all messages follows.
  void SetBuiltInMessages(std::vector<TMessageDescription> messages);

  // ---- the log and the server state
  // Code 2 before and 3 after the entry goes to the front; the oldest beyond the bound go.
  void AddLogEntry(int kind, const TString& text);
  const std::deque<TLogEntry>& Log() const { return mLog; }
  TObservableBang& LogChangedObservable() { return mLogChanged; }
  // Set by the server when it starts or stops.
  TObservableBaseType<bool> mServerRunning{false};

private:
  void LoadActionScript();
  void ReadAvailableMessages();
  void RebuildAllMessages();
  // Pushes the argument table of "process_message".
  static void PushArguments(lua_State* state, const std::vector<TArgument>& arguments);
  bool CallProcessMessage(const TString& address, const std::vector<TArgument>& arguments);

  TPtr<TScriptingEngineAccess> mpEngine;
  std::vector<TMessageDescription> mScriptMessages;
  std::vector<TMessageDescription> mBuiltInMessages;
  std::vector<TMessageDescription> mAllMessages;
  TObservableBang mLogChanged;
  std::deque<TLogEntry> mLog;
  TSongPartsRef mSong;
};

// The names it also goes by, so that a search under either finds it.
using TOscMessageDescription = TOscMapper::TMessageDescription;

void SetOscSwitch(bool on);
bool IsOscSwitchOn();
