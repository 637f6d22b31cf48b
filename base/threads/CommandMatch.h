#pragma once

// TCommandMatch: a predicate over commands, for removing pending commands selectively from a
// command list or a scheduler (RemoveCommandsIf takes it as its predicate).

class TCommand;

class TCommandMatch {
public:
  virtual ~TCommandMatch() = default;
  virtual bool Matches(TCommand& command) const = 0;
  bool operator()(TCommand& command) const { return Matches(command); }
};
