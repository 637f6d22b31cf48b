-- math.mod, as older scripts call math.fmod.
if math.mod == nil then
  math.mod = math.fmod
end
