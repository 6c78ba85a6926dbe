#include "BinaryData.h"
#include "ImpulseResponseDesign.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
struct Resource
{
    const char* name;
    const char* fileName;
};

// The order of the embedded list.
const Resource expectedResources[] = {
    { "Alien_Geiger_Percussion_GlimberryBastowhelmPreset",
      "Alien Geiger Percussion.GlimberryBastowhelmPreset" },
    { "Artifact_Boing_GlimberryBastowhelmPreset", "Artifact Boing.GlimberryBastowhelmPreset" },
    { "GORVY_LEAVE_IT_ALONE_GlimberryBastowhelmPreset", "GORVY LEAVE IT ALONE.GlimberryBastowhelmPreset" },
    { "Cabinet_Crunch_GlimberryBastowhelmPreset", "Cabinet Crunch.GlimberryBastowhelmPreset" },
    { "Drumth_GlimberryBastowhelmPreset", "Drumth.GlimberryBastowhelmPreset" },
    { "Flicker_GlimberryBastowhelmPreset", "Flicker.GlimberryBastowhelmPreset" },
    { "Industrial_GlimberryBastowhelmPreset", "Industrial.GlimberryBastowhelmPreset" },
    { "Init_GlimberryBastowhelmPreset", "Init.GlimberryBastowhelmPreset" },
    { "Melody_Mover_GlimberryBastowhelmPreset", "Melody Mover.GlimberryBastowhelmPreset" },
    { "Offbeat_Offering_GlimberryBastowhelmPreset", "Offbeat Offering.GlimberryBastowhelmPreset" },
    { "Pad__This__Reverb_GlimberryBastowhelmPreset", "Pad + This + Reverb.GlimberryBastowhelmPreset" },
    { "Singing_Drums_GlimberryBastowhelmPreset", "Singing Drums.GlimberryBastowhelmPreset" },
    { "Sorrow_Skip_GlimberryBastowhelmPreset", "Sorrow Skip.GlimberryBastowhelmPreset" },
    { "Spectral_Shaker_GlimberryBastowhelmPreset", "Spectral Shaker.GlimberryBastowhelmPreset" },
    { "Suspiciously_Nice_Stuff_GlimberryBastowhelmPreset",
      "Suspiciously Nice Stuff.GlimberryBastowhelmPreset" },
    { "ZibFi_Piano_GlimberryBastowhelmPreset", "Zib-Fi Piano.GlimberryBastowhelmPreset" },
    { "MicIR_wav", "MicIR.wav" },
    { "SpeakerIR_wav", "SpeakerIR.wav" },
    { "LICENSE_md", "LICENSE.md" },
    { "README_md", "README.md" },
    { "KavivanarRegular_ttf", "Kavivanar-Regular.ttf" },
    { "Line1_svg", "Line1.svg" },
    { "Line2_svg", "Line2.svg" },
    { "Microphone3_svg", "Microphone3.svg" },
    { "Microphone2_svg", "Microphone2.svg" },
    { "Arrow_left_svg", "Arrow_left.svg" },
    { "Arrow_right_svg", "Arrow_right.svg" },
    { "LogoFillWhite_svg", "LogoFillWhite.svg" },
    { "Delete_svg", "Delete.svg" },
    { "Info_svg", "Info.svg" },
    { "LogoLicence_svg", "LogoLicence.svg" },
    { "book_svg", "book.svg" },
    { "Randomize_svg", "Randomize.svg" },
    { "Save_svg", "Save.svg" },
    { "zoom_svg", "zoom.svg" },
};

juce::MemoryBlock embedded (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

juce::File sourceFileNamed (const char* fileName)
{
    const auto found
        = juce::File (GLIMBERRY_RESOURCES_DIR).findChildFiles (juce::File::findFiles, true, fileName);
    return found.isEmpty() ? juce::File() : found.getFirst();
}

TEST (BinaryData, ListsTheResourcesInOrderWithTheirFileNames)
{
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (expectedResources));

    for (size_t i = 0; i < std::size (expectedResources); ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expectedResources[i].name) << "index " << i;
        EXPECT_STREQ (BinaryData::originalFilenames[i], expectedResources[i].fileName) << "index " << i;
    }
}

