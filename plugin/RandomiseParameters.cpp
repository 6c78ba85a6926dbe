/*
 * Gives each known parameter of the list a new random value, drawn from 0 to 1 and passed through
 * the range stored with its entry.
 */
#include "RandomiseParameters.h"

#include <algorithm>
#include <iostream>

// Keeps a plain pointer to the tree, which must therefore outlive this object.
RandomiseParameters::RandomiseParameters (juce::AudioProcessorValueTreeState& tree,
                                          std::vector<ParamSettings> list)
    : settings (std::move (list))
    , apvts (&tree)
{
}

void RandomiseParameters::randomiseParams()
{
    juce::Random random;

    for (const auto& entry : settings)
    {
        const auto r = random.nextFloat();
        auto* parameter = apvts->getParameter (entry.paramID);

        // An ID the tree does not know is skipped; the other entries still change.
        if (parameter == nullptr)
            continue;

        // Always below 1: a normalised value scaled to a count and truncated never lands past the end.
        const auto v = std::min (r, 0.9999999f);
        const auto mapped = entry.range.snapToLegalValue (entry.range.convertFrom0to1 (v));
        std::cout << entry.paramID << " Random: " << v << " Mapped : " << mapped << std::endl;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (mapped);
        parameter->endChangeGesture();
    }
}
