-- rprint(t) prints a table one line per entry, sorted by key, nested tables indented by four
-- more spaces (a table met again is printed as a plain value); oprint(object) prints objinfo.
local function rprint_keys_before(a, b)
  if type(a) == "number" and type(b) == "number" then
    return a < b
  end
  return tostring(a) < tostring(b)
end

local function rprint_table(t, indentation, printed)
  printed[t] = true
  local keys = {}
  for key in pairs(t) do
    keys[#keys + 1] = key
  end
  table.sort(keys, rprint_keys_before)
  for _, key in ipairs(keys) do
    local value = t[key]
    if type(value) == "table" and not printed[value] then
      print(indentation .. "[" .. tostring(key) .. "] => table")
      rprint_table(value, indentation .. "    ", printed)
    else
      print(indentation .. "[" .. tostring(key) .. "] =>", value)
    end
  end
end

function rprint(t)
  if type(t) ~= "table" then
    print(t)
  else
    rprint_table(t, "", {})
  end
end

function oprint(object)
  print(objinfo(object))
end
