-- debug.start and debug.stop of remote debug sessions, when the module is there.
local found, session = pcall(require, "remdebug.session")
if found and type(session) == "table" then
  debug.start = session.start
  debug.stop = session.stop
else
  debug.start = function()
    error("module 'remdebug.session' could not be found, but is " ..
      "required to start debug sessions.", 2)
  end
  debug.stop = nil
end
