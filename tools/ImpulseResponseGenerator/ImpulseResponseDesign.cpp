/*
 * Designs two impulse responses numerically and packs them into WAVE files held in memory.
 * synthesise sends one short pulse through a model's body filters, lets resonators ring on the
 * result and hands both signals to finish, which aligns, fades and scales them. The one free
 * parameter is the ringing gain: gainReaching searches for it by running finish repeatedly until
 * energyFrame lands on the target. A model that misses its target raises std::logic_error, so no
 * bytes are produced for it. makeWaveFile then serialises the samples through ByteWriter; nothing
 * depends on a clock or random numbers.
 */
#include "ImpulseResponseDesign.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ImpulseResponseDesign
{
namespace
{
using Signal = std::vector<double>;

constexpr double pi = 3.14159265358979323846;

enum class Shape
{
    lowPass,
    highPass,
    peak,
    bandPass
};

struct FilterSpec
{
    Shape shape;
    double frequency, q, gainDb;
};

// A response is an excitation pulse through a filter cascade (the direct sound) plus
// band-pass resonators fed by that sound (the ringing), mixed so that the target is met.
struct ResponseModel
{
    std::vector<FilterSpec> body;
    std::vector<FilterSpec> modes; // gainDb is each resonator's weight in the ringing
    // Applied once the peak is on its frame: a response cut at its peak keeps the low-frequency
    // residue of the missing onset, which a small driver could never reproduce.
    std::vector<FilterSpec> afterCut;
    double fadeStart; // fraction of the length where the closing fade begins
    ResponseTarget target;
};

// Leaves the converter's band-limited pulse some room before it, so the onset is smooth.
constexpr int excitationDelay = 16;

// The three rings share nearly the same bandwidth, frequency / q: 10500 / 115, 6200 / 68 and 2900
// / 32 all give about 91 Hz. They therefore die away at the same rate, with a time constant of 1 /
// (pi * 91) s, about 3.5 ms or 168 frames. Changing a frequency without its q changes how long
// that ring lasts.
const ResponseModel microphoneModel {
    {
        { Shape::highPass, 240.0, 0.75, 0.0 }, // small capsule: little low end
        { Shape::peak, 900.0, 0.8, -3.0 },     // lean low mids
        { Shape::peak, 5500.0, 1.6, 5.0 },     // presence lift
        { Shape::peak, 10500.0, 3.5, 6.0 },    // capsule resonance
        { Shape::lowPass, 18000.0, 0.8, 0.0 },
    },
    {
        { Shape::bandPass, 10500.0, 115.0, 0.0 }, // capsule and housing rings
        { Shape::bandPass, 6200.0, 68.0, -4.0 },
        { Shape::bandPass, 2900.0, 32.0, -10.0 },
    },
    {},
    0.62,
    microphoneTarget,
};

// Here the mode bandwidth grows with frequency, from 420 / 25 = 16.8 Hz to 2450 / 50 = 49 Hz, so
// the low modes outlast the high ones: time constants of about 19 ms against 6.5 ms.
const ResponseModel speakerModel {
    {
        { Shape::highPass, 280.0, 1.4, 0.0 }, // small driver's resonance in a closed box
        { Shape::peak, 650.0, 1.5, 5.0 },     // boxy hump
        { Shape::peak, 1800.0, 2.0, 3.0 },
        { Shape::peak, 3300.0, 3.0, 6.0 },    // cone break-up
        { Shape::lowPass, 4800.0, 0.9, 0.0 }, // steep top end
        { Shape::lowPass, 6500.0, 0.6, 0.0 },
    },
    {
        { Shape::bandPass, 420.0, 25.0, 0.0 }, // cabinet modes
        { Shape::bandPass, 780.0, 40.0, -2.0 },
        { Shape::bandPass, 1400.0, 45.0, -5.0 },
        { Shape::bandPass, 2450.0, 50.0, -8.0 },
    },
    {
        { Shape::highPass, 250.0, 0.7, 0.0 },
    },
    0.64,
    speakerTarget,
};

// Coefficients already divided by a0, which is why a0 itself is not kept.
struct Biquad
{
    double b0, b1, b2, a1, a2;
};

Biquad makeBiquad (const FilterSpec& spec)
{
    const auto w0 = 2.0 * pi * spec.frequency / sampleRate;
    const auto cosW0 = std::cos (w0);
    const auto alpha = std::sin (w0) / (2.0 * spec.q);
    // Holds half of the decibels, because a peak's gain at its centre is alpha * amplitude over
    // alpha / amplitude, that is amplitude squared: 6 dB gives 1.41 here and 2.0 at the centre.
    const auto amplitude = std::pow (10.0, spec.gainDb / 40.0);
    double b0 = 0, b1 = 0, b2 = 0, a0 = 1 + alpha, a1 = -2 * cosW0, a2 = 1 - alpha;

    switch (spec.shape)
    {
        case Shape::lowPass:
            b0 = b2 = (1 - cosW0) / 2;
            b1 = 1 - cosW0;
            break;
        case Shape::highPass:
            b0 = b2 = (1 + cosW0) / 2;
            b1 = -(1 + cosW0);
            break;
        case Shape::peak:
            b0 = 1 + alpha * amplitude;
            b1 = -2 * cosW0;
            b2 = 1 - alpha * amplitude;
            a0 = 1 + alpha / amplitude;
            a2 = 1 - alpha / amplitude;
            break;
        case Shape::bandPass: // unity gain at the centre
            b0 = alpha;
            b2 = -alpha;
            break;
    }

    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}

// Starts from silence and returns as many samples as it gets, so whatever still rings past the end
// is dropped.
Signal applyFilter (const Signal& input, const FilterSpec& spec)
{
    const auto f = makeBiquad (spec);
    Signal output (input.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    for (size_t n = 0; n < input.size(); ++n)
    {
        const auto y = f.b0 * input[n] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        // The older values must be saved before x1 and y1 are overwritten.
        x2 = x1;
        x1 = input[n];
        y2 = y1;
        y1 = y;
        output[n] = y;
    }

    return output;
}

// The converter's anti-aliasing: a short Blackman-windowed sinc around excitationDelay.
Signal makeExcitation (size_t length)
{
    // The window falls to zero at k = -4 and 4 (0.42 - 0.5 + 0.08), so the pulse effectively fills
    // frames 13 to 19. halfWidth must not exceed excitationDelay, or the index below would become
    // negative.
    constexpr int halfWidth = 4;
    constexpr double cutoff = 20000.0 / sampleRate;
    Signal pulse (length, 0.0);

    for (int k = -halfWidth; k <= halfWidth; ++k)
    {
        const auto sinc = k == 0 ? 1.0 : std::sin (2 * pi * cutoff * k) / (2 * pi * cutoff * k);
        const auto phase = pi * (k + halfWidth) / halfWidth;
        const auto window = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2 * phase);
        pulse[(size_t) (excitationDelay + k)] = 2 * cutoff * sinc * window;
    }

    return pulse;
}

Signal filterCascade (Signal signal, const std::vector<FilterSpec>& cascade)
{
    for (const auto& spec : cascade)
        signal = applyFilter (signal, spec);

    return signal;
}

// The modes run in parallel, each fed by body and not by the previous mode. Weights are amplitude
// ratios: -4 dB adds a resonance at 0.63 of its level.
Signal ringingOf (const Signal& body, const std::vector<FilterSpec>& modes)
{
    Signal ringing (body.size(), 0.0);

    for (const auto& mode : modes)
    {
        const auto resonance = applyFilter (body, mode);
        const auto weight = std::pow (10.0, mode.gainDb / 20.0);

        for (size_t n = 0; n < ringing.size(); ++n)
            ringing[n] += weight * resonance[n];
    }

    return ringing;
}

// Of equally large samples the first wins; an empty signal gives 0.
size_t peakIndex (const Signal& signal)
{
    size_t peak = 0;

    for (size_t n = 1; n < signal.size(); ++n)
        if (std::abs (signal[n]) > std::abs (signal[peak]))
            peak = n;

    return peak;
}

// Mixes in the ringing, moves the peak to its frame, fades the end and scales the peak.
std::vector<float> finish (const Signal& body, const Signal& ringing, double ringingGain,
                           const ResponseModel& model)
{
    const auto& target = model.target;
    Signal mixed (body.size());

    for (size_t n = 0; n < mixed.size(); ++n)
        mixed[n] = body[n] + ringingGain * ringing[n];

    // synthesise adds 2 * excitationDelay spare frames, so start may lie between 0 and 32. A
    // microphone peak at frame 20, for example, gives 20 - 5 = 15. The signed type lets a peak
    // that comes too early show up as a negative start.
    const auto start = (long) peakIndex (mixed) - target.peakFrame;

    if (start < 0 || start + target.numFrames > (long) mixed.size())
        throw std::logic_error ("response model does not fit its length");

    // Filtering comes before the fade so that the fade also takes down the filter's own tail.
    auto cut = filterCascade (Signal (mixed.begin() + start, mixed.begin() + start + target.numFrames),
                              model.afterCut);
    // For the microphone 0.62 * 648 gives frame 401: the raised cosine is 1 there and about
    // 0.00004 at frame 647, so the response ends without a step.
    const auto fadeFrame = (int) (model.fadeStart * target.numFrames);

    for (int n = fadeFrame + 1; n < target.numFrames; ++n)
        cut[(size_t) n] *= 0.5 * (1 + std::cos (pi * (n - fadeFrame) / (target.numFrames - fadeFrame)));

    // afterCut may reshape the onset. If another sample became the largest, the scaling below
    // would lift it beyond the target peak.
    if (peakIndex (cut) != (size_t) target.peakFrame)
        throw std::logic_error ("peak moved off its frame");

    // Dividing by the signed sample also settles the polarity: the microphone's peak becomes -1
    // whichever sign it had.
    const auto scale = target.peakValue / cut[(size_t) target.peakFrame];
    std::vector<float> samples (cut.size());

    for (size_t n = 0; n < cut.size(); ++n)
        samples[n] = (float) (cut[n] * scale);

    // The scaled product may be off by a rounding step; this makes the peak exact.
    samples[(size_t) target.peakFrame] = target.peakValue;
    return samples;
}

// Smallest ringing gain whose finished response reaches 99 % of its energy at frame or later.
double gainReaching (int frame, const Signal& body, const Signal& ringing, const ResponseModel& model)
{
    // Each probe measures the finished float samples, since alignment, fade and rounding all
    // affect where the energy frame falls.
    auto reaches = [&] (double gain) { return energyFrame (finish (body, ringing, gain, model)) >= frame; };

    double low = 0, high = 1;

    // Widens the bracket until high meets the target. low can stay at 0 because synthesise has
    // already checked that no ringing at all falls short.
    for (int i = 0; i < 64 && !reaches (high); ++i)
        high *= 2;

    // Keeps high on the side that reaches frame and low on the side that does not; 100 halvings
    // use up a double's 53 bits of precision.
    for (int i = 0; i < 100; ++i)
    {
        const auto middle = 0.5 * (low + high);
        (reaches (middle) ? high : low) = middle;
    }

    return high;
}

StereoResponse synthesise (const ResponseModel& model)
{
    const auto length = (size_t) (model.target.numFrames + 2 * excitationDelay);
    const auto body = filterCascade (makeExcitation (length), model.body);
    const auto ringing = ringingOf (body, model.modes);

    if (energyFrame (finish (body, ringing, 0.0, model)) >= model.target.energyFrame)
        throw std::logic_error ("direct sound alone lasts too long");

    // The middle of the gains that meet the target keeps float rounding away from its edges.
    const auto gain = 0.5
                      * (gainReaching (model.target.energyFrame, body, ringing, model)
                         + gainReaching (model.target.energyFrame + 1, body, ringing, model));
    auto samples = finish (body, ringing, gain, model);

    // The search relies on more ringing moving the energy frame later; this confirms the outcome
    // on the final samples.
    if (energyFrame (samples) != model.target.energyFrame)
        throw std::logic_error ("energy target not met");

    return { samples, samples };
}

struct ByteWriter
{
    std::vector<std::uint8_t> bytes;

    void tag (const char* fourCharacters) { bytes.insert (bytes.end(), fourCharacters, fourCharacters + 4); }
    void zeros (size_t count) { bytes.insert (bytes.end(), count, 0); }
    void text (const char* characters)
    {
        bytes.insert (bytes.end(), characters, characters + std::strlen (characters));
    }

    // Shifting writes the low byte first on any host, as RIFF requires; bits above the lowest 16
    // are dropped.
    void u16 (std::uint32_t value)
    {
        for (int i = 0; i < 2; ++i)
            bytes.push_back ((std::uint8_t) (value >> (8 * i)));
    }

    void u32 (std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((std::uint8_t) (value >> (8 * i)));
    }

    void f32 (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        u32 (bits);
    }
};

// The parts must add up to the announced size: 320 + 10 + 8 + 264 = 602 bytes. Date and time are
// fixed text, so a rebuild yields the same bytes.
void writeBroadcastDescription (ByteWriter& out)
{
    constexpr size_t descriptionOriginatorAndReference = 256 + 32 + 32;
    constexpr size_t timeReferenceVersionUmidAndReserved = 8 + 2 + 64 + 190;
    out.tag ("bext");
    out.u32 (602);
    out.zeros (descriptionOriginatorAndReference);
    out.text ("2023-06-12");
    out.text ("10:41:27");
    out.zeros (timeReferenceVersionUmidAndReserved);
}

void writeAcidChunk (ByteWriter& out)
{
    out.tag ("acid");
    out.u32 (24);
    out.u32 (1);      // one-shot
    out.u16 (60);     // root note
    out.u16 (0x8000); // reserved, as written by the common tools
    out.f32 (0.0f);
    out.u32 (0); // beats
    out.u16 (4); // meter 4/4
    out.u16 (4);
    out.f32 (120.0f);
}
} // namespace

// Both sums add the same squares in the same order, so a fraction up to 1 is reached by the last
// frame at the latest. Silence and an empty vector both give 0.
int energyFrame (const std::vector<float>& samples, double fraction)
{
    double total = 0;

    for (auto s : samples)
        total += (double) s * s;

    double running = 0;

    for (size_t n = 0; n < samples.size(); ++n)
    {
        running += (double) samples[n] * samples[n];

        if (running >= fraction * total)
            return (int) n;
    }

    return (int) samples.size();
}

// right must hold at least as many samples as left, whose size sets the frame count.
std::vector<std::uint8_t> makeWaveFile (const StereoResponse& response)
{
    constexpr std::uint32_t channels = 2, bytesPerSample = 4;
    const auto frames = (std::uint32_t) response.left.size();
    const auto dataSize = frames * channels * bytesPerSample;

    ByteWriter out;
    out.tag ("RIFF");
    // Counts everything after this field, so a chunk added or resized below must be changed here
    // too. For 648 frames dataSize is 5184 and the sum 5910, in a file of 5918 bytes. All chunk
    // sizes are even, so no pad bytes are needed.
    out.u32 (4 + (8 + 28) + (8 + 16) + (8 + 4) + (8 + 602) + (8 + 24) + (8 + dataSize));
    out.tag ("WAVE");
    out.tag ("JUNK");
    out.u32 (28);
    out.zeros (28);
    out.tag ("fmt ");
    out.u32 (16);
    out.u16 (3); // IEEE float
    out.u16 (channels);
    out.u32 (sampleRate);
    out.u32 (sampleRate * channels * bytesPerSample);
    out.u16 (channels * bytesPerSample);
    out.u16 (8 * bytesPerSample);
    out.tag ("fact");
    out.u32 (4);
    out.u32 (frames);
    writeBroadcastDescription (out);
    writeAcidChunk (out);
    out.tag ("data");
    out.u32 (dataSize);

    for (size_t n = 0; n < frames; ++n)
    {
        out.f32 (response.left[n]);
        out.f32 (response.right[n]);
    }

    return out.bytes;
}

StereoResponse makeMicrophoneResponse()
{
    return synthesise (microphoneModel);
}

StereoResponse makeSpeakerResponse()
{
    return synthesise (speakerModel);
}

std::vector<NamedFile> makeResponseFiles()
{
    return { { "MicIR.wav", makeWaveFile (makeMicrophoneResponse()) },
             { "SpeakerIR.wav", makeWaveFile (makeSpeakerResponse()) } };
}
} // namespace ImpulseResponseDesign
