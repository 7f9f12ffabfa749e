// format_load.cpp -- helpers the S3M, XM and IT loaders share: sample sizing, loop checks, pattern tables.
#include "player/format_load.h"

#include "player/module_file.h"
#include "player/voice.h"

#include <new>

namespace brix {

// Turns the sizes a module file claims into sizes the loaders can allocate, and fills the pattern
// and sample storage. SampleFrameBudget gives one budget per file, which LimitSampleFrames draws
// down sample by sample through its reference. FitSampleLoop works from sample->length, so the
// length has to be final before it runs. Failed allocations come back as false or null instead of
// throwing.
size_t SampleFrameBudget(const ModuleFile* file)
{
    return file->size * 8 + MISSING_FRAMES_ALLOWED;
}

uint32_t LimitSampleFrames(uint32_t frames, size_t availableFrames, size_t& budget)
{
    size_t limit = availableFrames + MISSING_FRAMES_ALLOWED;
    if (limit > budget)
        limit = budget;
    uint32_t kept = frames > limit ? static_cast<uint32_t>(limit) : frames;
    budget -= kept;
    return kept;
}

void FitSampleLoop(SampleRecord* sample)
{
    uint32_t length = sample->length;
    // Testing loopStart first keeps length - loopStart from wrapping below zero. With length 100,
    // loopStart 80 and loopLength 50, the loop is cut to 20 frames.
    if (sample->loopMode != LOOP_NONE) {
        if (sample->loopStart >= length || sample->loopLength == 0)
            sample->loopMode = LOOP_NONE;
        else if (sample->loopLength > length - sample->loopStart)
            sample->loopLength = length - sample->loopStart;
    }
    if (sample->loopMode == LOOP_NONE) {
        sample->loopStart = 0;
        sample->loopLength = length;
    }
    if (sample->sustainLoopEnd > length)
        sample->sustainLoopEnd = length;
    if (sample->sustainLoopStart >= sample->sustainLoopEnd) {
        sample->sustainLoopStart = 0;
        sample->sustainLoopEnd = 0;
    }
}

bool AllocPatternCells(Pattern* pattern, int rows, int channels)
{
    size_t count = static_cast<size_t>(rows) * static_cast<size_t>(channels);
    // The new block is obtained before the old one is freed, so a failure leaves the pattern as it
    // was.
    Cell* cells = new (std::nothrow) Cell[count > 0 ? count : 1]();
    if (!cells)
        return false;
    delete[] pattern->cells;
    pattern->cells = cells;
    pattern->rows = rows;
    return true;
}

bool AllocPatternTable(Module* module, int count, int channels)
{
    module->patterns = new (std::nothrow) Pattern[count > 0 ? count : 1]();
    if (!module->patterns)
        return false;
    // The count is set before the cells are allocated, so that after a failure part way the table
    // is still described in full.
    module->patternCount = count;
    for (int p = 0; p < count; ++p) {
        if (!AllocPatternCells(&module->patterns[p], 64, channels))
            return false;
    }
    return true;
}

ScratchBuffer::~ScratchBuffer()
{
    delete[] bytes;
}

uint8_t* ScratchBuffer::Reserve(size_t count)
{
    if (count <= size && bytes)
        return bytes;
    // The old bytes are dropped, not copied. After a failed allocation size is 0, so the next call
    // tries again.
    delete[] bytes;
    bytes = new (std::nothrow) uint8_t[count > 0 ? count : 1];
    size = bytes ? count : 0;
    return bytes;
}

bool ReadSampleBytes(ModuleFile* file, SampleRecord* sample, size_t count, int flags, ScratchBuffer& scratch)
{
    uint8_t* buffer = scratch.Reserve(count);
    if (!buffer)
        return false;
    ModuleFileRead(file, buffer, count);
    UploadSampleData(sample, buffer, flags);
    return true;
}

}  // namespace brix
