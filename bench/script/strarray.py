# Strings built in an array: 2,000 labels, each rebuilt 50 times from its neighbours.
def main():
    n = 2000
    w = [""] * (n + 1)
    for i in range(1, n + 1):
        w[i] = "w" + str(i)
    for r in range(1, 51):
        for i in range(1, n + 1):
            w[i] = w[i][0] + w[(i % n) + 1][1] + str(r)
    print(w[1] + " " + w[1000] + " " + w[2000])

main()
