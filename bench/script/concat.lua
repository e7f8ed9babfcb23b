-- A string of 60,000 one-character pieces built by repeated concatenation.
local s = ""
local i = 0
while i < 60000 do
  s = s .. "x"
  i = i + 1
end
print(s:sub(32768, 32768) .. i)