TEST (BinaryData, EveryResourceIsItsSourceFileFollowedByAZeroByte)
{
    for (const auto& resource : expectedResources)
    {
        SCOPED_TRACE (resource.name);
        int size = -1;
        const auto* data = BinaryData::getNamedResource (resource.name, size);
        ASSERT_NE (data, nullptr);

        juce::MemoryBlock source;
        ASSERT_TRUE (sourceFileNamed (resource.fileName).loadFileAsData (source));
        ASSERT_EQ ((size_t) size, source.getSize());
        EXPECT_EQ (std::memcmp (data, source.getData(), source.getSize()), 0);
        EXPECT_EQ (data[size], 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (resource.name), resource.fileName);
    }
}

TEST (BinaryData, MicrophoneResponseIsFoundByItsFullResourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("MicIR_wav", size);

    ASSERT_EQ (data, BinaryData::MicIR_wav);
    EXPECT_EQ (size, 5918);
    EXPECT_EQ (BinaryData::MicIR_wavSize, 5918);
    EXPECT_EQ (std::string (data, 4), "RIFF");
}

TEST (BinaryData, NamesThatAreNoResourceNameGiveNullAndSizeZero)
{
    const char* const names[] = { "MicIR",     "micir_wav", "MICIR_WAV", "MicIR_wav ", " MicIR_wav",
                                  "MicIR.wav", "Init",      "zoom_SVG",  "",           nullptr };

    for (const auto* name : names)
    {
        SCOPED_TRACE (name == nullptr ? "null" : name);
        int size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
    }
}

TEST (BinaryData, OriginalFileNameNeedsTheExactResourceName)
{
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Init_GlimberryBastowhelmPreset"),
                  "Init.GlimberryBastowhelmPreset");

    for (const auto* name :
         { "Init", "init_GlimberryBastowhelmPreset", "Init.GlimberryBastowhelmPreset", "" })
        EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr) << name;
}

// The lookup compares hashes only, each byte counted as a signed value: "we\xFA" adds
// 31 * 'e' - 6 where "wav" adds 31 * 'a' + 'v', so the two names hash alike; with unsigned bytes
// the twin "w`\x95" would collide instead.
TEST (BinaryData, LookupHashesNameBytesAsSignedValues)
{
    int size = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("MicIR_we\xFA", size), BinaryData::MicIR_wav);
    EXPECT_EQ (size, BinaryData::MicIR_wavSize);

    EXPECT_EQ (BinaryData::getNamedResource ("MicIR_w`\x95", size), nullptr);
    EXPECT_EQ (size, 0);
}

//==============================================================================
struct ResponseCase
{
    const char* resourceName;
    const char* fileName;
    int frames;
    int peakFrame;
    float peak;
    int energyFrame;
};

std::ostream& operator<< (std::ostream& out, const ResponseCase& c)
{
    return out << c.resourceName;
}

template <typename Case>
std::string resourceNameOf (const testing::TestParamInfo<Case>& info)
{
    return info.param.resourceName;
}

std::uint32_t littleEndian (const juce::MemoryBlock& bytes, size_t offset, int numBytes)
{
    std::uint32_t value = 0;

    for (int i = numBytes - 1; i >= 0; --i)
        value = (value << 8) | (std::uint8_t) bytes[offset + (size_t) i];

    return value;
}

struct Chunk
{
    std::string id;
    std::uint32_t size;
    size_t body;
};

std::vector<Chunk> chunksOf (const juce::MemoryBlock& file)
{
    std::vector<Chunk> chunks;

    for (size_t offset = 12; offset + 8 <= file.getSize();)
    {
        const auto size = littleEndian (file, offset + 4, 4);
        chunks.push_back (
            { std::string (static_cast<const char*> (file.getData()) + offset, 4), size, offset + 8 });
        offset += 8 + size + (size & 1);
    }

    return chunks;
}

