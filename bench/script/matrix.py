# Product of two 40 x 40 integer matrices, repeated 10 times, in two-level arrays.
def matmul(a, b, c, n):
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            s = 0
            for k in range(1, n + 1):
                s += a[i][k] * b[k][j]
            c[i][j] = s
    return c

def main():
    n = 40
    a = [[0] * (n + 1) for _ in range(n + 1)]
    b = [[0] * (n + 1) for _ in range(n + 1)]
    c = [[0] * (n + 1) for _ in range(n + 1)]
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            a[i][j] = (i + j) % 7
            b[i][j] = (i * j) % 5
    for r in range(10):
        matmul(a, b, c, n)
    t = 0
    for i in range(1, n + 1):
        for j in range(1, n + 1):
            t += c[i][j] * ((i + j) % 3 + 1)
    print(t)

main()
