/*
 * Checks that numbers become the same text under a comma locale as in a classic process, and that
 * text written under such locales reads back as its number. One fixture compares ClassicNumbers
 * with the framework's own text over a fixed list of samples; the other sends a processor's state
 * and preset files through the same locales. The classic results are collected before a
 * CommaLocale object exists. That object's scope decides which calls run under the locale, so
 * moving a statement across a brace changes what is tested.
 */
#include "ClassicNumbers.h"
#include "CommaLocale.h"
#include "ProcessorTestSupport.h"
#include "SaveDialogAnswer.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ProcessorTest;

namespace
{
// Commas between thousands and a decimal point, as in an English user locale.
struct CommaThousands : std::numpunct<char>
{
    char do_thousands_sep() const override { return ','; }
    // The last group size repeats, so 1234567 is written as 1,234,567. The decimal point is not
    // overridden and stays a dot.
    std::string do_grouping() const override { return "\3"; }
};

// Every path of the framework's number texts: integers, each count of decimal places, the
// scientific ends, their edges, and plenty of drawn doubles and floats of every magnitude.
std::vector<double> sampleNumbers()
{
    std::vector<double> numbers { 0.0,    -0.0,    1.0,      -1.0,    1266.0,   10000.0,   999999.0,
                                  1.0e6,  -1.0e6,  1.0e-5,   1.1e-5,  9.99e-6,  1.0e-7,    0.1,
                                  0.01,   0.001,   1.0e-4,   0.5,     12.5,     -15.2,     123.456,
                                  1234.5, 12345.5, 123456.5, 1.0e300, 1.0e-300, 999999.99, 0.0999999 };
    // The fixed seed draws the same samples for each test, so a failing number comes back on the
    // next run.
    juce::Random random (20261231);

    for (int i = 0; i < 20000; ++i)
    {
        // The exponent runs from -8 to 8, which spreads the samples evenly over the decades
        // instead of crowding them near the top.
        const auto magnitude = std::pow (10.0, random.nextDouble() * 16.0 - 8.0);
        const auto value = (random.nextBool() ? -1.0 : 1.0) * magnitude * random.nextDouble();
        numbers.push_back (value);
        // Widening a float back to double keeps its rounding error, so 0.1f becomes about
        // 0.100000001490116 and needs many decimal places.
        numbers.push_back ((double) (float) value);
        numbers.push_back (std::round (value));
    }

    return numbers;
}

juce::String frameworkText (double value)
{
    return juce::var (value).toString();
}

std::vector<std::locale> readableLocales()
{
    auto locales = commaLocales();
    // The locale takes ownership of the facet and deletes it with its last copy.
    locales.emplace_back (std::locale::classic(), new CommaThousands);
    return locales;
}

class ClassicNumbersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before a test body creates a CommaLocale, so these texts are the classic reference,
        // index for index with numbers.
        for (const auto number : numbers)
            classic.push_back (frameworkText (number));
    }

    const std::vector<double> numbers = sampleNumbers();
    std::vector<juce::String> classic; // as the framework writes them in this classic process
};

TEST_F (ClassicNumbersTest, TextIsTheFrameworksClassicTextUnderAnyLocale)
{
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ (ClassicNumbers::toText (numbers[i]), classic[i]) << numbers[i];

    for (const auto& locale : readableLocales())
    {
        const CommaLocale comma (locale);
        ASSERT_NE (frameworkText (1266.5), "1266.5"); // the locale is really in force

        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ (ClassicNumbers::toText (numbers[i]), classic[i]) << numbers[i];
    }
}

TEST_F (ClassicNumbersTest, WhatTheFrameworkWroteUnderALocaleReadsAsItsNumber)
{
    for (const auto& locale : readableLocales())
    {
        std::vector<juce::String> written;
        {
            const CommaLocale comma (locale);
            for (const auto number : numbers)
                written.push_back (frameworkText (number));
        }

        // Reading happens after the locale's scope has ended. The expected value comes from the
        // classic text, not from the sample itself, so digits that the text drops do not count as
        // a failure.
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ (ClassicNumbers::fromLocaleText (written[i]).getDoubleValue(),
                       classic[i].getDoubleValue())
                << written[i];
    }
}