bool allZero (const juce::MemoryBlock& bytes, size_t from, size_t to)
{
    for (auto i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;

    return true;
}

juce::AudioBuffer<float> decode (const juce::MemoryBlock& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file, false)));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> samples ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&samples, 0, samples.getNumSamples(), 0, true, true);
    return samples;
}

int frameReaching99PercentOfEnergy (const float* x, int n)
{
    double total = 0, running = 0;

    for (int i = 0; i < n; ++i)
        total += (double) x[i] * x[i];

    for (int i = 0; i < n; ++i)
    {
        running += (double) x[i] * x[i];

        if (running >= 0.99 * total)
            return i;
    }

    return n;
}

class EmbeddedResponse : public testing::TestWithParam<ResponseCase>
{
protected:
    const juce::MemoryBlock file = embedded (GetParam().resourceName);
};

TEST_P (EmbeddedResponse, ChunksStandInOrderWithTheirSizesAndFields)
{
    const auto& expected = GetParam();
    ASSERT_GE (file.getSize(), 12u);
    EXPECT_EQ (std::string (static_cast<const char*> (file.getData()), 4), "RIFF");
    EXPECT_EQ (littleEndian (file, 4, 4), file.getSize() - 8);
    EXPECT_EQ (std::string (static_cast<const char*> (file.getData()) + 8, 4), "WAVE");

    const auto chunks = chunksOf (file);
    const std::vector<std::pair<std::string, std::uint32_t>> expectedChunks {
        { "JUNK", 28 },  { "fmt ", 16 }, { "fact", 4 },
        { "bext", 602 }, { "acid", 24 }, { "data", (std::uint32_t) expected.frames * 8 }
    };
    ASSERT_EQ (chunks.size(), expectedChunks.size());

    for (size_t i = 0; i < chunks.size(); ++i)
    {
        EXPECT_EQ (chunks[i].id, expectedChunks[i].first);
        EXPECT_EQ (chunks[i].size, expectedChunks[i].second) << chunks[i].id;
    }

    EXPECT_EQ (chunks.back().body + chunks.back().size, file.getSize());
    EXPECT_TRUE (allZero (file, chunks[0].body, chunks[0].body + 28));

    const auto format = chunks[1].body;
    EXPECT_EQ (littleEndian (file, format, 2), 3u); // IEEE float
    EXPECT_EQ (littleEndian (file, format + 2, 2), 2u);
    EXPECT_EQ (littleEndian (file, format + 4, 4), 48000u);
    EXPECT_EQ (littleEndian (file, format + 8, 4), 384000u);
    EXPECT_EQ (littleEndian (file, format + 12, 2), 8u);
    EXPECT_EQ (littleEndian (file, format + 14, 2), 32u);
    EXPECT_EQ (littleEndian (file, chunks[2].body, 4), (std::uint32_t) expected.frames);

    // The broadcast description holds an origination date and time and nothing else.
    const auto description = chunks[3].body;
    const auto dateAndTime = std::string (static_cast<const char*> (file.getData()) + description + 320, 18);
    EXPECT_TRUE (juce::String (dateAndTime).matchesWildcard ("????-??-????:??:??", false)) << dateAndTime;
    EXPECT_TRUE (allZero (file, description, description + 320));
    EXPECT_TRUE (allZero (file, description + 338, description + 602));
}

TEST_P (EmbeddedResponse, FrameworkReadsFloatStereoAt48kHz)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (file, false)));
    ASSERT_NE (reader, nullptr);

    EXPECT_EQ (reader->getFormatName(), "WAV file");
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ (reader->lengthInSamples, GetParam().frames);
}

