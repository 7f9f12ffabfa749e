// it_decompress.cpp -- speed of IT 2.14 sample decompression, 8- and 16-bit, on a compressed musical signal.
#include "player/it_decompress.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace brix;

namespace {

// Writes fields least-significant bit first, as the IT compressor does.
struct BitWriter {
    std::vector<uint8_t> bytes;
    // Counts bits over the whole stream, not within the byte: a multiple of 8 means the last byte
    // is full and Put must append a zero one. Put(5, 3) then Put(1, 1) leaves one byte, 13.
    int bit = 0;
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i) {
            if (bit % 8 == 0)
                bytes.push_back(0);
            if (value >> i & 1)
                bytes.back() |= uint8_t(1 << (bit % 8));
            ++bit;
        }
    }
};

// True when delta can be written at this width without looking like a width change.
bool Fits(int delta, int width, int bits)
{
    // The top width, 9 or 17 bits, has a flag bit of its own for width changes, so every delta
    // fits there.
    int top = bits + 1;
    if (width == top)
        return true;
    uint32_t mask = (1u << width) - 1;
    uint32_t v = uint32_t(delta) & mask;
    // Below 7 bits the lone top bit is the change marker, so the most negative value is given up:
    // width 4 holds -7 to 7, width 1 only 0.
    if (width < 7)
        return delta >= -(1 << (width - 1)) + 1 && delta <= (1 << (width - 1)) - 1;
    // From 7 bits up, a band of 8 (or 16) codes just above border means a width change. For 8-bit
    // samples at width 7 border is 63 - 4 = 59, so codes 60 to 67 are taken and a delta of 60
    // needs width 8.
    uint32_t border = ((bits == 8 ? 0xFFu : 0xFFFFu) >> (top - width)) - (bits == 8 ? 4 : 8);
    if (width < bits && (delta < -(1 << (width - 1)) || delta > (1 << (width - 1)) - 1))
        return false;
    if (width == bits && (delta < -(1 << (bits - 1)) || delta >= (1 << (bits - 1))))
        return false;
    return !(v > border && v <= border + (bits == 8 ? 8 : 16));
}

// Writes the change in the old width's code. The new width is numbered with the current one left
// out, so to must differ from from.
void ChangeWidth(BitWriter& w, int from, int to, int bits)
{
    int top = bits + 1;
    if (from < 7) {
        w.Put(1u << (from - 1), from);
        // From width 4, widths 1 to 3 become 0 to 2 and 5 to 9 become 3 to 7, which just fills the
        // 3 bits.
        w.Put(uint32_t(to < from ? to - 1 : to - 2), bits == 8 ? 3 : 4);
    } else if (from < top) {
        uint32_t border = ((bits == 8 ? 0xFFu : 0xFFFFu) >> (top - from)) - (bits == 8 ? 4 : 8);
        // At width 7 of 8-bit data, going to 5 writes 59 + 5 = 64 and going to 9 writes 59 + 8 =
        // 67, both inside the band Fits refuses.
        w.Put(border + uint32_t(to < from ? to : to - 1), from);
    } else {
        w.Put((1u << bits) | uint32_t(to - 1), top);
    }
}

// Compresses values (one block of at most 0x8000 / 0x4000) choosing the narrowest width per run
// of 16 values. Returns the block with its 2-byte size prefix.
std::vector<uint8_t> Compress(const std::vector<int>& values, int bits)
{
    BitWriter w;
    // Each block starts at the top width and from a previous value of 0, so it decodes without its
    // predecessors.
    int width = bits + 1;
    int previous = 0;
    for (size_t i = 0; i < values.size(); i += 16) {
        size_t end = i + 16 < values.size() ? i + 16 : values.size();
        std::vector<int> deltas;
        int p = previous;
        for (size_t j = i; j < end; ++j) {
            int d = values[j] - p;
            int range = 1 << bits;
            // Wraps the delta into the signed range, since the sum is only needed modulo the
            // sample size: in 8 bits, 120 to -120 is -240, stored as 16.
            d = ((d % range) + range + range / 2) % range - range / 2;
            deltas.push_back(d);
            p = values[j];
        }
        int need = 1;
        // Ends at bits + 1 at the latest, where Fits accepts anything.
        while (need <= bits + 1) {
            bool ok = true;
            for (int d : deltas)
                ok = ok && Fits(d, need, bits);
            if (ok)
                break;
            ++need;
        }
        if (need != width) {
            ChangeWidth(w, width, need, bits);
            width = need;
        }
        // At the top width the value's highest bit is the width-change flag: values are written
        // as their low Bits bits.
        uint32_t mask = width == bits + 1 ? (1u << bits) - 1 : (1u << width) - 1;
        for (int d : deltas)
            w.Put(uint32_t(d) & mask, width);
        previous = p;
    }
    // Low byte first. The size fits 16 bits because of the block limit: 0x8000 values at 9 bits
    // are 36864 bytes, plus the few width changes.
    std::vector<uint8_t> block = {uint8_t(w.bytes.size()), uint8_t(w.bytes.size() >> 8)};
    block.insert(block.end(), w.bytes.begin(), w.bytes.end());
    return block;
}

