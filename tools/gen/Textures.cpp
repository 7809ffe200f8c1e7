/*
 * Paints tileable procedural textures and encodes them as TGA bytes. drawMaterialImages picks a
 * painter by pattern; the painter fills a Drawing with height, colour and gloss for each pixel,
 * and those become the height, diffuse and specular images, with the normal map computed from the
 * height. Noise and per-cell random values come from hashed lattice coordinates or fixed seeds, so
 * a given size yields the same pixels on every run. Pixel values are worked out as doubles around
 * 0 to 1 and clamped when toByte turns them into bytes.
 */
#include "Textures.h"

#include "GenMath.h"
#include "Rng.h"

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scale(Rgb a, double s)
{
    return {a.r * s, a.g * s, a.b * s};
}

double clamp01(double v)
{
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

unsigned char toByte(double v)
{
    // Rounds to the nearest step with halves going up, so 0.5 becomes 127.5 and then 128.
    return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0));
}

// Value noise on a lattice of `period` cells across the texture, so it tiles.
double valueNoise(double x, double y, int period, uint64_t seed)
{
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    double fx = x - x0, fy = y - y0;
    auto lattice = [&](int ix, int iy) {
        // The second modulo brings negative cells into range: with period 8, -1 becomes 7, the
        // same lattice point as on the opposite side.
        int wx = ((ix % period) + period) % period, wy = ((iy % period) + period) % period;
        return static_cast<double>(hashLattice(wx, wy, seed) >> 11) * (1.0 / 9007199254740992.0);
    };
    // These weights have zero slope at both ends, so cell borders do not show as creases.
    double sx = fx * fx * (3.0 - 2.0 * fx), sy = fy * fy * (3.0 - 2.0 * fy);
    double a = lattice(x0, y0), b = lattice(x0 + 1, y0), c = lattice(x0, y0 + 1), d = lattice(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Octaves of value noise at pixel (x, y) of a size-square texture; about [0, 1].
double fbm(int x, int y, int size, int basePeriod, int octaves, uint64_t seed)
{
    double sum = 0.0, amplitude = 0.5, norm = 0.0;
    int period = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        double u = static_cast<double>(x) * period / size, v = static_cast<double>(y) * period / size;
        sum += amplitude * valueNoise(u, v, period, seed + static_cast<uint64_t>(o) * 977);
        // Dividing by the summed amplitudes keeps the range the same for any octave count; five
        // octaves add up to 0.96875.
        norm += amplitude;
        amplitude *= 0.5;
        // The period doubles together with the sampling rate, so each octave still spans a whole
        // number of cells and wraps at the texture's edge.
        period *= 2;
    }
    return sum / norm;
}

// All three arrays hold size * size entries, row by row, and share the index y * size + x.
struct Drawing {
    Field height;
    std::vector<Rgb> colour;
    Field gloss;
};

Drawing blank(int size)
{
    Drawing d;
    d.height.size = d.gloss.size = size;
    d.height.values.assign(static_cast<size_t>(size) * size, 0.0);
    d.gloss.values.assign(static_cast<size_t>(size) * size, 0.0);
    d.colour.assign(static_cast<size_t>(size) * size, Rgb{0, 0, 0});
    return d;
}

// Distance inside a rectangle cell to its nearest edge, in pixels.
double edgeDistance(double x, double y, double w, double h)
{
    // The result is negative for a point outside the rectangle.
    return std::min(std::min(x, w - x), std::min(y, h - y));
}

Drawing floorTiles(int size)
{
    Drawing d = blank(size);
    const int tiles = 4;
    // At size 256 a cell is 64 pixels, the grout 4 and the bevel 6.4.
    const double cell = static_cast<double>(size) / tiles, grout = size / 64.0, bevel = size / 40.0;
    const Rgb light{0.78, 0.70, 0.58}, dark{0.42, 0.30, 0.24}, groutColour{0.20, 0.19, 0.18};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int tx = static_cast<int>(x / cell), ty = static_cast<int>(y / cell);
            double lx = x + 0.5 - tx * cell, ly = y + 0.5 - ty * cell;
            // Each tile owns half of the joint around it, so edge is negative in the grout and 0
            // at the tile's rim. At size 256, x = 64 falls in tile 1 with lx 0.5, which gives an
            // edge of -1.5.
            double edge = edgeDistance(lx, ly, cell, cell) - grout * 0.5;
            // Seeding from the tile's coordinates gives all its pixels the same shade without
            // storing anything per tile.
            Rng tileRng(hashLattice(tx, ty, 11));
            double shade = tileRng.range(0.88, 1.08);
            double grain = fbm(x, y, size, 8, 5, 101);
            double speck = fbm(x, y, size, 32, 2, 202);
            Rgb base = ((tx + ty) % 2 == 0) ? light : dark;
            Rgb tile = scale(base, shade * (0.85 + 0.3 * grain) * (speck > 0.72 ? 0.85 : 1.0));
            double rise = smoothstep(0.0, bevel, edge);
            size_t i = static_cast<size_t>(y * size + x);
            // The blend runs over two pixels around the rim to soften the step; at edge 0 the tile
            // colour has a weight of about 0.16.
            d.colour[i] = mix(groutColour, tile, smoothstep(-0.5, 1.5, edge));
            d.height.values[i] = 0.15 + 0.7 * rise + 0.05 * grain * rise;
            d.gloss.values[i] = edge > 0 ? 0.35 + 0.35 * rise * (1.0 - 0.5 * grain) : 0.04;
        }
    return d;
}

