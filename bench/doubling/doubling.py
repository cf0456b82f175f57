# Builds a string of 2^27 characters by doubling one character 27 times (s = s + s).
Steps = 27


def main():
    s = "x"
    for _ in range(Steps):
        s = s + s
    print(str(len(s)) + " " + s[len(s) - 3:])


main()
