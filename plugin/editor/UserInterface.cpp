/*
 * Restyles the editor's standard JUCE widgets in white outlines on the blueprint palette and gives
 * their text one embedded face. JUCE calls the overrides while it lays out or paints a component,
 * and each works from its arguments plus a few members filled at construction. Text sizes and
 * outline widths come from fontHeight and lineThickness, read afresh on each call, so a new value
 * shows at the next layout or repaint. Rotary sliders split by a property into a pie or a knob,
 * and the knob also reads the modulation state of an AnimatedSlider.
 */
#include "UserInterface.h"

#include "AnimatedSlider.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
const juce::Colour white { juce::Colours::white };
const juce::Colour blueprintBlue { 0xFF1C75BC };

// The parameter type matters: withAlpha takes either a byte from 0 to 255 or a float from 0 to 1,
// and the byte version is meant here. For example 0x33 is 51 of 255, about 20 % opacity.
juce::Colour whiteWithAlpha (juce::uint8 alpha)
{
    return white.withAlpha (alpha);
}

// Inset by half the line width in whole pixels, so an outline of that width stays inside.
juce::Rectangle<float> outlineBounds (int width, int height, float thickness)
{
    // At a thickness of 5/3 the half width is 0.83, so the margin rounds up to 1 and a component
    // 100 wide gets an outline 98 wide. The jmax calls below keep a component smaller than its two
    // margins from yielding a negative size.
    const auto margin = (int) std::ceil (thickness / 2.0f);
    return juce::Rectangle<int> (margin, margin, juce::jmax (width - 2 * margin, 0),
                                 juce::jmax (height - 2 * margin, 0))
        .toFloat();
}

// Angles are radians clockwise from 12 o'clock. The end may lie before the start, in which case
// the arc runs backwards, and a radius of zero or less adds nothing to the path, so nothing is
// drawn.
void strokeArc (juce::Graphics& g, juce::Point<float> centre, float radius, float fromAngle, float toAngle,
                float thickness, juce::PathStrokeType::JointStyle joint)
{
    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.strokePath (arc, juce::PathStrokeType (thickness, joint, juce::PathStrokeType::butt));
}
} // namespace

UserInterface::UserInterface()
    : typeface (juce::Typeface::createSystemTypefaceFor (BinaryData::KavivanarRegular_ttf,
                                                         (size_t) BinaryData::KavivanarRegular_ttfSize))
    , resizerIcon (
          juce::Drawable::createFromImageData (BinaryData::zoom_svg, (size_t) BinaryData::zoom_svgSize))
    , modColours { juce::Colour (0xFFFFCB67), juce::Colour (0xFFFF81FF), juce::Colour (0xFF81FF81) }
{
    // Colours are ARGB, so a zero top byte means fully transparent: slider text boxes show neither
    // fill, highlight nor outline. The two TextEditor outlines below vanish the same way despite
    // their white colour bits.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, white);
    setColour (juce::PopupMenu::textColourId, blueprintBlue);
    setColour (juce::PopupMenu::headerTextColourId, blueprintBlue);
    setColour (juce::PopupMenu::highlightedTextColourId, white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, blueprintBlue);
    setColour (juce::BubbleComponent::outlineColourId, white);
    setColour (juce::BubbleComponent::backgroundColourId, blueprintBlue);
    setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00FFFFFF));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00FFFFFF));
    // The two scrollbar colours are copied from the keyboard colours at this moment; changing the
    // keyboard colours later does not alter the scrollbars.
    setColour (juce::ScrollBar::backgroundColourId,
               findColour (juce::MPEKeyboardComponent::whiteNoteColourId));
    setColour (juce::ScrollBar::thumbColourId, findColour (juce::MPEKeyboardComponent::blackNoteColourId));

    // Typefaces resolved before this look-and-feel existed stay cached process-wide; without
    // this, text drawn earlier in the default face would keep it.
    juce::Typeface::clearTypefaceCache();
}

UserInterface::~UserInterface() = default;

juce::Font UserInterface::standardFont()
{
    // withHeight replaces the 14, which merely satisfies the constructor. The font is built on
    // every call instead of being stored, so it follows fontHeight when that changes.
    return juce::Font (14.0f).withHeight (fontHeight);
}