Drawing stoneBricks(int size)
{
    Drawing d = blank(size);
    // The row count must stay even, or the half-brick shift would not line up where the texture
    // repeats vertically.
    const int rows = 4, perRow = 2;
    const double h = static_cast<double>(size) / rows, w = static_cast<double>(size) / perRow;
    const double mortar = size / 56.0, bevel = size / 24.0;
    const Rgb stone{0.55, 0.56, 0.60}, warm{0.62, 0.55, 0.48}, mortarColour{0.70, 0.68, 0.62};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int row = static_cast<int>(y / h);
            // Odd rows move by half a brick and wrap at the texture's width. At size 256, x = 200
            // in row 1 gives 264.5, wrapped to 8.5 in column 0, so a brick cut by the right edge
            // continues at the left with the same column and the same random values.
            double shifted = x + 0.5 + (row % 2 ? w * 0.5 : 0.0);
            double wrapped = std::fmod(shifted, static_cast<double>(size));
            int col = static_cast<int>(wrapped / w);
            double lx = wrapped - col * w, ly = y + 0.5 - row * h;
            double edge = edgeDistance(lx, ly, w, h) - mortar * 0.5;
            Rng brickRng(hashLattice(col, row, 23));
            // The tint is drawn before the shade; swapping the two draws would change every brick.
            Rgb base = mix(stone, warm, brickRng.unit());
            double shade = brickRng.range(0.8, 1.1);
            double rough = fbm(x, y, size, 8, 5, 303);
            double cracks = fbm(x, y, size, 16, 3, 404);
            Rgb brick = scale(base, shade * (0.75 + 0.45 * rough));
            double rise = smoothstep(0.0, bevel, edge) * (0.85 + 0.15 * rough);
            // Only noise below 0.3 makes a crack, deeper as it falls: 0.1 gives a pit of 0.3. The
            // height below scales the pit by rise, which keeps cracks out of the mortar.
            double pit = cracks < 0.3 ? (0.3 - cracks) * 1.5 : 0.0;
            size_t i = static_cast<size_t>(y * size + x);
            d.colour[i] = mix(
                scale(mortarColour, 0.8 + 0.3 * rough), scale(brick, 1.0 - pit), smoothstep(-0.5, 1.5, edge));
            d.height.values[i] = 0.1 + 0.75 * rise - 0.3 * pit * rise + 0.06 * rough;
            d.gloss.values[i] = edge > 0 ? 0.12 + 0.12 * rough : 0.03;
        }
    return d;
}

