# Tight integer loops: for, while and repeat with integer arithmetic, comparisons,
# integer division and remainder.
N = 100000


def main():
    total, acc = 0, 1
    for i in range(1, N + 1):
        j = 0
        while j < 100:
            x = (i + j) % 7
            if x > 3:
                total = total + x * 3
            else:
                total = total - x
            j = j + 1
        k = i
        while True:
            acc = (acc * 3 + k) % 1000003
            k = k // 2
            if k == 0:
                break
    print(str(total) + " " + str(acc))


main()
