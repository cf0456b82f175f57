-- Dynamically typed arithmetic (the Lua counterpart of Variants): integer and float
-- values combined with +, -, *, integer division and remainder, and compared.
local N = 4000000

local function main()
  local acc = 0
  local f = 0.0
  for i = 1, N do
    local v = i
    local w = v * 3 + 1
    if w % 2 == 0 then
      acc = (acc + w // 2) % 1000003
    else
      acc = (acc + v) % 1000003
    end
    f = f + (v % 10) * 0.25
    if v > acc then
      acc = acc + 1
    end
  end
  print(acc .. " " .. math.floor(f * 4))
end

main()
