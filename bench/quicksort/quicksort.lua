-- Sorting: fills an array of integers from a linear congruential generator (modulo 2^31),
-- sorts it with a recursive quicksort, checks the order and prints a checksum of the
-- sorted values.
local N = 400000

local function sort(a, lo, hi)
  local i, j = lo, hi
  local pivot = a[(lo + hi) // 2]
  repeat
    while a[i] < pivot do
      i = i + 1
    end
    while a[j] > pivot do
      j = j - 1
    end
    if i <= j then
      local t = a[i]
      a[i] = a[j]
      a[j] = t
      i = i + 1
      j = j - 1
    end
  until i > j
  if lo < j then
    sort(a, lo, j)
  end
  if i < hi then
    sort(a, i, hi)
  end
end

local function main()
  local data = {}
  local seed = 42
  for i = 0, N - 1 do
    seed = (seed * 1103515245 + 12345) % 2147483648
    data[i] = seed % 1000000
  end
  sort(data, 0, N - 1)
  local disorder = 0
  for i = 1, N - 1 do
    if data[i - 1] > data[i] then
      disorder = disorder + 1
    end
  end
  local checksum = 0
  for i = 0, N - 1 do
    checksum = (checksum * 31 + data[i]) % 1000000007
  end
  print(disorder .. " " .. checksum)
end

main()