TEST_P (EmbeddedResponse, PeakEnergyAndChannelsAreAsDesigned)
{
    const auto& expected = GetParam();
    const auto samples = decode (file);
    ASSERT_EQ (samples.getNumChannels(), 2);
    ASSERT_EQ (samples.getNumSamples(), expected.frames);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        const auto* x = samples.getReadPointer (channel);
        int peak = 0;

        for (int i = 0; i < expected.frames; ++i)
        {
            ASSERT_TRUE (std::isfinite (x[i])) << i;

            if (std::abs (x[i]) > std::abs (x[peak]))
                peak = i;
        }

        EXPECT_EQ (peak, expected.peakFrame);
        EXPECT_EQ (x[peak], expected.peak);
        EXPECT_EQ (frameReaching99PercentOfEnergy (x, expected.frames), expected.energyFrame);
    }

    float largestDifference = 0;

    for (int i = 0; i < expected.frames; ++i)
        largestDifference
            = std::max (largestDifference, std::abs (samples.getSample (0, i) - samples.getSample (1, i)));

    EXPECT_LT (largestDifference, 0.000005f);
}

TEST_P (EmbeddedResponse, GeneratorRebuildsItByteForByte)
{
    for (const auto& generated : ImpulseResponseDesign::makeResponseFiles())
    {
        if (generated.fileName != GetParam().fileName)
            continue;

        ASSERT_EQ (generated.bytes.size(), file.getSize());
        EXPECT_EQ (std::memcmp (generated.bytes.data(), file.getData(), file.getSize()), 0);
        return;
    }

    FAIL() << "the generator makes no " << GetParam().fileName;
}

INSTANTIATE_TEST_SUITE_P (Responses, EmbeddedResponse,
                          testing::Values (ResponseCase { "MicIR_wav", "MicIR.wav", 648, 5, -1.0f, 217 },
                                           ResponseCase { "SpeakerIR_wav", "SpeakerIR.wav", 3759, 0, 1.0f,
                                                          272 }),
                          resourceNameOf<ResponseCase>);

// Mean power, in dB, of the response's spectrum at sixth-octave points from low to high.
double bandLevel (const juce::AudioBuffer<float>& response, double low, double high)
{
    const auto* x = response.getReadPointer (0);
    double power = 0;
    int points = 0;

    for (auto f = low; f <= high; f *= std::pow (2.0, 1.0 / 6.0), ++points)
    {
        std::complex<double> sum;

        for (int i = 0; i < response.getNumSamples(); ++i)
            sum += (double) x[i] * std::polar (1.0, -2 * juce::MathConstants<double>::pi * f * i / 48000.0);

        power += std::norm (sum);
    }

    return 10 * std::log10 (power / points);
}

TEST (EmbeddedResponseSound, MicrophoneIsThinAndBright)
{
    const auto mic = decode (embedded ("MicIR_wav"));
    const auto presence = bandLevel (mic, 4000, 12000);

    EXPECT_GT (presence - bandLevel (mic, 40, 150), 15.0);
    EXPECT_GT (presence - bandLevel (mic, 300, 1200), 4.0);
}

TEST (EmbeddedResponseSound, SpeakerIsBandLimited)
{
    const auto speaker = decode (embedded ("SpeakerIR_wav"));
    const auto passBand = bandLevel (speaker, 300, 4000);

    EXPECT_GT (passBand - bandLevel (speaker, 40, 120), 15.0);
    EXPECT_GT (passBand - bandLevel (speaker, 10000, 20000), 12.0);
}

//==============================================================================
struct PictureCase
{
    const char* resourceName;
    const char* width; // the root's size attributes, or null where only a view box is given
    const char* height;
    const char* viewBox;
    juce::uint32 colour; // of every visible path; 0 for a bitmap picture
    int imageWidth, imageHeight;
};

std::ostream& operator<< (std::ostream& out, const PictureCase& c)
{
    return out << c.resourceName;
}

constexpr juce::uint32 white = 0xFFFFFFFF, iconColour = 0xFF42DFB0, resizerColour = 0xFFB8CEE8;

std::unique_ptr<juce::XmlElement> parseSvg (const char* resourceName)
{
    const auto bytes = embedded (resourceName);
    return juce::XmlDocument::parse (bytes.toString());
}

