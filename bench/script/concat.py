# A string of 60,000 one-character pieces built by repeated +.
def main():
    s = ""
    i = 0
    while i < 60000:
        s = s + "x"
        i += 1
    print(s[32767] + str(i))

main()
