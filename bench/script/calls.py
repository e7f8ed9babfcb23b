# 1,000,000 calls of a function of four arguments.
def mix(a, b, c, d):
    return (a * 3 + b - c + d) % 1000

def main():
    x = 0
    for i in range(1000000):
        x = mix(x, i, 7, i % 13)
    print(x)

main()
