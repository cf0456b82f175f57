# Sieve of Eratosthenes over a list: counts the primes up to N and sums them.
N = 8000000


def main():
    flags = [0] * (N + 1)
    for i in range(N + 1):
        flags[i] = 1
    flags[0] = 0
    flags[1] = 0
    i = 2
    while i * i <= N:
        if flags[i] == 1:
            j = i * i
            while j <= N:
                flags[j] = 0
                j = j + i
        i = i + 1
    count, total = 0, 0
    for k in range(2, N + 1):
        if flags[k] == 1:
            count = count + 1
            total = total + k
    print(str(count) + " " + str(total))


main()
