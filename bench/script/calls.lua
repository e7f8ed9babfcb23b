-- 1,000,000 calls of a function of four arguments.
local function mix(a, b, c, d)
  return (a * 3 + b - c + d) % 1000
end

local x = 0
for i = 0, 999999 do
  x = mix(x, i, 7, i % 13)
end
print(x)
