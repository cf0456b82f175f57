-- Function calls with results passed back through multiple return values (the Lua
-- counterpart of var parameters): small functions called in a loop.
local N = 3000000

local function advance(x, carry, k)
  x = x + k
  if x >= 1000 then
    x = x - 1000
    carry = carry + 1
  end
  return x, carry
end

local function swap(x, y)
  local t = x
  x = y
  y = t
  return x, y
end

local function order(x, y)
  if x > y then
    x, y = swap(x, y)
  end
  return x, y
end

local function mix(x, y)
  return (x * 31 + y) % 1009
end

local function accumulate(sum, value)
  sum = sum + value
  return sum
end

local function main()
  local a, b, c = 0, 0, 1
  local total = 0
  for i = 1, N do
    a, b = advance(a, b, i % 13)
    c = mix(a, c)
    local lo, hi = c, a
    lo, hi = order(lo, hi)
    total = accumulate(total, hi - lo)
  end
  print(a .. " " .. b .. " " .. c .. " " .. total)
end

main()
