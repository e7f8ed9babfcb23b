-- A sparse table: 12,000 numeric keys stored in a scattered order, then read back.
-- 12,000 keys to match the QSC program, whose object memory cannot hold 30,000 elements.
local a = {}
for i = 0, 11999 do
  local k = (i * 7919) % 12000 + 1
  a[k] = i
end
local sum = 0
for i = 0, 11999 do
  local k = (i * 7919) % 12000 + 1
  sum = sum + a[k]
end
print(sum)
