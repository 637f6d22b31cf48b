-- Table utilities.
local function check_copy_argument(t)
  if type(t) ~= "table" then
    error("bad argument #1 to 'table.copy' " ..
      string.format("(table expected, got '%s')", type(t)), 3)
  end
end

function table.create(t)
  assert(t == nil or type(t) == "table", "table.create: expected nil or a table")
  return setmetatable(t or {}, { __index = table })
end

local function clear_table(t, cleared)
  cleared[t] = true
  for _, value in pairs(t) do
    if type(value) == "table" and not cleared[value] then
      clear_table(value, cleared)
    end
  end
  for key in pairs(t) do
    t[key] = nil
  end
end

function table.clear(t)
  assert(type(t) == "table", "table.clear: expected a table")
  clear_table(t, {})
end

function table.is_empty(t)
  assert(t == nil or type(t) == "table", "table.is_empty: expected nil or a table")
  return t == nil or next(t) == nil
end

function table.find(t, value, start)
  assert(type(t) == "table", "table.find: expected a table")
  start = start or 1
  local count = 0
  for key, entry in pairs(t) do
    count = count + 1
    if count >= start and entry == value then
      return key
    end
  end
  return nil
end

function table.keys(t)
  assert(type(t) == "table", "table.keys: expected a table")
  local keys = {}
  for key in pairs(t) do
    keys[#keys + 1] = key
  end
  return keys
end

function table.values(t)
  assert(type(t) == "table", "table.values: expected a table")
  local values = {}
  for _, value in pairs(t) do
    values[#values + 1] = value
  end
  return values
end

local function deep_copy(value, copies)
  if type(value) ~= "table" then
    return value
  end
  if copies[value] then
    return copies[value]
  end
  local copy = {}
  copies[value] = copy
  for key, entry in pairs(value) do
    copy[deep_copy(key, copies)] = deep_copy(entry, copies)
  end
  return setmetatable(copy, getmetatable(value))
end

function table.rcopy(t)
  check_copy_argument(t)
  return deep_copy(t, {})
end

function table.copy(t)
  check_copy_argument(t)
  local copy = {}
  for key, value in pairs(t) do
    copy[key] = value
  end
  return setmetatable(copy, getmetatable(t))
end

function table.count(t)
  check_copy_argument(t)
  local count = 0
  for _ in pairs(t) do
    count = count + 1
  end
  return count
end

if table.unpack == nil then
  table.unpack = unpack
end