TEST_F (ClassicNumbersTest, TextsNoLocaleWritesStayAsTheyAre)
{
    // Near misses of locale text: groups of the wrong length (1.23,4), a leading zero group
    // (0.266,5), no digit before the comma, an unfinished exponent, stray spaces or signs. Each
    // must come back unchanged rather than be half converted.
    for (const auto* text :
         { "1.5",    "1266.0",     "-15.2",    "1.5e-6",  "nan",     "",        "abc",  "1,5,5",
           "1.23,4", "1234.567,8", "1.2345,6", "0.266,5", "1.266.5", "12,34.5", ",5",   "-,5",
           "1,5e",   "1,5e-",      "1,5x",     " 1,5",    "1,5 ",    "--1,5",   "+1,5", "1,266.5.0" })
        EXPECT_EQ (ClassicNumbers::fromLocaleText (text), juce::String (text)) << text;
}

std::string bytesOf (const juce::MemoryBlock& block)
{
    // The explicit length keeps zero bytes in the block from ending the string early.
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A state or preset file that today's classic build writes stays byte for byte what it was.
class DecimalCommaProcess : public testing::Test
{
protected:
    void SetUp() override { setAwayFromDefaults (source); }

    void saveAs (const juce::String& name)
    {
        const auto file = home.userPresetFolder().getChildFile (name + ".GlimberryBastowhelmPreset");
        answerSaveDialogWith (source, file);
        juce::Component parent;
        source.savePreset (parent);
    }

    juce::String presetText (const juce::String& name) const
    {
        return home.userPresetFolder().getChildFile (name + ".GlimberryBastowhelmPreset").loadFileAsString();
    }

    // Declared before the processor, so the temporary home exists first and outlives it.
    TemporaryHome home;
    FenwoldanAudioProcessor source;
};

TEST_F (DecimalCommaProcess, StateIsTheClassicStateAndRestoresEveryValue)
{
    const auto classic = stateOf (source);

    for (const auto& locale : commaLocales())
    {
        juce::MemoryBlock written;
        {
            const CommaLocale comma (locale);
            written = stateOf (source);
        }

        EXPECT_EQ (bytesOf (written), bytesOf (classic));
        // A new instance starts without the source's values, so a value lost in the state shows up
        // as a difference.
        FenwoldanAudioProcessor restored;
        restore (restored, written);
        EXPECT_EQ (snapshot (restored), snapshot (source));
    }
}

TEST_F (DecimalCommaProcess, PresetFileIsTheClassicFileAndLoadsEveryValue)
{
    saveAs ("Classic");

    for (const auto& locale : commaLocales())
    {
        {
            const CommaLocale comma (locale);
            saveAs ("Comma");
        }

        EXPECT_EQ (presetText ("Comma"), presetText ("Classic"));
        FenwoldanAudioProcessor loaded;
        loaded.loadPreset ("Comma", true);
        EXPECT_EQ (snapshot (loaded), snapshot (source));
    }
}

// Written by the earlier build in a process with a German number format: "6.248,0" for an attack
// of 6248 ms. The values are those that setAwayFromDefaults sets.
juce::String fileWrittenWithDecimalCommas()
{
    return juce::File (GLIMBERRY_FIXTURES_DIR)
        .getChildFile ("DecimalComma.GlimberryBastowhelmPreset")
        .loadFileAsString();
}

TEST_F (DecimalCommaProcess, FilesWrittenWithDecimalCommasLoadTheirValues)
{
    const auto text = fileWrittenWithDecimalCommas();
    // Also stops the test if the fixture could not be read, since the text would then be empty.
    ASSERT_TRUE (text.contains ("value=\"6.248,0\""));
    home.userPresetFolder().createDirectory();
    home.userPresetFolder().getChildFile ("Old.GlimberryBastowhelmPreset").replaceWithText (text);

    for (const auto inComma : { false, true })
    {
        // A null pointer leaves the process classic. Otherwise the locale lasts for the whole
        // pass, covering both loads. A plain parse would stop at the comma and take 6.248,0 for
        // 6.248 instead of 6248.
        const std::unique_ptr<CommaLocale> comma (inComma ? new CommaLocale() : nullptr);
        FenwoldanAudioProcessor fromPreset, fromState;
        fromPreset.loadPreset ("Old", true);
        restore (fromState, stateBlobOf (text.toStdString()));

        EXPECT_EQ (snapshot (fromPreset), snapshot (source)) << inComma;
        EXPECT_EQ (snapshot (fromState), snapshot (source)) << inComma;
    }
}
} // namespace
