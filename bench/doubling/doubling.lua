-- Builds a string of 2^27 characters by doubling one character 27 times (s = s .. s).
local Steps = 27

local function main()
  local s = "x"
  for _ = 1, Steps do
    s = s .. s
  end
  print(#s .. " " .. string.sub(s, #s - 2, #s))
end

main()
