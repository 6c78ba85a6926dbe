// PictureGenerator <folder>: draws the editor's bitmap pictures (the two connecting lines and
// the licence seal) and writes them as SVG documents with an embedded PNG into folder
// (resources/pictures). The output is the same on every run.
#include "JuceAssertions.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>

namespace
{
using juce::Point;

struct BitmapPicture
{
    const char* fileName;
    int viewBoxWidth, viewBoxHeight;
    int imageWidth, imageHeight;
    std::function<void (juce::Graphics&)> draw;
};

// Pixels per unit of the editor's design canvas once the editor fits the picture into its place.
constexpr float line1PixelsPerUnit = 740.0f / 82.0f;
constexpr float line2PixelsPerUnit = 603.0f / 67.0f;

// A wire of the signal path: a dot where it leaves, a smooth run and an arrowhead where it arrives.
void drawConnector (juce::Graphics& g, float pixelsPerUnit, Point<float> from, Point<float> bendFrom,
                    Point<float> bendTo, Point<float> to)
{
    const auto lineWidth = 1.5f * pixelsPerUnit;
    const auto dotRadius = 2.2f * pixelsPerUnit;
    const auto arrowLength = 5.5f * pixelsPerUnit;
    const auto arrowHalfWidth = 2.3f * pixelsPerUnit;

    // The run ends where the arrowhead's base begins, so the tip stays sharp.
    const auto direction = (to - bendTo) / to.getDistanceFrom (bendTo);
    const auto arrowBase = to - direction * arrowLength;

    juce::Path wire;
    wire.startNewSubPath (from);
    wire.cubicTo (bendFrom, bendTo, arrowBase + direction * (0.5f * lineWidth));

    g.setColour (juce::Colours::white);
    g.strokePath (
        wire, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.fillEllipse (juce::Rectangle<float> (2 * dotRadius, 2 * dotRadius).withCentre (from));

    const Point<float> normal { -direction.y, direction.x };
    juce::Path arrow;
    arrow.addTriangle (to, arrowBase + normal * arrowHalfWidth, arrowBase - normal * arrowHalfWidth);
    g.fillPath (arrow);
}

// From the gap below the "Mic Decay" slots to the microphone's capsule.
void drawLine1 (juce::Graphics& g)
{
    constexpr auto u = line1PixelsPerUnit;
    drawConnector (g, u, { 2.6f * u, 58.0f * u }, { 52.0f * u, 58.0f * u }, { 62.0f * u, 27.0f * u },
                   { 85.6f * u, 26.0f * u });
}

// From beside the stand's foot, under the "Spkr. Mix" slots, to that knob.
void drawLine2 (juce::Graphics& g)
{
    constexpr auto u = line2PixelsPerUnit;
    drawConnector (g, u, { 2.6f * u, 63.0f * u }, { 60.0f * u, 65.0f * u }, { 74.0f * u, 60.0f * u },
                   { 82.0f * u, 44.0f * u });
}

// A toothed seal with a tick: the mark of a licensed copy.
void drawLicenceSeal (juce::Graphics& g)
{
    constexpr int teeth = 24;
    const Point<float> centre { 76.0f, 76.0f };
    juce::Path seal;

    for (int i = 0; i < 2 * teeth; ++i)
    {
        const auto radius = i % 2 == 0 ? 75.0f : 67.0f;
        const auto point
            = centre.getPointOnCircumference (radius, juce::MathConstants<float>::pi * (float) i / teeth);

        if (i == 0)
            seal.startNewSubPath (point);
        else
            seal.lineTo (point);
    }

    seal.closeSubPath();
    seal.addEllipse (juce::Rectangle<float> (110.0f, 110.0f).withCentre (centre));
    seal.setUsingNonZeroWinding (false);

    g.setColour (juce::Colours::white);
    g.fillPath (seal);
    g.drawEllipse (juce::Rectangle<float> (92.0f, 92.0f).withCentre (centre), 4.0f);

    juce::Path tick;
    tick.startNewSubPath (52.0f, 78.0f);
    tick.lineTo (69.0f, 95.0f);
    tick.lineTo (101.0f, 59.0f);
    g.strokePath (tick,
                  juce::PathStrokeType (11.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
}

const BitmapPicture pictures[] = {
    { "Line1.svg", 952, 891, 775, 740, drawLine1 },
    { "Line2.svg", 917, 761, 741, 603, drawLine2 },
    { "LogoLicence.svg", 160, 160, 152, 152, drawLicenceSeal },
};

juce::MemoryBlock renderPng (const BitmapPicture& picture)
{
    juce::Image image (juce::Image::ARGB, picture.imageWidth, picture.imageHeight, true,
                       juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        picture.draw (g);
    }

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return png.getMemoryBlock();
}

juce::String base64Lines (const juce::MemoryBlock& data)
{
    constexpr int lineLength = 100;
    const auto text = juce::Base64::toBase64 (data.getData(), data.getSize());
    juce::String lines;

    for (int i = 0; i < text.length(); i += lineLength)
        lines << text.substring (i, i + lineLength) << "\n";

    return lines;
}

// The image keeps its pixel size (no resampling when parsed) and sits centred in the view box.
juce::String makeSvg (const BitmapPicture& picture)
{
    const auto x = juce::String ((picture.viewBoxWidth - picture.imageWidth) / 2.0);
    const auto y = juce::String ((picture.viewBoxHeight - picture.imageHeight) / 2.0);

    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "viewBox=\"0 0 "
           + juce::String (picture.viewBoxWidth) + " " + juce::String (picture.viewBoxHeight)
           + "\">\n<image x=\"" + x + "\" y=\"" + y + "\" width=\"" + juce::String (picture.imageWidth)
           + "\" height=\"" + juce::String (picture.imageHeight) + "\" xlink:href=\"data:image/png;base64,\n"
           + base64Lines (renderPng (picture)) + "\"/>\n</svg>\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: PictureGenerator <output folder>\n";
        return 2;
    }

    stopOnJuceAssertions();
    // Deletes the typeface caches that drawing creates when it returns, before the statics that
    // hold them are gone.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (folder.createDirectory().failed())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& picture : pictures)
    {
        const auto file = folder.getChildFile (picture.fileName);

        if (!file.replaceWithText (makeSvg (picture), false, false, "\n"))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << ": " << file.getSize() << " bytes\n";
    }

    return 0;
}
