# A sparse table: 12,000 numeric keys stored in a scattered order, then read back.
def main():
    a = {}
    for i in range(12000):
        k = (i * 7919) % 12000 + 1
        a[k] = i
    total = 0
    for i in range(12000):
        k = (i * 7919) % 12000 + 1
        total += a[k]
    print(total)

main()
