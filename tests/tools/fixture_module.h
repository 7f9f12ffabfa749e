// fixture_module.h -- for tests: a small silent 4-channel MOD whose song length is known.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// One pattern cell's effect: on channel 0 of row, command effect with param.
struct FixtureEffect {
    int pattern;
    int row;
    int effect;
    int param;
};

// Writes a MOD with the given order list over patternCount empty patterns (speed 6, tempo 125:
// a row is 6 ticks of 441 frames at 22050 Hz) and the effects; returns its path.
inline std::string WriteFixtureMod(const std::filesystem::path& path, const std::vector<int>& orders, int patternCount,
                                   const std::vector<FixtureEffect>& effects = {})
{
    std::vector<uint8_t> mod(20 + 31 * 30, 0);
    for (int s = 0; s < 31; ++s)
        mod[20 + s * 30 + 29] = 1;  // loop length 1 word: no loop
    mod.push_back(static_cast<uint8_t>(orders.size()));
    mod.push_back(127);
    for (int i = 0; i < 128; ++i)
        mod.push_back(i < static_cast<int>(orders.size()) ? static_cast<uint8_t>(orders[i]) : 0);
    for (char c : std::string("M.K."))
        mod.push_back(static_cast<uint8_t>(c));
    const size_t patterns = mod.size();
    mod.resize(patterns + static_cast<size_t>(patternCount) * 1024, 0);
    for (const FixtureEffect& e : effects) {
        uint8_t* cell = &mod[patterns + static_cast<size_t>(e.pattern) * 1024 + static_cast<size_t>(e.row) * 16];
        cell[2] = static_cast<uint8_t>(e.effect);
        cell[3] = static_cast<uint8_t>(e.param);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
    return path.string();
}

// Frames of rows rows at speed 6, tempo 125, 22050 Hz.
constexpr uint64_t FixtureRowFrames(uint64_t rows)
{
    return rows * 6 * 441;
}
