#pragma once

#include <cstdint>

// Fixed-seed integer generator (splitmix64): the same sequence everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed)
        : state_(seed)
    {
    }

    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1), from the top 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    uint64_t state_;
};

// Stateless hash of lattice coordinates, for periodic noise.
inline uint64_t hashLattice(int64_t x, int64_t y, uint64_t seed)
{
    Rng rng(seed ^ (static_cast<uint64_t>(x) * 0x8CB92BA72F3D8DD7ull)
        ^ (static_cast<uint64_t>(y) * 0xD6E8FEB86659FD93ull));
    return rng.next();
}
