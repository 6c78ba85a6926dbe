/*
 * Gives the host tests their reference list of parameters, with the arithmetic to compare plain
 * and normalised values. expectedParameters() builds a new vector on each call, mostly through
 * three local helpers, one per kind, and appends in stored order, so moving a line changes what is
 * expected. The count works out as 11 modulatable parameters with 4 slot parameters each (55 in
 * all), 3 sequencer settings, 64 steps and 14 others.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <vector>

// The 136 parameters as a host must see them, written out independently of the plug-in's code:
// display names in the stored order, and what a host needs to turn a stored value into the
// normalised value that travels over VST3.
struct ExpectedParameter
{
    enum Kind
    {
        floating,
        choice,
        toggle
    };

    juce::String id;
    juce::String name;
    Kind kind = floating;
    float start = 0.0f;
    float end = 1.0f;
    float interval = 1.0f;
    // Exponent applied to the proportion in normalise(); 1 is linear.
    float skew = 1.0f;
    // 0 for floating parameters; a choice needs at least 2, as normalise() divides by one less.
    int numChoices = 0;

    float normalise (float plain) const
    {
        if (kind == toggle)
            return plain != 0.0f ? 1.0f : 0.0f;

        if (kind == choice)
            return plain / (float) (numChoices - 1);

        // Clamped before the power, since a negative base with a fractional exponent gives NaN.
        // Attack at 2500 of 10000 with skew 0.7 gives 0.25 ^ 0.7, about 0.38.
        const auto proportion = juce::jlimit (0.0f, 1.0f, (plain - start) / (end - start));
        return skew == 1.0f ? proportion : std::pow (proportion, skew);
    }

    // The number of values on the parameter's grid; value k of them is start + k * interval.
    int numGridValues() const
    {
        if (kind == toggle)
            return 2;

        if (kind == choice)
            return numChoices;

        // Rounded because an interval such as 0.1f is not exact and a bare cast could lose a step.
        // Gain has 104 / 0.1 = 1040 steps, so 1041 values.
        return (int) std::round ((end - start) / interval) + 1;
    }

    // No check on k, which must lie in 0 to numGridValues() - 1.
    float gridValue (int k) const { return kind == floating ? start + (float) k * interval : (float) k; }
};

inline std::vector<ExpectedParameter> expectedParameters()
{
    using P = ExpectedParameter;
    std::vector<P> parameters;

    const auto floating = [&] (const char* id, const juce::String& name, float start, float end,
                               float interval, float skew = 1.0f) {
        parameters.push_back ({ id, name, P::floating, start, end, interval, skew, 0 });
    };
    const auto choice = [&] (const juce::String& id, const juce::String& name, int numChoices) {
        parameters.push_back (
            { id, name, P::choice, 0.0f, (float) (numChoices - 1), 1.0f, 1.0f, numChoices });
    };
    const auto toggle = [&] (const char* id, const char* name) {
        parameters.push_back ({ id, name, P::toggle, 0.0f, 1.0f, 1.0f, 1.0f, 2 });
    };

    struct Modulatable
    {
        const char* id;
        const char* name;
        float start, end, interval;
    };

    const Modulatable modulatables[] = {
        { "quality", "Quality", 0, 100, 1 },        { "mSize", "Mic Size", 50, 200, 1 },
        { "mAttack", "Mic Attack", 0, 100, 1 },     { "mDecay", "Mic Decay", 0, 100, 1 },
        { "mMix", "Mic Mix", 0, 100, 1 },           { "sSize", "Speaker Size", 50, 200, 1 },
        { "sAttack", "Speaker Attack", 0, 100, 1 }, { "sDecay", "Speaker Decay", 0, 100, 1 },
        { "sMix", "Speaker Mix", 0, 100, 1 },       { "mix", "Mix", 0, 100, 1 },
        { "gain", "Gain", -80, 24, 0.1f },
    };

    for (const auto& m : modulatables)
    {
        floating (m.id, m.name, m.start, m.end, m.interval);

        for (const juce::String slot : { "1", "2" })
        {
            const juce::String id (m.id), name (m.name);
            // For "mSize" and slot 1 this gives the id mSizeMA1 and the name "Mic Size Mod 1"; the
            // choice after it gets mSizeMS1. Amount before type, slot by slot, is the stored
            // order.
            parameters.push_back (
                { id + "MA" + slot, name + " Mod " + slot, P::floating, -100, 100, 0.1f, 1, 0 });
            choice (id + "MS" + slot, name + " Mod Type " + slot, 4);
        }
    }

    floating ("numSteps", "Step Sequencer Steps", 1, 64, 1);
    floating ("swing", "Swing", 0, 100, 1);
    floating ("smooth", "Smooth", 0, 100, 1);

    for (int k = 1; k <= 64; ++k)
        parameters.push_back ({ "step" + juce::String (k), "Step Sequencer Step " + juce::String (k),
                                P::floating, 0, 1, 0.001f, 1, 0 });

    choice ("rateSyncS", "Step Sequencer Rate Sync", 21);
    floating ("rateS", "Step Sequencer Rate", 0.01f, 20, 0.01f);
    toggle ("syncS", "Step Sequencer Sync");
    toggle ("lfoSmo", "LFO Smooth");
    toggle ("sync", "LFO Sync");
    choice ("shape", "LFO Shape", 4);
    choice ("rateSync", "LFO Rate Sync", 21);
    floating ("rate", "LFO Rate", 0.01f, 20, 0.01f);
    // The space at the end belongs to the expected name.
    floating ("phase", "LFO Phase ", 0, 100, 1);
    floating ("attack", "Attack", 0, 10000, 1, 0.7f);
    floating ("release", "Release", 0, 10000, 1, 0.7f);
    choice ("filter", "Env Filter Type", 3);
    floating ("cutoff", "Env Cutoff", 10, 22000, 1, 0.3f);
    toggle ("limit", "Limit");

    return parameters;
}