void collectContent (const juce::Component& parent, std::set<juce::uint32>& colours,
                     std::vector<const juce::DrawableImage*>& images)
{
    for (const auto* child : parent.getChildren())
    {
        if (const auto* path = dynamic_cast<const juce::DrawablePath*> (child))
        {
            if (!path->getFill().isInvisible())
                colours.insert (path->getFill().colour.getARGB());

            if (!path->getStrokeFill().isInvisible() && path->getStrokeType().getStrokeThickness() > 0)
                colours.insert (path->getStrokeFill().colour.getARGB());
        }

        if (const auto* image = dynamic_cast<const juce::DrawableImage*> (child))
            images.push_back (image);

        collectContent (*child, colours, images);
    }
}

bool hasVisiblePixels (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
                return true;

    return false;
}

class EmbeddedPicture : public testing::TestWithParam<PictureCase>
{
};

TEST_P (EmbeddedPicture, HasItsCanvasAndParsesToItsColoursOrBitmap)
{
    const auto& expected = GetParam();
    const auto svg = parseSvg (expected.resourceName);
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), expected.viewBox);

    if (expected.width != nullptr)
    {
        EXPECT_EQ (svg->getStringAttribute ("width"), expected.width);
        EXPECT_EQ (svg->getStringAttribute ("height"), expected.height);
    }

    const auto bytes = embedded (expected.resourceName);
    const auto drawable = juce::Drawable::createFromImageData (bytes.getData(), bytes.getSize());
    ASSERT_NE (drawable, nullptr);

    std::set<juce::uint32> colours;
    std::vector<const juce::DrawableImage*> images;
    collectContent (*drawable, colours, images);

    if (expected.colour != 0)
    {
        EXPECT_EQ (colours, std::set<juce::uint32> { expected.colour });
        EXPECT_TRUE (images.empty());
        return;
    }

    EXPECT_TRUE (colours.empty());
    ASSERT_EQ (images.size(), 1u);
    const auto image = images.front()->getImage();
    EXPECT_EQ (image.getWidth(), expected.imageWidth);
    EXPECT_EQ (image.getHeight(), expected.imageHeight);
    EXPECT_TRUE (hasVisiblePixels (image));
}

INSTANTIATE_TEST_SUITE_P (
    Pictures, EmbeddedPicture,
    testing::Values (PictureCase { "Line1_svg", nullptr, nullptr, "0 0 952 891", 0, 775, 740 },
                     PictureCase { "Line2_svg", nullptr, nullptr, "0 0 917 761", 0, 741, 603 },
                     PictureCase { "Microphone3_svg", nullptr, nullptr, "0 0 93 313", white, 0, 0 },
                     PictureCase { "Microphone2_svg", nullptr, nullptr, "0 0 93 313", white, 0, 0 },
                     PictureCase { "Arrow_left_svg", "8", "14", "0 0 8 14", iconColour, 0, 0 },
                     PictureCase { "Arrow_right_svg", "8", "14", "0 0 8 14", iconColour, 0, 0 },
                     PictureCase { "LogoFillWhite_svg", nullptr, nullptr, "0 0 834 834", white, 0, 0 },
                     PictureCase { "Delete_svg", "17", "21", "0 0 17 21", iconColour, 0, 0 },
                     PictureCase { "Info_svg", "21", "21", "0 0 21 21", iconColour, 0, 0 },
                     PictureCase { "LogoLicence_svg", nullptr, nullptr, "0 0 160 160", 0, 152, 152 },
                     PictureCase { "book_svg", nullptr, nullptr, "0 0 640 512", white, 0, 0 },
                     PictureCase { "Randomize_svg", "21", "23", "0 0 21 23", iconColour, 0, 0 },
                     PictureCase { "Save_svg", "19", "19", "0 0 19 19", iconColour, 0, 0 },
                     PictureCase { "zoom_svg", "12", "12", "0 0 12 12", resizerColour, 0, 0 }),
    resourceNameOf<PictureCase>);

