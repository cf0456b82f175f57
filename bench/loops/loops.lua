-- Tight integer loops: for, while and repeat with integer arithmetic, comparisons,
-- integer division and remainder.
local N = 100000

local function main()
  local sum, acc = 0, 1
  for i = 1, N do
    local j = 0
    while j < 100 do
      local x = (i + j) % 7
      if x > 3 then
        sum = sum + x * 3
      else
        sum = sum - x
      end
      j = j + 1
    end
    local k = i
    repeat
      acc = (acc * 3 + k) % 1000003
      k = k // 2
    until k == 0
  end
  print(sum .. " " .. acc)
end

main()
