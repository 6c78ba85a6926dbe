#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The plug-in's two impulse responses, synthesised from filter models so that the embedded
// files can be rebuilt bit for bit from this code.
namespace ImpulseResponseDesign
{
constexpr int sampleRate = 48000;

// What a response must satisfy; the synthesis is tuned until the file meets it exactly.
struct ResponseTarget
{
    int numFrames;
    int peakFrame;
    float peakValue;
    int energyFrame; // first frame at which the running energy reaches 99 % of the total
};

constexpr ResponseTarget microphoneTarget { 648, 5, -1.0f, 217 };
constexpr ResponseTarget speakerTarget { 3759, 0, 1.0f, 272 };

struct StereoResponse
{
    std::vector<float> left, right;
};

// Small electret capsule: thin low end, bright presence lift and a short capsule ring.
StereoResponse makeMicrophoneResponse();

// Small driver in a small box: band-limited, a boxy low-mid hump and a ringing cabinet.
StereoResponse makeSpeakerResponse();

// First frame at which the running energy of samples reaches fraction of its total.
int energyFrame (const std::vector<float>& samples, double fraction = 0.99);

// RIFF WAVE bytes: 32-bit float stereo with JUNK, "fmt ", fact, bext, acid and data chunks.
std::vector<std::uint8_t> makeWaveFile (const StereoResponse& response);

struct NamedFile
{
    std::string fileName;
    std::vector<std::uint8_t> bytes;
};

// "MicIR.wav" and "SpeakerIR.wav" as they are embedded.
std::vector<NamedFile> makeResponseFiles();
} // namespace ImpulseResponseDesign
