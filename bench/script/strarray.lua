-- Strings built in an array: 2,000 labels, each rebuilt 50 times from its neighbours.
local n = 2000
local w = {}
for i = 1, n do
  w[i] = "w" .. i
end
for r = 1, 50 do
  for i = 1, n do
    w[i] = string.sub(w[i], 1, 1) .. string.sub(w[(i % n) + 1], 2, 2) .. r
  end
end
print(w[1] .. " " .. w[1000] .. " " .. w[2000])
