// format_load.h -- helpers the S3M, XM and IT loaders share: sample sizing, loop checks, pattern tables.
#pragma once

#include "player/module.h"

#include <cstddef>
#include <cstdint>

namespace brix {

struct ModuleFile;

// Frames of missing sample data a truncated file may still claim; they load as zeros. A header
// claiming more than the file holds plus this is cut to that, so a broken length cannot make the
// loader allocate gigabytes of silence.
constexpr uint32_t MISSING_FRAMES_ALLOWED = 65536;

// Frames all the samples of one module may hold together: what the file's bytes can carry (up to
// 8 frames a byte, for compressed data) plus one allowance of missing frames. Headers that name
// the same data many times over cannot make the samples outgrow it.
size_t SampleFrameBudget(const ModuleFile* file);

// frames, limited to availableFrames + MISSING_FRAMES_ALLOWED and to what is left of budget,
// which is lowered by the result.
uint32_t LimitSampleFrames(uint32_t frames, size_t availableFrames, size_t& budget);

// Keeps a sample's loop inside its frames: a loop starting at or past the end, or of length 0,
// is no loop; one running past the end is cut there. Without a loop, loopStart 0, loopLength =
// length and loopMode LOOP_NONE. Sustain loops are held inside the sample the same way.
void FitSampleLoop(SampleRecord* sample);

// Allocates the pattern table: count entries, each with rows 64 and a zero-filled block of
// 64 x channels cells. False when out of memory (the entries made so far stay for FreeModule).
bool AllocPatternTable(Module* module, int count, int channels);

// Gives a pattern a zero-filled block of rows x channels cells, replacing the one it has.
bool AllocPatternCells(Pattern* pattern, int rows, int channels);

// A scratch buffer that grows and keeps its size for the next sample.
struct ScratchBuffer {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ~ScratchBuffer();
    // At least count bytes; null when out of memory.
    uint8_t* Reserve(size_t count);
};

// Reads count bytes at the current file position into the sample through scratch and uploads
// them with flags (missing bytes are zeros). False when out of memory.
bool ReadSampleBytes(ModuleFile* file, SampleRecord* sample, size_t count, int flags, ScratchBuffer& scratch);

}  // namespace brix
