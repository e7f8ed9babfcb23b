-- Allocating 1,000,000 short strings.
local s
for i = 0, 999999 do
  s = "ab" .. i
end
print(s)