// The requested name and style are ignored once the embedded face has loaded, so a bold or
// differently named font gets the same face.
juce::Typeface::Ptr UserInterface::getTypefaceForFont (const juce::Font& font)
{
    // Without readable font data the text keeps the framework's own face.
    return typeface != nullptr ? typeface : juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font UserInterface::getTextButtonFont (juce::TextButton&, int)
{
    return standardFont();
}

juce::Font UserInterface::getPopupMenuFont()
{
    return standardFont();
}

juce::Font UserInterface::getComboBoxFont (juce::ComboBox&)
{
    return standardFont();
}

// Takes the place of the font a label carries, so calling setFont on a label does not change what
// the inherited label drawing uses.
juce::Font UserInterface::getLabelFont (juce::Label&)
{
    return standardFont();
}

juce::Component* UserInterface::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // This is null when the options name no parent, and JUCE then opens the menu in a window of
    // its own.
    return options.getParentComponent();
}

void UserInterface::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width,
                                   int height, bool isScrollbarVertical, int thumbStartPosition,
                                   int thumbSize, bool isMouseOver, bool)
{
    // The background is looked up in this look-and-feel but the thumb through the scrollbar, so a
    // single scrollbar can override its thumb colour and not its background.
    g.fillAll (findColour (juce::ScrollBar::backgroundColourId));

    auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    if (isMouseOver)
        thumbColour = thumbColour.brighter (0.25f);

    // The start and size of the thumb run along the scrolling direction; across it the thumb takes
    // the full width or height of the bar.
    const auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                           : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    g.setColour (thumbColour);
    g.fillRoundedRectangle (thumb.reduced (1).toFloat(), 1.0f);
}

void UserInterface::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto pill = outlineBounds (button.getWidth(), button.getHeight(), lineThickness);
    // Half the outline's height as corner radius turns the short ends into semicircles.
    const auto corner = pill.getHeight() / 2.0f;

    g.setColour (white);
    g.drawRoundedRectangle (pill, corner, lineThickness);

    // The on state wins over hovering and pressing, so a button that is on looks the same under
    // the mouse. With none of these the outline stands alone.
    if (button.getToggleState())
        g.setColour (whiteWithAlpha (0x33));
    else if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
        g.setColour (whiteWithAlpha (0x1A));
    else
        return;

    g.fillRoundedRectangle (pill, corner);
}

void UserInterface::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A layer keeps the half opacity of a disabled switch across the colour changes below.
    const auto disabled = !button.isEnabled();
    // Must stay paired with endTransparencyLayer at the end; a return added in between would leave
    // the layer open on the graphics context.
    if (disabled)
        g.beginTransparencyLayer (0.5f);

    const auto t = lineThickness;
    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();

    g.setColour (white);
    // The cast drops the fraction, so a thickness of 5/3 gives a frame one pixel wide.
    g.drawRect (button.getLocalBounds(), (int) t);

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (whiteWithAlpha (0x1A));
        g.fillRect (button.getLocalBounds());
    }

    // The block sits in the lower half when on, in the upper half when off.
    g.setColour (white);
    // With t = 2, w = 20 and h = 40 the block is 12 wide and 16 high, starting at x = 4. It covers
    // y from 4 to 20 when off and 20 to 36 when on, so a gap of 2t remains to the edge in both
    // states.
    g.fillRect (2.0f * t, button.getToggleState() ? h / 2.0f : 2.0f * t, w - 4.0f * t, h / 2.0f - 2.0f * t);

    if (disabled)
        g.endTransparencyLayer();
}