Drawing ceilingPanels(int size)
{
    Drawing d = blank(size);
    const int panels = 2;
    const double cell = static_cast<double>(size) / panels;
    const double seam = size / 80.0, frame = size / 14.0, rivetRadius = size / 70.0;
    const Rgb plaster{0.80, 0.78, 0.72}, frameColour{0.36, 0.33, 0.30}, rivet{0.70, 0.66, 0.58};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int px = static_cast<int>(x / cell), py = static_cast<int>(y / cell);
            double lx = x + 0.5 - px * cell, ly = y + 0.5 - py * cell;
            // The whole seam is taken off on each side, so the gap between two panels is twice as
            // wide, 6.4 pixels at size 256.
            double edge = edgeDistance(lx, ly, cell, cell) - seam;
            double noise = fbm(x, y, size, 8, 4, 505);
            // 0 on the frame and 1 on the plaster inside it, with a three-pixel slope between.
            double inset = smoothstep(frame, frame + 3.0, edge);
            double frameRise = smoothstep(0.0, 2.0, edge);
            // Rivets sit on the frame at the corners and edge centres.
            double rivetHeight = 0.0;
            for (int ry = 0; ry < 3; ++ry)
                for (int rx = 0; rx < 3; ++rx) {
                    // The middle of the 3 by 3 grid would be the panel's centre, not its frame.
                    if (rx == 1 && ry == 1)
                        continue;
                    // Steps from the middle of one frame side through the panel's centre line to
                    // the opposite side: at size 256, rx = 0, 1, 2 gives about 12.3, 64 and 115.7.
                    double cx = seam + frame * 0.5 + rx * (cell * 0.5 - seam - frame * 0.5);
                    double cy = seam + frame * 0.5 + ry * (cell * 0.5 - seam - frame * 0.5);
                    double dist = std::hypot(lx - cx, ly - cy);
                    // Inside the radius the height follows a half sphere, 1 at the centre and 0 at
                    // the rim. Testing the distance first keeps the square root's argument
                    // positive.
                    if (dist < rivetRadius)
                        rivetHeight = std::max(
                            rivetHeight, std::sqrt(1.0 - (dist / rivetRadius) * (dist / rivetRadius)));
                }
            // A faint ring in the middle of each panel.
            double ring = std::fabs(std::hypot(lx - cell * 0.5, ly - cell * 0.5) - cell * 0.24);
            // 1 on a circle of 0.24 cells radius, fading to 0 within size / 96 pixels on both
            // sides.
            double ringDepth = 1.0 - smoothstep(0.0, size / 96.0, ring);
            size_t i = static_cast<size_t>(y * size + x);
            Rgb c = mix(frameColour, scale(plaster, 0.9 + 0.15 * noise), inset);
            c = mix(c, scale(frameColour, 1.2), ringDepth * 0.5);
            c = mix(c, rivet, rivetHeight > 0 ? 0.85 : 0.0);
            d.colour[i] = edge > 0 ? c : scale(frameColour, 0.5);
            // The frame stands near 0.75, the plaster is sunk to about 0.5 and a rivet adds up to
            // 0.25. With noise a rivet's top can pass 1, which toByte clamps.
            d.height.values[i] = edge > 0
                ? 0.3 + 0.45 * frameRise - 0.25 * inset - 0.1 * ringDepth + 0.25 * rivetHeight + 0.03 * noise
                : 0.05;
            d.gloss.values[i] = rivetHeight > 0 ? 0.9 : (0.15 + 0.1 * inset);
        }
    return d;
}

