# An integer loop to 10,000,000.
def main():
    i = 0
    while i < 10000000:
        i += 1
    print(i)

main()
