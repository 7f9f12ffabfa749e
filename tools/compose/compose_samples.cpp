// compose_samples.cpp -- synthesises the module's instruments: drums from noise and pitch sweeps,
// bass, lead, chords and pads from oscillators with their envelopes baked in.
#include "compose.h"

#include <cmath>

namespace {

// Playback rates: a sample played at period 428 (C-2) runs at 8363 frames per second, at period
// 214 (C-3) at 16726. Tonal samples are tuned for C-2, the drums are built for C-3.
const double TONAL_RATE = 8363.0;  // frames per second at C-2
const double DRUM_RATE = 16726.0;  // frames per second at C-3
const double PI = 3.14159265358979323846;

// The waveforms use a sine and an exponential of their own, so that the rounded frames do not
// depend on the C library's versions of them.

// sin (2 pi x), x in cycles.
double Sine(double x)
{
    x -= std::floor(x + 0.5);  // -0.5 .. 0.5
    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;
    const double t = 2.0 * PI * x;  // -pi/2 .. pi/2
    const double t2 = t * t;
    double term = t;
    double sum = t;
    for (int k = 1; k <= 7; k++) {
        term *= -t2 / ((2.0 * k) * (2.0 * k + 1.0));
        sum += term;
    }
    return sum;
}

// e to the power x.
double Exp(double x)
{
    const double LN2 = 0.69314718055994530942;
    const double k = std::floor(x / LN2 + 0.5);
    const double r = x - k * LN2;
    double term = 1.0;
    double sum = 1.0;
    for (int i = 1; i <= 14; i++) {
        term *= r / i;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

// Decay from 1 toward 0 with time constant tau, both in seconds.
double Decay(double t, double tau)
{
    return Exp(-t / tau);
}

// The noise source: a 32-bit xorshift generator with a fixed seed, giving -1 .. 1.
struct Noise {
    uint32_t state;
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// One-pole high-pass filter; keep is the share of the previous output kept (0 .. 1).
struct HighPass {
    double keep;
    double lastIn = 0.0;
    double lastOut = 0.0;
    double Run(double in)
    {
        lastOut = keep * (lastOut + in - lastIn);
        lastIn = in;
        return lastOut;
    }
};

// Square wave of frequency hz at time t, -1 or 1.
double Square(double hz, double t)
{
    const double phase = hz * t - std::floor(hz * t);
    return phase < 0.5 ? 1.0 : -1.0;
}

// The six detuned squares of an analogue cymbal, in Hz.
const double METAL_HZ[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

double Metal(double t, double scale)
{
    double sum = 0.0;
    for (double hz : METAL_HZ)
        sum += Square(hz * scale, t);
    return sum / 6.0;
}

// Scales a rendered signal to the given peak (in 8-bit steps) and rounds it to frames.
std::vector<int8_t> Quantise(const std::vector<double>& signal, double peak)
{
    double most = 0.0;
    for (double v : signal)
        most = std::fmax(most, std::fabs(v));
    std::vector<int8_t> frames(signal.size(), 0);
    if (most == 0.0)
        return frames;
    for (size_t i = 0; i < signal.size(); i++)
        frames[i] = static_cast<int8_t>(std::lround(signal[i] * peak / most));
    return frames;
}

// A one-shot sample: the first two frames are silent, as trackers expect of samples without a
// loop, the last fifth fades out so that the end does not click, and the count is even.
ComposeSample OneShot(const char* name, std::vector<double> signal, double peak, int volume)
{
    const size_t fade = signal.size() / 5;
    for (size_t i = 0; i < fade; i++)
        signal[signal.size() - 1 - i] *= 0.5 - 0.5 * Sine(0.25 + 0.5 * static_cast<double>(i) / fade);
    std::vector<int8_t> frames = Quantise(signal, peak);
    if (frames.size() % 2 != 0)
        frames.push_back(0);
    frames[0] = 0;
    frames[1] = 0;
    return ComposeSample{name, std::move(frames), 0, volume, 0, 0};
}

// A looping sample: frames [loopStart, end) repeat.
ComposeSample Looped(const char* name, std::vector<int8_t> frames, int volume, int loopStart)
{
    const int loopLength = static_cast<int>(frames.size()) - loopStart;
    return ComposeSample{name, std::move(frames), 0, volume, loopStart, loopLength};
}

// Kick drum: a sine falling from about 400 Hz to 46 Hz in some 0.1 s, softly saturated, with a
// noise click.
double KickAt(double t, double& phase, Noise& noise)
{
    const double hz = 46.0 + 130.0 * Decay(t, 0.035) + 220.0 * Decay(t, 0.004);
    phase += hz / DRUM_RATE;
    const double body = 1.6 * Sine(phase) * Decay(t, 0.14);
    const double saturated = body / (1.0 + 0.45 * std::fabs(body));
    return saturated + 0.35 * noise.Next() * Decay(t, 0.002);
}

std::vector<double> Kick(double seconds)
{
    const int count = static_cast<int>(seconds * DRUM_RATE);
    std::vector<double> out(count);
    double phase = 0.0;
    Noise noise{0x4B49434Bu};
    for (int n = 0; n < count; n++)
        out[n] = KickAt(n / DRUM_RATE, phase, noise);
    return out;
}

// Snare drum: a pitched body near 180 Hz under a longer burst of bright noise.
std::vector<double> Snare()
{
    const int count = static_cast<int>(0.3 * DRUM_RATE);
    std::vector<double> out(count);
    double phase = 0.0;
    Noise noise{0x534E4152u};
    HighPass bright{0.75};
    for (int n = 0; n < count; n++) {
        const double t = n / DRUM_RATE;
        phase += (175.0 + 70.0 * Decay(t, 0.02)) / DRUM_RATE;
        const double body = 0.75 * Sine(phase) * Decay(t, 0.055);
        const double rattle = 0.8 * bright.Run(noise.Next()) * Decay(t, 0.065);
        out[n] = body + rattle;
    }
    return out;
}

// Hi-hat: noise and cymbal squares through two high-pass stages; tau in seconds.
std::vector<double> Hat(double seconds, double tau, uint32_t seed)
{
    const int count = static_cast<int>(seconds * DRUM_RATE);
    std::vector<double> out(count);
    Noise noise{seed};
    HighPass first{0.4};
    HighPass second{0.45};
    for (int n = 0; n < count; n++) {
        const double t = n / DRUM_RATE;
        const double source = 0.7 * noise.Next() + 0.5 * Metal(t, 3.1);
        const double attack = t < 0.001 ? t / 0.001 : 1.0;
        out[n] = second.Run(first.Run(source)) * attack * Decay(t, tau);
    }
    return out;
}

// Kick with a crash cymbal on top, for the first beat of a section on the single drum channel.
std::vector<double> KickCrash()
{
    const double seconds = 1.5;
    std::vector<double> out = Kick(seconds);
    Noise noise{0x43524153u};
    HighPass airy{0.8};
    for (size_t n = 0; n < out.size(); n++) {
        const double t = n / DRUM_RATE;
        const double source = 0.8 * noise.Next() + 0.4 * Metal(t, 2.3);
        const double swell = t < 0.004 ? t / 0.004 : 1.0;
        out[n] = 0.8 * out[n] + 0.75 * airy.Run(source) * swell * Decay(t, 0.45);
    }
    return out;
}

// Envelope that starts at 1 and settles at sustain when frame n reaches frame end, flat there.
double Settle(int n, int end, double sustain)
{
    if (n >= end)
        return sustain;
    const double left = 1.0 - static_cast<double>(n) / end;
    return sustain + (1.0 - sustain) * left * left;
}

// Linear rise over the first frames of a note, against clicks.
double Rise(int n, int frames)
{
    return n < frames ? static_cast<double>(n) / frames : 1.0;
}

// Bass: 128 frames a period (C-2 plays C two octaves below middle C), a square-leaning sawtooth
// whose brightness and level fall during the first 2048 frames, then one period loops.
ComposeSample Bass()
{
    const int PERIOD = 128;
    const int ATTACK = 16 * PERIOD;
    std::vector<double> out(ATTACK + PERIOD);
    for (int n = 0; n < static_cast<int>(out.size()); n++) {
        const double cutoff = 6.0 + 22.0 * Settle(n, ATTACK, 0.0);  // in harmonics
        double sum = 0.0;
        for (int k = 1; k <= 40; k++) {
            const double ratio = k / cutoff;
            const double weight = 1.0 / (1.0 + ratio * ratio * ratio * ratio);
            const double amplitude = (k % 2 == 1 ? 1.8 : 1.0) / k;
            sum += weight * amplitude * Sine(static_cast<double>(k) * n / PERIOD);
        }
        out[n] = sum * Rise(n, 24) * Settle(n, ATTACK, 0.7);
    }
    return Looped("bass", Quantise(out, 118.0), 38, ATTACK);
}

// Lead: 32 frames a period (C-2 plays middle C), a pulse whose width swings between 13% and 37%
// once every 2048 frames; that swing is the loop.
ComposeSample Lead()
{
    const int PERIOD = 32;
    const int ATTACK = 32 * PERIOD;
    const int SWING = 64 * PERIOD;
    std::vector<double> out(ATTACK + SWING);
    for (int n = 0; n < static_cast<int>(out.size()); n++) {
        const double width = 0.25 + 0.12 * Sine(static_cast<double>(n % SWING) / SWING);
        double sum = 0.0;
        for (int k = 1; k <= 15; k++)
            sum += Sine(0.5 * k * width) / k * Sine(static_cast<double>(k) * n / PERIOD + 0.25);
        out[n] = sum * Rise(n, 32) * Settle(n, ATTACK, 0.8);
    }
    return Looped("lead", Quantise(out, 112.0), 32, ATTACK);
}

// Chip chord voice for arpeggios: a plain square, 32 frames a period (C-2 plays middle C),
// falling to 55% in 512 frames, then one period loops.
ComposeSample Chip()
{
    const int PERIOD = 32;
    const int ATTACK = 16 * PERIOD;
    std::vector<double> out(ATTACK + PERIOD);
    for (int n = 0; n < static_cast<int>(out.size()); n++) {
        const double square = (n % PERIOD) < PERIOD / 2 ? 1.0 : -1.0;
        out[n] = square * Rise(n, 8) * Settle(n, ATTACK, 0.55);
    }
    return Looped("chip chord", Quantise(out, 100.0), 26, ATTACK);
}

// A whole chord on one channel: four soft sawtooth tones (root, fifth, octave and a third above
// it, semitones given) and a slightly sharp copy of each. Every oscillator makes a whole number
// of cycles in the 8192-frame loop, so the loop joins without a click; at C-2 the root is the C
// below middle C. The first 4096 frames swell in.
ComposeSample Pad(const char* name, const int semitones[4])
{
    const int LOOP = 8192;
    const int SWELL = 4096;
    const double ROOT_CYCLES = LOOP * 130.8128 / TONAL_RATE;  // cycles of C3 in one loop
    const double LEVEL[4] = {1.0, 0.8, 0.7, 0.7};
    int cycles[4];
    for (int i = 0; i < 4; i++)
        cycles[i] = static_cast<int>(std::lround(ROOT_CYCLES * std::pow(2.0, semitones[i] / 12.0)));
    std::vector<double> out(SWELL + LOOP);
    for (int n = 0; n < static_cast<int>(out.size()); n++) {
        const double position = static_cast<double>(n % LOOP) / LOOP;
        double sum = 0.0;
        for (int i = 0; i < 4; i++) {
            for (int k = 1; k <= 6; k++) {
                const double amplitude = LEVEL[i] / (k * std::sqrt(static_cast<double>(k)));
                sum += amplitude * Sine(position * k * cycles[i]);
                sum += 0.6 * amplitude * Sine(position * k * (cycles[i] + 1) + 0.3 * i);
            }
        }
        const double swell = n < SWELL ? 0.5 - 0.5 * Sine(0.25 + 0.5 * n / SWELL) : 1.0;
        out[n] = sum * swell;
    }
    return Looped(name, Quantise(out, 110.0), 34, SWELL);
}

}  // namespace

std::vector<ComposeSample> ComposeSamples()
{
    static const int MINOR[4] = {0, 7, 12, 15};
    static const int MAJOR[4] = {0, 7, 12, 16};
    std::vector<ComposeSample> samples;
    samples.push_back(OneShot("kick", Kick(0.4), 120.0, 36));
    samples.push_back(OneShot("snare", Snare(), 118.0, 34));
    samples.push_back(OneShot("closed hat", Hat(0.09, 0.018, 0x48415431u), 110.0, 26));
    samples.push_back(OneShot("open hat", Hat(0.45, 0.12, 0x48415432u), 110.0, 24));
    samples.push_back(OneShot("kick + crash", KickCrash(), 120.0, 36));
    samples.push_back(Bass());
    samples.push_back(Lead());
    samples.push_back(Pad("pad minor", MINOR));
    samples.push_back(Pad("pad major", MAJOR));
    samples.push_back(Chip());
    return samples;
}
