# Recursive Fibonacci: measures the cost of function calls and returns.
N = 34


def fib(n):
    if n < 2:
        return n
    else:
        return fib(n - 1) + fib(n - 2)


print(fib(N))
