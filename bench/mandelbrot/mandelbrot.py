# Floating point: iterates z = z*z + c over an N by N grid of the complex plane and counts
# the points that stay bounded and the iterations done.
N = 700
MAX_ITER = 50


def main():
    xmin, ymin = -2.0, -1.25
    dx = 2.5 / N
    dy = dx
    count, iterations = 0, 0
    for py in range(N):
        for px in range(N):
            cr = xmin + px * dx
            ci = ymin + py * dy
            zr, zi = 0.0, 0.0
            inside = 1
            k = 0
            while k < MAX_ITER:
                zr2 = zr * zr
                zi2 = zi * zi
                if zr2 + zi2 > 4.0:
                    inside = 0
                    break
                zi = 2.0 * zr * zi + ci
                zr = zr2 - zi2 + cr
                k = k + 1
            count = count + inside
            iterations = iterations + k
    print(str(count) + " " + str(iterations))


main()
