-- A sparse table: 30,000 numeric keys stored in a scattered order, then read back.
local a = {}
for i = 0, 29999 do
  local k = (i * 7919) % 30000 + 1
  a[k] = i
end
local sum = 0
for i = 0, 29999 do
  local k = (i * 7919) % 30000 + 1
  sum = sum + a[k]
end
print(sum)
