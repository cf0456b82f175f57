# Sorting: fills a list of integers from a linear congruential generator (modulo 2^31),
# sorts it with a recursive quicksort, checks the order and prints a checksum of the
# sorted values.
N = 400000


def sort(a, lo, hi):
    i, j = lo, hi
    pivot = a[(lo + hi) // 2]
    while True:
        while a[i] < pivot:
            i = i + 1
        while a[j] > pivot:
            j = j - 1
        if i <= j:
            t = a[i]
            a[i] = a[j]
            a[j] = t
            i = i + 1
            j = j - 1
        if i > j:
            break
    if lo < j:
        sort(a, lo, j)
    if i < hi:
        sort(a, i, hi)


def main():
    data = [0] * N
    seed = 42
    for i in range(N):
        seed = (seed * 1103515245 + 12345) % 2147483648
        data[i] = seed % 1000000
    sort(data, 0, N - 1)
    disorder = 0
    for i in range(1, N):
        if data[i - 1] > data[i]:
            disorder = disorder + 1
    checksum = 0
    for i in range(N):
        checksum = (checksum * 31 + data[i]) % 1000000007
    print(str(disorder) + " " + str(checksum))


main()
