# String building and searching: concatenation of numbers into a line, find to locate a
# piece in it, slices to cut pieces out, and lengths.
N = 160000


def main():
    total = 0
    line = ""
    for i in range(1, N + 1):
        line = ""
        for k in range(1, 21):
            line = line + str(i + k) + ","
        key = str(i + 10) + ","
        p = line.find(key) + 1
        piece = line[p - 1:p - 1 + len(key) + 5]
        q = piece.find(",") + 1
        word = piece[0:q - 1]
        total = total + p + len(line) + len(piece) + q + len(word)
        if line[0:1] == word[0:1]:
            total = total + 1
    print(str(total) + " " + line)


main()