Drawing scaledSkin(int size)
{
    Drawing d = blank(size);
    const int columns = 16;
    const double cell = static_cast<double>(size) / columns;
    const Rgb hide{0.22, 0.42, 0.36}, edgeColour{0.10, 0.18, 0.16}, stripe{0.55, 0.46, 0.20};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Overlapping round scales in offset rows; the nearest centre wins.
            double best = 1e9;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int row = static_cast<int>(std::floor(y / cell)) + dy;
                    // The parity must also hold for row -1, reached from the top row: it counts as
                    // odd, like row 15, so the offset pattern joins up across the texture's edge.
                    double offset = (((row % 2) + 2) % 2) ? cell * 0.5 : 0.0;
                    // The column depends on this row's offset, so it is worked out again for each
                    // neighbouring row.
                    int col = static_cast<int>(std::floor((x - offset) / cell)) + dx;
                    double cx = col * cell + offset + cell * 0.5, cy = row * cell + cell * 0.5;
                    best = std::min(best, std::hypot(x + 0.5 - cx, y + 0.5 - cy));
                }
            // A scale's radius is 0.6 cells, more than half the spacing, so neighbours overlap. At
            // size 256 that is 9.6 pixels, while the point between three centres lies 10 away;
            // there r clamps to 1 and the dome drops to 0.
            double r = clamp01(best / (cell * 0.6));
            double dome = std::sqrt(std::max(0.0, 1.0 - r * r));
            double noise = fbm(x, y, size, 4, 4, 606);
            // The sine makes two full turns over the texture's height, so the stripes meet at top
            // and bottom; the noise, itself periodic, only bends them.
            double bands
                = 0.5 + 0.5 * std::sin(2.0 * kGenPi * (y / static_cast<double>(size) * 2.0 + 0.6 * noise));
            Rgb c = mix(hide, stripe, smoothstep(0.75, 0.9, bands) * 0.6);
            c = scale(c, (0.8 + 0.35 * noise) * (0.75 + 0.35 * dome));
            size_t i = static_cast<size_t>(y * size + x);
            d.colour[i] = mix(edgeColour, c, smoothstep(0.1, 0.5, dome));
            d.height.values[i] = 0.15 + 0.75 * dome + 0.05 * noise;
            d.gloss.values[i] = 0.1 + 0.5 * dome;
        }
    return d;
}

Drawing bonyPlates(int size)
{
    Drawing d = blank(size);
    Rng rng(707);
    const int sites = 28;
    std::vector<double> sx(sites), sy(sites), tone(sites);
    for (int i = 0; i < sites; ++i) {
        // Each plate takes three draws in the order x, y, tone. Changing that order or the site
        // count gives a different layout or extra plates.
        sx[i] = rng.unit() * size;
        sy[i] = rng.unit() * size;
        tone[i] = rng.range(0.85, 1.12);
    }
    const Rgb bone{0.70, 0.60, 0.44}, crack{0.18, 0.12, 0.09};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Nearest and second-nearest plate centre, with wrap-round distances.
            double f1 = 1e18, f2 = 1e18;
            int nearest = 0;
            for (int i = 0; i < sites; ++i) {
                double dx = std::fabs(x + 0.5 - sx[i]), dy = std::fabs(y + 0.5 - sy[i]);
                // The shorter way round counts: at size 256 a distance of 250 becomes 6, so plates
                // continue across the borders.
                dx = std::min(dx, size - dx);
                dy = std::min(dy, size - dy);
                double dist = dx * dx + dy * dy;
                if (dist < f1) {
                    // The old nearest becomes the second nearest and must be saved before f1 is
                    // overwritten.
                    f2 = f1;
                    f1 = dist;
                    nearest = i;
                } else if (dist < f2) {
                    f2 = dist;
                }
            }
            // f1 and f2 are squared distances, which is enough for comparing, but the gap needs
            // real lengths. It is 0 on the line between two plates and grows towards a plate's
            // centre, so small gaps draw the cracks.
            double gap = std::sqrt(f2) - std::sqrt(f1);
            double noise = fbm(x, y, size, 8, 4, 808);
            double plate = smoothstep(1.0, size / 28.0, gap);
            size_t i = static_cast<size_t>(y * size + x);
            d.colour[i] = mix(crack, scale(bone, tone[nearest] * (0.8 + 0.3 * noise)), plate);
            d.height.values[i] = 0.1 + 0.7 * plate + 0.1 * noise;
            d.gloss.values[i] = 0.08 + 0.4 * plate;
        }
    return d;
}

