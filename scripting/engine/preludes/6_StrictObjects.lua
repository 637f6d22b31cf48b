-- Strict access to bound objects: every bound object shares the metatable of this one, whose
-- lookups are wrapped so that classes answering __STRICT(name) refuse unknown names.
local object = NullClass()
local meta = getmetatable(object)
local wrapped_index = meta.__index
local wrapped_newindex = meta.__newindex

meta.__newindex = function(t, name, value)
  if name ~= nil and wrapped_index(t, name) == nil then
    local strict = wrapped_index(t, "__STRICT")
    if strict and type(name) == "string" and strict(name) ~= false then
      error("unknown property or function '" .. tostring(name) .. "'. " ..
        "can not assign new properties to an object " ..
        "of type '" .. type(t) .. "'", 2)
    end
  end
  wrapped_newindex(t, name, value)
end

meta.__index = function(t, name)
  local value = nil
  if name ~= nil then
    value = wrapped_index(t, name)
    if value == nil and name ~= "__finalize" then
      local resolve = wrapped_index(t, "__resolve_property__")
      if resolve then
        value = resolve(t, name)
      end
      if value == nil then
        local strict = wrapped_index(t, "__STRICT")
        if strict and type(name) == "string" and strict(name) ~= false then
          error("unknown property or function '" .. tostring(name) .. "' " ..
            "for an object of type '" .. type(t) .. "'", 2)
        end
      end
    end
  end
  return value
end