void UserInterface::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves a single pixel row in the middle: in an area 9 high, 4 rows are removed and the
        // fifth becomes the line.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 0x4C));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // An inactive item never gets the highlight, even under the mouse; it keeps its half-faded
    // text. A highlighted item ignores the item's own text colour.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width, capped at 5: an item 60 wide gets 3 on each
    // side, and from 100 upwards it is 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Shrinks the font to fit a low row but never enlarges it. An area 28 high leaves 26 after the
    // border, so fonts up to 20 high stay as they are.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken off even when there is neither icon nor tick, so ticked and unticked
    // texts start at the same place.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A dot marks the ticked item.
        const auto diameter = font.getHeight() / 4.0f;
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // Taking the strip off the right first also keeps the item text, fitted into r below, from
        // running under the arrow.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, halfH - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, halfH);
        arrow.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (arrow,
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the rectangle of the item text, set against its right end, and keeps
        // the colour chosen above.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void UserInterface::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                  juce::ComboBox&)
{
    g.setColour (white);
    g.drawRoundedRectangle (outlineBounds (width, height, lineThickness), (float) height / 2.0f,
                            lineThickness);

    // A chevron whose right tip sits half a box height from the right edge.
    const auto h = (double) height;
    // For a box of 200 by 30 the tip lands at x = 185; the chevron starts at 175, dips to its
    // lowest point at 180 and spans y from 13.125 to 16.875.
    const auto cx = (double) (width - height + height / 2);
    const auto cy = (double) (height / 2);

    juce::Path chevron;
    chevron.startNewSubPath ((float) (cx - h / 3.0), (float) (cy - h / 16.0));
    chevron.lineTo ((float) (cx - h / 6.0), (float) (cy + h / 16.0));
    chevron.lineTo ((float) cx, (float) (cy - h / 16.0));
    g.strokePath (chevron, juce::PathStrokeType (lineThickness, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));
}

void UserInterface::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    const auto w = box.getWidth();
    const auto h = box.getHeight();
    // Insets the text by half the height on each side, clear of the rounded ends: a box of 200 by
    // 30 gives a label from x = 15 to 185.
    label.setBounds (h / 2, 1, w - h, h - 2);
    label.setFont (getComboBoxFont (box));
    // This is the description offered to screen readers, and every combo box laid out here gets
    // the same one.
    label.setDescription ("Presets");
}

void UserInterface::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                      juce::Slider& slider)
{
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                            style, slider);
}

void UserInterface::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                      float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // The owner of the slider selects the pie by setting this property to exactly this text. A
    // slider without it yields an empty string and is drawn as a knob.
    if (slider.getProperties()["Type"].toString() == "Modulation")
        drawModulationPie (g, sliderPos, (float) height, slider);
    else
        drawBlueprintKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
}

void UserInterface::drawModulationPie (juce::Graphics& g, float sliderPos, float height, juce::Slider& slider)
{
    // The amount knob fills its parent, so its bounds in the parent are its own.
    const auto inset = 0.1f * height;
    // The graphics origin is the slider's own corner, so a slider placed away from its parent's
    // corner would have its pie shifted by that offset.
    const auto bounds = slider.getBounds().toFloat();
    const juce::Rectangle<float> pieArea (bounds.getX() + inset, bounds.getY() + inset,
                                          juce::jmax (bounds.getWidth() - 2.0f * inset, 0.0f),
                                          juce::jmax (bounds.getHeight() - 2.0f * inset, 0.0f));

    g.setColour (slider.findColour (juce::Slider::thumbColourId));
    g.drawEllipse (pieArea, lineThickness);

    // Positive amounts fill clockwise from 12 o'clock, negative ones counter-clockwise.
    const auto pi = (double) juce::MathConstants<float>::pi;
    const auto s = (double) sliderPos;
    // The middle position 0.5 means no amount and gives an empty wedge. At 0.75 the wedge runs
    // from 0 to π/2, at 0.25 from 1.5π to 2π, and either extreme fills half the circle.
    const auto from = s < 0.5 ? pi + 2.0 * pi * s : 0.0;
    const auto to = s < 0.5 ? 2.0 * pi : 2.0 * pi * (s - 0.5);

    juce::Path pie;
    pie.addPieSegment (pieArea, (float) from, (float) to, 0.0f);
    g.fillPath (pie);
}