ColourImage greyImage(const Field& f)
{
    ColourImage img;
    img.size = f.size;
    img.rgb.reserve(f.values.size() * 3);
    for (double v : f.values) {
        unsigned char b = toByte(v);
        img.rgb.insert(img.rgb.end(), {b, b, b});
    }
    return img;
}

} // namespace

ColourImage normalsFromHeight(const Field& height, double strength)
{
    ColourImage img;
    img.size = height.size;
    img.rgb.reserve(height.values.size() * 3);
    for (int y = 0; y < height.size; ++y)
        for (int x = 0; x < height.size; ++x) {
            // Half the difference of the two neighbours is the slope per pixel. The loops ask for
            // coordinates from -1 to size, so at() has to accept one step beyond each border.
            double dx = (height.at(x + 1, y) - height.at(x - 1, y)) * 0.5;
            double dy = (height.at(x, y + 1) - height.at(x, y - 1)) * 0.5;
            // The normal leans away from rising height. Flat ground encodes as 128, 128, 255; a
            // slope of 0.01 in x at strength 16 gives a red of 107.
            Vec3 n = normalized(vec3(-dx * strength, -dy * strength, 1.0));
            img.rgb.insert(
                img.rgb.end(), {toByte(n.x * 0.5 + 0.5), toByte(n.y * 0.5 + 0.5), toByte(n.z * 0.5 + 0.5)});
        }
    return img;
}

MaterialImages drawMaterialImages(const MaterialDesign& material, int size)
{
    Drawing d;
    switch (material.pattern) {
    case Pattern::ScaledSkin:
        d = scaledSkin(size);
        break;
    case Pattern::BonyPlates:
        d = bonyPlates(size);
        break;
    case Pattern::FloorTiles:
        d = floorTiles(size);
        break;
    case Pattern::StoneBricks:
        d = stoneBricks(size);
        break;
    case Pattern::CeilingPanels:
        d = ceilingPanels(size);
        break;
    }
    MaterialImages images;
    images.diffuse.size = size;
    for (const Rgb& c : d.colour)
        images.diffuse.rgb.insert(images.diffuse.rgb.end(), {toByte(c.r), toByte(c.g), toByte(c.b)});
    images.specular = greyImage(d.gloss);
    // Round-trip the height through bytes first, so the normals match the stored height map.
    Field stored = d.height;
    // A height of 0.5 is stored as 128 and comes back as about 0.502.
    for (double& v : stored.values)
        v = toByte(v) / 255.0;
    images.height = greyImage(stored);
    // Slope per pixel halves when the same pattern is drawn at twice the size, so the strength
    // grows with size to keep the tilt alike; at 256 it is 16.
    images.normal = normalsFromHeight(stored, 4.0 * size / 64.0);
    return images;
}

std::string encodeTga(const ColourImage& image)
{
    // The TGA header is 18 bytes, and fields not set below stay zero.
    std::string out(18, '\0');
    out[2] = 2; // uncompressed true-colour
    // Width and height are 16-bit values with the low byte first, so 256 is stored as 0, 1 and a
    // size above 65535 would not fit.
    out[12] = static_cast<char>(image.size & 0xff);
    out[13] = static_cast<char>((image.size >> 8) & 0xff);
    out[14] = static_cast<char>(image.size & 0xff);
    out[15] = static_cast<char>((image.size >> 8) & 0xff);
    out[16] = 24;
    out[17] = 0; // bottom-left origin: the last row is stored first
    out.reserve(18 + image.rgb.size());
    for (int y = image.size - 1; y >= 0; --y) {
        // rgb must hold size * size * 3 bytes, with row 0 at the top of the picture.
        const unsigned char* row = &image.rgb[static_cast<size_t>(y) * image.size * 3];
        for (int x = 0; x < image.size; ++x) {
            // TGA stores blue, green, red, the reverse of the order in rgb.
            out.push_back(static_cast<char>(row[x * 3 + 2]));
            out.push_back(static_cast<char>(row[x * 3 + 1]));
            out.push_back(static_cast<char>(row[x * 3 + 0]));
        }
    }
    return out;
}
