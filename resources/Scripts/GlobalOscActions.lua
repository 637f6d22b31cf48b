--[[
  GlobalOscActions.lua: the OSC messages that scripts of this program understand.

  The program's OSC server hands every received message that none of its built-in handlers
  took to "process_message", on the program's GUI thread. Everything a call changes in the
  song is one undo step.

  available_messages(): a table of message descriptions, each a table with
    name         the OSC address, such as "/song/example" (string)
    arguments    optional: one type name per argument, such as { "number" } (table of strings)
    description  what the message does (string)

  process_message(address, arguments): address is the message's OSC address (a string);
  arguments is a sequence of { tag = "<OSC type tag>", value = <value> } tables, in the order
  of the message's arguments. Numbers ("i", "h", "t", "f", "d", "c", "m") are Lua numbers,
  strings and blobs ("s", "S", "b") Lua strings, "T" and "F" booleans, and "N", "I" and "r"
  carry no value. Return true when the message was handled, false when not.

  Copy this file to the "Scripts" folder of the user settings to change it; that copy is then
  loaded instead of this one.
]]

-- No messages of its own yet: the server's built-in messages are all there is.
local messages = {}

function available_messages()
  return messages
end

function process_message(address, arguments)
  return false
end
