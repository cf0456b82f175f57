# Function calls with results passed back as returned tuples (the Python counterpart of
# var parameters): small functions called in a loop.
N = 3000000


def advance(x, carry, k):
    x = x + k
    if x >= 1000:
        x = x - 1000
        carry = carry + 1
    return x, carry


def swap(x, y):
    t = x
    x = y
    y = t
    return x, y


def order(x, y):
    if x > y:
        x, y = swap(x, y)
    return x, y


def mix(x, y):
    return (x * 31 + y) % 1009


def accumulate(total, value):
    total = total + value
    return total


def main():
    a, b, c = 0, 0, 1
    total = 0
    for i in range(1, N + 1):
        a, b = advance(a, b, i % 13)
        c = mix(a, c)
        lo, hi = c, a
        lo, hi = order(lo, hi)
        total = accumulate(total, hi - lo)
    print(str(a) + " " + str(b) + " " + str(c) + " " + str(total))


main()