int countElements (const juce::XmlElement& element, const juce::String& tag)
{
    int count = element.hasTagName (tag) ? 1 : 0;

    for (const auto* child : element.getChildIterator())
        count += countElements (*child, tag);

    return count;
}

TEST (EmbeddedPicture, DrawingsAreMadeOfTheirElements)
{
    struct ElementCount
    {
        const char* resourceName;
        const char* tag;
        int count;
    };

    const ElementCount counts[] = {
        { "Microphone3_svg", "path", 32 },  { "Microphone3_svg", "g", 5 },
        { "Microphone2_svg", "path", 25 },  { "Microphone2_svg", "clipPath", 2 },
        { "Microphone2_svg", "rect", 2 },   { "Microphone2_svg", "circle", 1 },
        { "Arrow_left_svg", "path", 1 },    { "Arrow_right_svg", "path", 1 },
        { "LogoFillWhite_svg", "path", 1 }, { "Delete_svg", "path", 1 },
        { "Info_svg", "path", 1 },          { "book_svg", "path", 1 },
        { "Randomize_svg", "path", 3 },     { "Randomize_svg", "circle", 6 },
        { "Save_svg", "path", 1 },          { "zoom_svg", "rect", 3 },
        { "Line1_svg", "image", 1 },        { "Line2_svg", "image", 1 },
        { "LogoLicence_svg", "image", 1 },
    };

    for (const auto& expected : counts)
    {
        const auto svg = parseSvg (expected.resourceName);
        ASSERT_NE (svg, nullptr) << expected.resourceName;
        EXPECT_EQ (countElements (*svg, expected.tag), expected.count)
            << expected.resourceName << " " << expected.tag;
    }
}

TEST (EmbeddedPicture, MicrophoneStrokesAreBetweenTwoAndThreeTenthsOfAUnit)
{
    const auto svg = parseSvg ("Microphone3_svg");
    ASSERT_NE (svg, nullptr);
    int stroked = 0;

    for (const auto* group : svg->getChildWithTagNameIterator ("g"))
        for (const auto* path : group->getChildWithTagNameIterator ("path"))
            if (path->hasAttribute ("stroke-width"))
            {
                ++stroked;
                const auto width = path->getDoubleAttribute ("stroke-width");
                EXPECT_GE (width, 0.67);
                EXPECT_LE (width, 0.99);
            }

    EXPECT_GT (stroked, 0);
}

//==============================================================================
TEST (EmbeddedTypeface, IsTrueTypeWithGlyphOutlines)
{
    const auto font = embedded ("KavivanarRegular_ttf");
    ASSERT_GT (font.getSize(), 12u);
    ASSERT_EQ (littleEndian (font, 0, 4), 0x00000100u); // sfnt version 1.0, stored big-endian

    const auto tables = (int) ((std::uint8_t) font[4] << 8 | (std::uint8_t) font[5]);
    std::set<std::string> tags;

    for (int i = 0; i < tables; ++i)
        tags.insert (std::string (static_cast<const char*> (font.getData()) + 12 + 16 * i, 4));

    for (const auto* tag : { "glyf", "loca", "cmap", "name", "head", "hmtx" })
        EXPECT_EQ (tags.count (tag), 1u) << tag;
}

// At the smallest editor size a knob's caption cell is 50 pixels wide, 40 inside the label's
// borders, and the framework squeezes a line to 70 % at most before it cuts it short.
TEST (EmbeddedTypeface, FrameworkLoadsItAndTheWidestCaptionFitsItsCell)
{
    const auto typeface = juce::Typeface::createSystemTypefaceFor (
        BinaryData::KavivanarRegular_ttf, (size_t) BinaryData::KavivanarRegular_ttfSize);
    ASSERT_NE (typeface, nullptr);
    ASSERT_FALSE (typeface->getName().isEmpty());

    juce::Font font (typeface);
    font.setHeight (15.0f);
    EXPECT_LE (font.getStringWidthFloat ("Spkr. Decay"), 40.0f / 0.7f);
}
} // namespace
