-- ripairs(t): like ipairs, from the length of the table down to 1.
local function ripairs_step(t, index)
  index = index - 1
  if index > 0 then
    return index, t[index]
  end
end

function ripairs(t)
  return ripairs_step, t, #t + 1
end
