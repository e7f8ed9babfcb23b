-- Bubble sort of 1,500 pseudo-random numbers in an array passed to a function.
local function bsort(a, n)
  for i = n, 2, -1 do
    for j = 1, i - 1 do
      if a[j] > a[j + 1] then
        local t = a[j]
        a[j] = a[j + 1]
        a[j + 1] = t
      end
    end
  end
  return n
end

local v = {}
local x = 12345
for k = 1, 1500 do
  x = (x * 1103 + 12345) % 65536
  v[k] = x
end
bsort(v, 1500)
local ok = 1
for k = 1, 1499 do
  if v[k] > v[k + 1] then ok = 0 end
end
print(v[1] .. " " .. v[750] .. " " .. v[1500] .. " " .. ok)
