-- class(namespace, "Name") defines the class in the table and leaves the global of that name
-- as it was; every other call is the plain class.
local plain_class = class

class = function(...)
  local namespace, name = ...
  if type(namespace) ~= "table" then
    return plain_class(...)
  end
  assert(type(namespace) == "table", "namespaced_class: expected a table as arg #1")
  assert(type(name) == "string", "namespaced_class: expected a class !name! as arg #2")
  local previous = rawget(_G, name)
  local derive = plain_class(name)
  namespace[name] = rawget(_G, name)
  rawset(_G, name, previous)
  return derive
end
