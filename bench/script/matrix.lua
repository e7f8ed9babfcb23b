-- Product of two 40 x 40 integer matrices, repeated 10 times, in two-level arrays.
local function matmul(a, b, c, n)
  for i = 1, n do
    for j = 1, n do
      local s = 0
      for k = 1, n do
        s = s + a[i][k] * b[k][j]
      end
      c[i][j] = s
    end
  end
  return c
end

local n = 40
local a, b, c = {}, {}, {}
for i = 1, n do
  a[i], b[i], c[i] = {}, {}, {}
  for j = 1, n do
    a[i][j] = (i + j) % 7
    b[i][j] = (i * j) % 5
    c[i][j] = 0
  end
end
for r = 0, 9 do
  matmul(a, b, c, n)
end
local t = 0
for i = 1, n do
  for j = 1, n do
    t = t + c[i][j] * ((i + j) % 3 + 1)
  end
end
print(t)
