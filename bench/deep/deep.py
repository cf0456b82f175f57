# Deep recursion: a function that recurses about 100,000 calls deep before the first return,
# run ROUNDS times with a slightly different depth each time.
import sys

DEPTH = 100000
ROUNDS = 8


def down(n):
    if n == 0:
        return 0
    else:
        return down(n - 1) + n % 7


def main():
    sys.setrecursionlimit(DEPTH + 1000)
    total = 0
    for pass_no in range(1, ROUNDS + 1):
        total += down(DEPTH - pass_no)
    print(total)


main()
