#!/usr/bin/env python3
"""Writes the scene files the paired runs share: any build reads them.
crowd: 150 creatures on rings round the start camera, a third of them within
25 degrees of its view, the rest more than 60 degrees off it (bench_frame's
crowd). far: 50 creatures in staggered rows 450 to 990 units ahead of the
camera, all in view (about 130 to 60 pixels high), in a large room.
many N: N creatures on a grid over the sample room's floor, for the
resident memory each one adds."""
import math
import sys

CAMERA = (112.0, 75.0, -122.0)
LOOK = (88.0, 71.0, -85.0)
ANIMS = ["creature_idle.md5anim", "creature_walk.md5anim", "creature_walk.md5anim"]
SAMPLE_LIGHT = """light 0
type 1
ambient 0.2 0.19 0.22 1.0
diffuse 1.0 0.93 0.82 1.0
specular 0.9 0.9 0.85 1.0
constantAttenuation 1.0
linearAttenuation 0.002
quadraticAttenuation 0.000004
"""


def creature(i, x, z, rotation):
    return "creature -model creature.md5mesh -anim %s\nCposition %.3f 0 %.3f\nCrotation %.1f\n\n" % (
        ANIMS[i % 3], x, z, rotation)


def room(x0, x1, z0, z1, h=192):
    return "\n".join([
        "floor -min %g 0 %g -max %g 0 %g -normal 0 1 0 -material room/floor -densityX 8 -densityY 8" % (x0, z0, x1, z1),
        "ceiling -min %g %g %g -max %g %g %g -normal 0 -1 0 -material room/ceiling -densityX 4 -densityY 4" % (x0, h, z0, x1, h, z1),
        "wall -min %g 0 %g -max %g %g %g -normal 0 0 -1 -material room/wall -densityX 8 -densityY 4" % (x0, z1, x1, h, z1),
        "wall -min %g 0 %g -max %g %g %g -normal 0 0 1 -material room/wall -densityX 8 -densityY 4" % (x0, z0, x1, h, z0),
        "wall -min %g 0 %g -max %g %g %g -normal 1 0 0 -material room/wall -densityX 8 -densityY 4" % (x0, z0, x0, h, z1),
        "wall -min %g 0 %g -max %g %g %g -normal -1 0 0 -material room/wall -densityX 8 -densityY 4" % (x1, z0, x1, h, z1),
    ]) + "\n"


def crowd():
    ahead = math.atan2(LOOK[2] - CAMERA[2], LOOK[0] - CAMERA[0])
    out = SAMPLE_LIGHT + "lightPosition -27 100 5\nlightLookAt 20 0 10\n\nmaterial sample.mtr\n\n"
    for i in range(150):
        in_view = i % 3 == 0
        k = i // 3 if in_view else i - i // 3 - 1
        radius = 60.0 + 25.0 * (k % 8)
        spread = (k % 5 - 2) * (25.0 / 2.0) if in_view else 65.0 + (k * 37) % 230
        angle = ahead + spread * math.pi / 180.0
        out += creature(i, CAMERA[0] + radius * math.cos(angle), CAMERA[2] + radius * math.sin(angle), 37.0 * i)
    # Float rounding as bench_frame's crowd: doubles cast to float, near enough.
    return out + room(-160, 240, -240, 160)


def far():
    dx, dz = LOOK[0] - CAMERA[0], LOOK[2] - CAMERA[2]
    length = math.hypot(dx, dz)
    fx, fz = dx / length, dz / length
    sx, sz = -fz, fx
    out = SAMPLE_LIGHT + "lightPosition -170 185 430\nlightLookAt -160 0 440\n\nmaterial sample.mtr\n\n"
    i = 0
    for row in range(5):
        distance = 450.0 + 135.0 * row
        # Ten abreast, half a place sideways every other row, within the view.
        width = 0.55 * distance
        for place in range(10):
            side = (place - 4.5 + (0.5 if row % 2 else 0.0)) / 4.5 * width
            out += creature(i, CAMERA[0] + fx * distance + sx * side, CAMERA[2] + fz * distance + sz * side, 23.0 * i)
            i += 1
    return out + room(-1100, 700, -300, 1300)


def many(count):
    out = SAMPLE_LIGHT + "lightPosition -27 100 5\nlightLookAt 20 0 10\n\nmaterial sample.mtr\n\n"
    side = max(1, int(math.ceil(math.sqrt(count))))
    for i in range(count):
        out += creature(i, -150.0 + 380.0 * (i % side) / side, -230.0 + 380.0 * (i // side) / side, 41.0 * i)
    return out + room(-160, 240, -240, 160)


if __name__ == "__main__":
    if sys.argv[1] == "many":
        sys.stdout.write(many(int(sys.argv[2])))
    else:
        sys.stdout.write({"crowd": crowd, "far": far}[sys.argv[1]]())
