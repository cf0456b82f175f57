-- Floating point: iterates z = z*z + c over an N by N grid of the complex plane and counts
-- the points that stay bounded and the iterations done.
local N = 700
local MAX_ITER = 50

local function main()
  local xmin, ymin = -2.0, -1.25
  local dx = 2.5 / N
  local dy = dx
  local count, iterations = 0, 0
  for py = 0, N - 1 do
    for px = 0, N - 1 do
      local cr = xmin + px * dx
      local ci = ymin + py * dy
      local zr, zi = 0.0, 0.0
      local inside = 1
      local k = 0
      while k < MAX_ITER do
        local zr2 = zr * zr
        local zi2 = zi * zi
        if zr2 + zi2 > 4.0 then
          inside = 0
          break
        end
        zi = 2.0 * zr * zi + ci
        zr = zr2 - zi2 + cr
        k = k + 1
      end
      count = count + inside
      iterations = iterations + k
    end
  end
  print(count .. " " .. iterations)
end

main()