// A decaying chord with a little noise: what a sampled instrument looks like.
std::vector<int> Signal(size_t count, int amplitude)
{
    std::vector<int> v(count);
    uint32_t seed = 1;
    for (size_t i = 0; i < count; ++i) {
        // A fixed seed gives the same noise, -8 to 7, on every run, so results stay comparable.
        seed = seed * 1103515245u + 12345u;
        double t = double(i);
        double s = std::sin(t * 0.031) + 0.5 * std::sin(t * 0.047) + 0.25 * std::sin(t * 0.0123);
        double decay = std::exp(-t / double(count));
        // Peaks may exceed the sample's range; the wrapped deltas and the cast in the final
        // comparison both work modulo that range.
        v[i] = int(amplitude * 0.5 * s * decay) + int(seed >> 28) - 8;
    }
    return v;
}

// A read cursor over a stream it does not own; the vector must outlive it.
struct Source {
    const std::vector<uint8_t>* stream;
    size_t pos;
    static int Read(void* context, uint8_t* out, size_t count)
    {
        Source& s = *static_cast<Source*>(context);
        // A short read fails whole: nothing is copied and pos stays put.
        if (s.stream->size() - s.pos < count)
            return 0;
        for (size_t i = 0; i < count; ++i)
            out[i] = (*s.stream)[s.pos++];
        return 1;
    }
};

template <typename Sample, int Bits>
void BM_Decompress(benchmark::State& state)
{
    // Either way a block decodes to 32768 bytes.
    constexpr size_t BlockValues = Bits == 8 ? 0x8000 : 0x4000;
    const size_t blocks = 16;
    std::vector<int> signal = Signal(BlockValues * blocks, Bits == 8 ? 200 : 50000);
    std::vector<uint8_t> stream;
    for (size_t b = 0; b < blocks; ++b) {
        std::vector<int> part(signal.begin() + long(b * BlockValues), signal.begin() + long((b + 1) * BlockValues));
        std::vector<uint8_t> block = Compress(part, Bits);
        stream.insert(stream.end(), block.begin(), block.end());
    }
    std::vector<Sample> out(signal.size());
    for (auto _ : state) {
        // A new cursor each iteration, so every pass decodes the stream from its start.
        Source s{&stream, 0};
        ItBlockSource source{&s, Source::Read};
        // Both calls are compiled for either Sample, hence the casts; only the one matching Bits
        // runs.
        bool ok = Bits == 8
                      ? ItDecompress8(source, reinterpret_cast<int8_t*>(out.data()), uint32_t(out.size()), false)
                      : ItDecompress16(source, reinterpret_cast<int16_t*>(out.data()), uint32_t(out.size()), false);
        benchmark::DoNotOptimize(out.data());
        if (!ok)
            state.SkipWithError("corrupt stream");
    }
    // Checks the last pass's output, outside the timed loop.
    for (size_t i = 0; i < signal.size(); ++i) {
        if (out[i] != Sample(signal[i])) {
            state.SkipWithError("decoded values differ from the signal");
            break;
        }
    }
    // Throughput counts decoded bytes, not compressed ones.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(Sample)));
    state.counters["ratio"] = double(out.size() * sizeof(Sample)) / double(stream.size());
}

BENCHMARK_TEMPLATE(BM_Decompress, int8_t, 8);
BENCHMARK_TEMPLATE(BM_Decompress, int16_t, 16);

}  // namespace
