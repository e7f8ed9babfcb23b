# Bubble sort of 1,500 pseudo-random numbers in an array passed to a function.
def bsort(a, n):
    for i in range(n, 1, -1):
        for j in range(1, i):
            if a[j] > a[j + 1]:
                t = a[j]
                a[j] = a[j + 1]
                a[j + 1] = t
    return n

def main():
    v = [0] * 1501
    x = 12345
    for k in range(1, 1501):
        x = (x * 1103 + 12345) % 65536
        v[k] = x
    bsort(v, 1500)
    ok = 1
    for k in range(1, 1500):
        if v[k] > v[k + 1]:
            ok = 0
    print(str(v[1]) + " " + str(v[750]) + " " + str(v[1500]) + " " + str(ok))

main()
