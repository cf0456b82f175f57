# Records and fixed arrays: a list of particle objects, each holding two nested point
# objects, moved step by step inside a box with reflecting walls; a list of counters keeps
# a histogram of the positions.
STEPS = 50000
COUNT = 100
SIZE = 1000


class Point:
    __slots__ = ("x", "y")

    def __init__(self, x, y):
        self.x = x
        self.y = y


class Particle:
    __slots__ = ("pos", "vel", "hits")

    def __init__(self, pos, vel):
        self.pos = pos
        self.vel = vel
        self.hits = 0


def main():
    parts = [Particle(Point((i * 37) % SIZE, (i * 91) % SIZE),
                      Point((i % 7) - 3, (i % 11) - 5)) for i in range(COUNT)]
    hist = [0] * 16
    for _ in range(STEPS):
        for i in range(COUNT):
            p = parts[i]
            x = p.pos.x + p.vel.x
            if x < 0:
                x = -x
                p.vel.x = -p.vel.x
                p.hits = p.hits + 1
            elif x >= SIZE:
                x = 2 * SIZE - 2 - x
                p.vel.x = -p.vel.x
                p.hits = p.hits + 1
            y = p.pos.y + p.vel.y
            if y < 0:
                y = -y
                p.vel.y = -p.vel.y
                p.hits = p.hits + 1
            elif y >= SIZE:
                y = 2 * SIZE - 2 - y
                p.vel.y = -p.vel.y
                p.hits = p.hits + 1
            p.pos.x = x
            p.pos.y = y
            h = (x + y) % 16
            hist[h] = hist[h] + 1
    total = 0
    for i in range(COUNT):
        p = parts[i]
        total = total + p.pos.x * 3 + p.pos.y * 5 + p.hits * 7
    for i in range(16):
        total = total + hist[i] * (i + 1)
    print(total)


main()
