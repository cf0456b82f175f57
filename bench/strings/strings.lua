-- String building and searching: concatenation of numbers into a line, a plain find of a
-- piece in it, substrings cut out of it, and lengths.
local N = 160000

local function main()
  local total = 0
  local line
  for i = 1, N do
    line = ""
    for k = 1, 20 do
      line = line .. tostring(i + k) .. ","
    end
    local key = tostring(i + 10) .. ","
    local p = string.find(line, key, 1, true) or 0
    local piece = string.sub(line, p, p + #key + 5 - 1)
    local q = string.find(piece, ",", 1, true) or 0
    local word = string.sub(piece, 1, q - 1)
    total = total + p + #line + #piece + q + #word
    if string.sub(line, 1, 1) == string.sub(word, 1, 1) then
      total = total + 1
    end
  end
  print(total .. " " .. line)
end

main()
