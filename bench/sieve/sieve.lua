-- Sieve of Eratosthenes over an array: counts the primes up to N and sums them.
local N = 8000000

local function main()
  local flags = {}
  for i = 0, N do
    flags[i] = 1
  end
  flags[0] = 0
  flags[1] = 0
  local i = 2
  while i * i <= N do
    if flags[i] == 1 then
      local j = i * i
      while j <= N do
        flags[j] = 0
        j = j + i
      end
    end
    i = i + 1
  end
  local count, total = 0, 0
  for k = 2, N do
    if flags[k] == 1 then
      count = count + 1
      total = total + k
    end
  end
  print(count .. " " .. total)
end

main()
