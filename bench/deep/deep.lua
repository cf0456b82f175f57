-- Deep recursion: a function that recurses about 100,000 calls deep before the first return,
-- run ROUNDS times with a slightly different depth each time (not a tail call: the addition
-- comes after the call returns).
local DEPTH = 100000
local ROUNDS = 8

local function down(n)
  if n == 0 then
    return 0
  else
    return down(n - 1) + n % 7
  end
end

local function main()
  local total = 0
  for pass = 1, ROUNDS do
    total = total + down(DEPTH - pass)
  end
  print(total)
end

main()