void UserInterface::drawBlueprintKnob (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                       juce::Slider& slider)
{
    const auto padding = (float) juce::jmin (width, height) / 10.0f;
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (padding);
    const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto lineW = 0.15f * radius;
    const auto arcR = radius - lineW / 2.0f;
    const auto centre = bounds.getCentre();
    const auto travel = rotaryEndAngle - rotaryStartAngle;
    const auto toAngle = rotaryStartAngle + sliderPos * travel;

    g.setColour (whiteWithAlpha (0x80));
    strokeArc (g, centre, arcR, rotaryStartAngle, rotaryEndAngle, lineW, juce::PathStrokeType::curved);

    // A disabled knob loses its value arc and keeps the faint track; the pointer still shows the
    // value.
    if (slider.isEnabled())
    {
        g.setColour (white);
        strokeArc (g, centre, arcR, rotaryStartAngle, toAngle, lineW, juce::PathStrokeType::curved);
    }

    // The pointer and the disc's outline: from the centre out to the rim at the pointer's angle,
    // then once around. Filled, that path loses a wedge to the renderer, so the disc is filled on
    // its own.
    juce::Path disc;
    disc.startNewSubPath (centre);
    const auto discR = 0.75f * arcR;
    if (discR > 0.0f)
    {
        // The arc is rotated to start at the pointer's angle, and the final false continues the
        // current sub-path, which is what draws the line from the centre to the rim.
        disc.addCentredArc (centre.x, centre.y, discR, discR, toAngle, 0.0f,
                            juce::MathConstants<float>::twoPi, false);
        g.setColour (whiteWithAlpha (0x21));
        g.fillEllipse (juce::Rectangle<float> (2.0f * discR, 2.0f * discR).withCentre (centre));
    }

    // A slider of another class gives null here, which leaves modulated false and so protects the
    // uses of animated below.
    auto* animated = dynamic_cast<AnimatedSlider*> (&slider);
    const auto modulated = animated != nullptr
                           && std::any_of (animated->modulationArcs.begin(), animated->modulationArcs.end(),
                                           [] (const ModulationArc& arc) { return arc.source != 0; });

    if (modulated)
    {
        for (size_t i = 0; i < animated->modulationArcs.size(); ++i)
        {
            const auto& arc = animated->modulationArcs[i];
            // Source 1 maps to entry 0. Raising the source to at least 1 before the cast keeps 0
            // from wrapping round to a huge index, and the jmin below gives sources beyond the
            // list its last colour. That needs modColours to hold at least one entry.
            const auto colourIndex = (size_t) juce::jmax (arc.source, 1) - 1;
            // Each further ring lies 1.25 line widths closer to the centre. In terms of the knob
            // radius the rings fall at about 0.54, 0.36 and 0.17; a fourth would come out negative
            // and draw nothing.
            const auto ringR = (float) (0.75 * arcR - lineW - 1.25 * (double) i * lineW);

            g.setColour (modColours[juce::jmin (colourIndex, modColours.size() - 1)]);
            // The ring spans from the knob's own value to the arc's end, so it runs backwards when
            // the modulation lowers the value.
            strokeArc (g, centre, ringR, toAngle, rotaryStartAngle + arc.endProportion * travel, lineW,
                       juce::PathStrokeType::mitered);
        }

        // Marks the modulated value on the outer track with a dash 0.2 radians long, about 11
        // degrees. It comes after the value arc so that it stays visible on top.
        const auto tickAngle = rotaryStartAngle + animated->modulatedProportion * travel;
        g.setColour (juce::Colours::darkgrey);
        strokeArc (g, centre, arcR, tickAngle - 0.1f, tickAngle + 0.1f, 0.7f * lineW,
                   juce::PathStrokeType::mitered);
    }

    // Stroked last, so the pointer lies over the modulation rings it crosses.
    g.setColour (white);
    g.strokePath (
        disc, juce::PathStrokeType (lineW / 2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void UserInterface::drawCornerResizer (juce::Graphics& g, int w, int h, bool, bool)
{
    // The icon is null when its image data could not be parsed, and the corner then stays blank.
    // Otherwise it is fitted from 5 pixels in to 1 pixel short of the far edges: 5 to 19 for a
    // width of 20.
    if (resizerIcon != nullptr)
        resizerIcon->drawWithin (g, juce::Rectangle<float> (5.0f, 5.0f, (float) (w - 6), (float) (h - 6)),
                                 juce::RectanglePlacement::centred, 1.0f);
}
