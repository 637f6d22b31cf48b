-- The sandbox of every formula state, run once after the engine's extensions: a formula sees
-- the mathematical functions as globals and little else. It keeps the globals named below,
-- strips `debug` down to the traceback the engine's runs use as message handler, copies the
-- math library into the globals (but pi, huge and infdb, which become constants) and removes
-- `math` itself.
do
  local keep = {
    _G = true, bit = true, math = true, table = true, debug = true, type = true, pairs = true,
    ipairs = true, next = true, tostring = true, tonumber = true, error = true, assert = true,
    getmetatable = true, setmetatable = true, rawget = true, rawset = true,
  }
  local removed = {}
  for name in pairs(_G) do
    if not keep[name] then
      removed[#removed + 1] = name
    end
  end
  for _, name in ipairs(removed) do
    _G[name] = nil
  end
  local fields = {}
  for name in pairs(debug) do
    if name ~= "traceback" then
      fields[#fields + 1] = name
    end
  end
  for _, name in ipairs(fields) do
    debug[name] = nil
  end
  for name, value in pairs(math) do
    if name ~= "pi" and name ~= "huge" and name ~= "infdb" then
      _G[name] = value
    end
  end
  PI = math.pi
  TWOPI = 2 * math.pi
  INF = math.huge
  INFDB = math.infdb
  math = nil
end
