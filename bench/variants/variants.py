# Dynamically typed arithmetic (the Python counterpart of Variants): integer and float
# values combined with +, -, *, integer division and remainder, and compared.
N = 4000000


def main():
    acc = 0
    f = 0.0
    for i in range(1, N + 1):
        v = i
        w = v * 3 + 1
        if w % 2 == 0:
            acc = (acc + w // 2) % 1000003
        else:
            acc = (acc + v) % 1000003
        f = f + (v % 10) * 0.25
        if v > acc:
            acc = acc + 1
    print(str(acc) + " " + str(int(f * 4)))


main()
