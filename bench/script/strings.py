# Allocating 1,000,000 short strings.
def main():
    s = ""
    for i in range(1000000):
        s = "ab" + str(i)
    print(s)

main()
