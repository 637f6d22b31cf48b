#pragma once

// TLuaObject: a Lua value that native code keeps, as a reference in the registry of the
// state's main thread; -2 stands for none. Copies take a reference of their own; the last
// holder drops it. Used on the thread that runs the state, while the state is open.
//
// LuaProtectedCall calls the function below `argumentCount` arguments on the stack with the
// engine's traceback handler, as every call of the binding layer into Lua does.

struct lua_State;

class TLuaObject {
public:
  static constexpr int kNoReference = -2;

  TLuaObject() = default;
  // References the value at the index (nil included).
  TLuaObject(lua_State* state, int index);
  TLuaObject(const TLuaObject& other);
  TLuaObject(TLuaObject&& other) noexcept;
  TLuaObject& operator=(const TLuaObject& other);
  TLuaObject& operator=(TLuaObject&& other) noexcept;
  ~TLuaObject();

  // The main state of the value's state; null for none.
  lua_State* State() const { return mState; }
  int Reference() const { return mReference; }
  bool IsValid() const { return mReference != kNoReference; }
  // The value's Lua type (LUA_TNONE for none).
  int Type() const;
  // Pushes the value onto the stack of the state (or of one of its threads); nil for none.
  void Push(lua_State* state) const;
  void Reset();

private:
  lua_State* mState = nullptr;
  int mReference = kNoReference;
};

// True when both values belong to the same main state and are raw-equal there.
bool LuaValuesRawEqual(const TLuaObject& first, const TLuaObject& second);

// lua_pcall with the traceback handler; the function and its arguments are popped, the results
// or the error value pushed. Answers Lua's status.
int LuaProtectedCall(lua_State* state, int argumentCount, int resultCount);

// The main thread of the state's engine, or the state itself for a state no engine made.
lua_State* LuaMainState(lua_State* state);
