-- Records and fixed arrays: an array of particle tables, each holding two nested point
-- tables, moved step by step inside a box with reflecting walls; an array of counters
-- keeps a histogram of the positions.
local STEPS = 50000
local COUNT = 100
local SIZE = 1000

local function main()
  local parts = {}
  for i = 0, COUNT - 1 do
    parts[i + 1] = {
      pos = { x = (i * 37) % SIZE, y = (i * 91) % SIZE },
      vel = { x = (i % 7) - 3, y = (i % 11) - 5 },
      hits = 0,
    }
  end
  local hist = {}
  for i = 1, 16 do
    hist[i] = 0
  end
  for _ = 1, STEPS do
    for i = 1, COUNT do
      local p = parts[i]
      local x = p.pos.x + p.vel.x
      if x < 0 then
        x = -x
        p.vel.x = -p.vel.x
        p.hits = p.hits + 1
      elseif x >= SIZE then
        x = 2 * SIZE - 2 - x
        p.vel.x = -p.vel.x
        p.hits = p.hits + 1
      end
      local y = p.pos.y + p.vel.y
      if y < 0 then
        y = -y
        p.vel.y = -p.vel.y
        p.hits = p.hits + 1
      elseif y >= SIZE then
        y = 2 * SIZE - 2 - y
        p.vel.y = -p.vel.y
        p.hits = p.hits + 1
      end
      p.pos.x = x
      p.pos.y = y
      local h = (x + y) % 16 + 1
      hist[h] = hist[h] + 1
    end
  end
  local total = 0
  for i = 1, COUNT do
    local p = parts[i]
    total = total + p.pos.x * 3 + p.pos.y * 5 + p.hits * 7
  end
  for i = 1, 16 do
    total = total + hist[i] * i
  end
  print(total)
end

main()
