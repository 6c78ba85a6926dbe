/*
 * Holds the built-in presets as a table of differences from the parameter defaults and turns them
 * into preset file names and contents. A preset's settings and step values are written into a
 * parameter tree through the tree's own parameters, and the tree's whole state is then serialised
 * as XML. Because the table stores differences only, the result is right only on a tree that still
 * holds its defaults, which is why file data is made from a newly built processor. An id that the
 * tree does not know comes back as a failed result naming the preset, and no file data is produced
 * for it.
 */
#include "FactoryPresets.h"

#include "ClassicNumbers.h"
#include "PluginProcessor.h"

namespace
{
// The dot is part of the text, so the extension is appended to a preset's name as it stands.
const juce::String presetExtension (".GlimberryBastowhelmPreset");

// Per preset, the values that differ from the layout's defaults. Choices hold their index
// (sources 1 LFO, 2 Step Sequencer, 3 Envelope), switches 0 or 1.
using PresetTable = std::vector<FactoryPreset>;

// Each entry gives the name, then the settings by parameter id, then the step values from step 1
// on. Settings are in the parameter's own units, not 0 to 1: mSize 162 or mSizeMA1 -73.7. Whatever
// is left out keeps its default, so Cabinet Crunch, which lists qualityMA2 without qualityMS2,
// takes the latter from the layout, and changing a default there changes each preset that omits
// it. The number of step values need not match numSteps: Drumth sets numSteps to 8 but lists 16
// values, and an empty list leaves the steps at their defaults.
const PresetTable
    factoryPresets {
        { "Alien Geiger Percussion",
          { { "quality", 0 },        { "mSize", 162 },        { "mSizeMA1", -73.7f },  { "mSizeMS1", 2 },
            { "mAttack", 15 },       { "mAttackMA1", 59.4f }, { "mAttackMS1", 1 },     { "mDecay", 100 },
            { "mDecayMA1", -72.6f }, { "mDecayMS1", 2 },      { "mMix", 19 },          { "mMixMA1", 78.6f },
            { "mMixMS1", 2 },        { "sSize", 82 },         { "sSizeMA1", 100 },     { "sSizeMS1", 2 },
            { "sAttackMA1", 25 },    { "sAttackMS1", 2 },     { "sAttackMA2", 11.3f }, { "sDecayMA1", 100 },
            { "sDecayMS1", 1 },      { "sMixMA1", -100 },     { "sMixMS1", 2 },        { "rateS", 5.12f },
            { "syncS", 0 },          { "rateSync", 18 } },
          { 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0 } },
        { "Artifact Boing",
          { { "quality", 47 },      { "qualityMA1", -71 }, { "qualityMS1", 3 }, { "mSize", 67 },
            { "mSizeMA1", 38.8f },  { "mSizeMS1", 3 },     { "mAttack", 1 },    { "mDecay", 10 },
            { "mDecayMA1", 70.5f }, { "mDecayMS1", 2 },    { "mMix", 50 },      { "sSize", 140 },
            { "sSizeMA1", -98.6f }, { "sSizeMS1", 1 },     { "sAttack", 17 },   { "sAttackMA1", -100 },
            { "sDecay", 9 },        { "sMix", 50 },        { "numSteps", 2 },   { "rateSyncS", 13 },
            { "shape", 3 },         { "rateSync", 7 },     { "release", 3840 } },
          { 1, 0 } },
        { "GORVY LEAVE IT ALONE",
          { { "qualityMA1", -51.1f }, { "qualityMS1", 2 }, { "mSize", 71 },      { "mAttack", 18 },
            { "mDecay", 30 },         { "mMix", 0 },       { "mMixMA1", 25.1f }, { "mMixMS1", 1 },
            { "sSize", 63 },          { "sSizeMA1", 100 }, { "sSizeMS1", 3 },    { "sAttack", 11 },
            { "sDecay", 51 },         { "sMix", 27 },      { "sMixMA1", 100 },   { "sMixMS1", 1 },
            { "gainMA1", -29.7f },    { "gainMS1", 2 },    { "rateSyncS", 7 },   { "shape", 1 },
            { "rateSync", 13 },       { "phase", 75 },     { "release", 2679 },  { "filter", 1 },
            { "cutoff", 535 } },
          { 1, 0, 1, 0, 1, 0, 0.745f, 0, 0.397f, 0, 0.154f, 0.551f, 0, 0, 0, 1 } },
        { "Cabinet Crunch",
          { { "quality", 50 },     { "qualityMA1", -62.1f }, { "qualityMS1", 1 }, { "qualityMA2", -42 },
            { "mSize", 84 },       { "mSizeMA1", 59.4f },    { "mSizeMS1", 2 },   { "mAttack", 25 },
            { "mDecay", 25 },      { "mMixMA1", -51.4f },    { "mMixMS1", 1 },    { "sSize", 50 },
            { "sSizeMA1", 33.8f }, { "sSizeMS1", 1 },        { "sAttack", 25 },   { "sDecay", 75 },
            { "sMix", 23 },        { "sMixMA1", 100 },       { "sMixMS1", 1 },    { "shape", 3 },
            { "rateSync", 9 },     { "phase", 50 } },
          {} },
        { "Drumth",
          { { "quality", 26 },       { "qualityMA1", -83.1f },
            { "qualityMS1", 3 },     { "qualityMA2", -40.9f },
            { "qualityMS2", 2 },     { "mSize", 143 },
            { "mSizeMA1", -29.9f },  { "mSizeMS1", 1 },
            { "mSizeMA2", -77.6f },  { "mSizeMS2", 2 },
            { "mMix", 0 },           { "mMixMA1", 100 },
            { "mMixMS1", 2 },        { "sSize", 50 },
            { "sSizeMA1", 100 },     { "sSizeMS1", 1 },
            { "sAttack", 26 },       { "sAttackMA1", 74 },
            { "sAttackMS1", 3 },     { "sDecay", 68 },
            { "sDecayMA1", -61.6f }, { "sDecayMS1", 3 },
            { "sMixMA1", -100 },     { "sMixMS1", 2 },
            { "mix", 50 },           { "mixMA1", 44.7f },
            { "mixMS1", 2 },         { "numSteps", 8 },
            { "smooth", 0 },         { "rateSync", 19 },
            { "attack", 5 },         { "release", 587 },
            { "filter", 1 },         { "cutoff", 202 } },
          { 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1 } },
        { "Flicker",
          { { "quality", 22 },    { "qualityMA1", -58.8f }, { "qualityMS1", 2 }, { "qualityMA2", 35.5f },
            { "qualityMS2", 3 },  { "mSize", 76 },          { "mSizeMA1", 40 },  { "mSizeMS1", 2 },
            { "mAttack", 10 },    { "mAttackMA1", 86.3f },  { "mDecay", 10 },    { "mMixMA1", -16.1f },
            { "mMixMS1", 2 },     { "mMixMA2", -100 },      { "mMixMS2", 3 },    { "sSize", 102 },
            { "sSizeMA1", 9.8f }, { "sSizeMS1", 2 },        { "sAttack", 18 },   { "sAttackMA1", -52.2f },
            { "sDecay", 17 },     { "sMixMA1", -24 },       { "sMixMS1", 2 },    { "sMixMA2", -100 },
            { "sMixMS2", 3 },     { "mixMA1", 20.4f },      { "gainMA1", 0.9f }, { "smooth", 0 },
            { "rateSyncS", 4 },   { "shape", 3 },           { "rateSync", 4 },   { "phase", 50 },
            { "filter", 1 },      { "cutoff", 832 } },
          { 1, 0.396f, 0.612f, 0.056f, 0.5f, 0.969f, 0.174f, 0.611f, 0, 0.038f, 0, 0.837f, 0.5f, 0.04f,
            0.292f, 0.622f } },
        { "Industrial",
          { { "quality", 85 },      { "qualityMA1", -60 },  { "qualityMS1", 1 },   { "mSize", 200 },
            { "mSizeMA1", -49.9f }, { "mSizeMS1", 2 },      { "mAttack", 86 },     { "mAttackMA1", -80.4f },
            { "mAttackMS1", 1 },    { "mDecay", 39 },       { "mMixMA1", -49.9f }, { "mMixMS1", 1 },
            { "sSize", 200 },       { "sSizeMA1", -83.3f }, { "sSizeMS1", 2 },     { "sAttack", 34 },
            { "sDecay", 42 },       { "sMix", 0 },          { "sMixMA1", 52.2f },  { "sMixMS1", 1 },
            { "smooth", 0 },        { "rateSync", 17 } },
          { 0, 0, 0.007f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1 } },
        { "Init", { { "mMix", 50 }, { "sMix", 50 } }, {} },
        { "Melody Mover",
          { { "quality", 8 },      { "qualityMA1", 31.6f },  { "qualityMS1", 2 },     { "qualityMA2", 23.9f },
            { "qualityMS2", 1 },   { "mSize", 136 },         { "mSizeMA1", -85.5f },  { "mSizeMS1", 3 },
            { "mSizeMA2", -100 },  { "mSizeMS2", 2 },        { "mAttack", 50 },       { "mAttackMA1", -100 },
            { "mAttackMS1", 2 },   { "mAttackMA2", -60.5f }, { "mAttackMS2", 1 },     { "mDecay", 68 },
            { "mMixMA1", -92.2f }, { "sSize", 125 },         { "sSizeMA1", -98 },     { "sSizeMS1", 3 },
            { "sSizeMA2", -100 },  { "sSizeMS2", 2 },        { "sAttack", 50 },       { "sAttackMA1", -100 },
            { "sAttackMS1", 2 },   { "sDecay", 72 },         { "sDecayMA1", -65.8f }, { "sDecayMS1", 3 },
            { "sMixMA1", -100 },   { "sMixMS1", 1 },         { "sMixMA2", -100 },     { "sMixMS2", 2 },
            { "mixMA1", -99.8f },  { "mixMA2", 100 },        { "numSteps", 4 },       { "smooth", 20 },
            { "rateSyncS", 13 },   { "shape", 2 },           { "rateSync", 7 },       { "phase", 50 },
            { "attack", 21 },      { "release", 1700 },      { "filter", 1 },         { "cutoff", 889 } },
          { 0, 0, 0, 1 } },
        { "Offbeat Offering",
          { { "qualityMA1", -49.5f }, { "qualityMS1", 2 }, { "mSize", 200 },       { "mSizeMA1", 94.4f },
            { "mAttack", 9 },         { "mDecay", 16 },    { "mMix", 0 },          { "mMixMA1", 100 },
            { "mMixMS1", 1 },         { "sSize", 200 },    { "sSizeMA1", -66.2f }, { "sSizeMS1", 2 },
            { "sAttack", 36 },        { "sDecay", 25 },    { "sMix", 0 },          { "sMixMA1", 77.5f },
            { "sMixMS1", 1 },         { "mix", 0 },        { "mixMA1", 59.3f },    { "mixMS1", 1 },
            { "numSteps", 2 },        { "smooth", 100 },   { "rateSyncS", 15 },    { "lfoSmo", 0 },
            { "shape", 2 },           { "rateSync", 10 },  { "phase", 50 } },
          { 1, 0 } },
        { "Pad + This + Reverb",
          { { "quality", 53 },      { "qualityMA1", 70.9f }, { "qualityMS1", 1 },    { "mSize", 200 },
            { "mSizeMA1", -39.1f }, { "mSizeMS1", 1 },       { "mAttack", 15 },      { "mAttackMA1", 44.6f },
            { "mAttackMS1", 1 },    { "mDecay", 17 },        { "mMixMA1", 43.1f },   { "sSize", 65 },
            { "sSizeMA1", 61.4f },  { "sSizeMS1", 1 },       { "sAttack", 14 },      { "sAttackMA1", 42.8f },
            { "sAttackMS1", 1 },    { "sDecay", 17 },        { "sDecayMA1", 42.4f }, { "sDecayMS1", 2 },
            { "sMix", 0 },          { "sMixMA1", 100 },      { "sMixMS1", 2 },       { "numSteps", 52 },
            { "rateSyncS", 4 },     { "rateSync", 18 },      { "phase", 50 } },
          { 0.546f, 0.22f,  0.324f, 0.587f, 0.828f, 0,      0.216f, 0.801f, 0.224f, 0,      0.252f,
            0,      0.419f, 0.518f, 0.188f, 0,      0.089f, 0.874f, 0,      0.22f,  0.823f, 0,
            0,      0.05f,  0,      0,      0.156f, 0.156f, 0.748f, 0.848f, 0,      0,      0.085f,
            0,      0,      0,      0.5f,   0.309f, 0.146f, 0.038f, 0.849f, 0.038f, 0.146f, 0.28f,
            0.5f,   0.691f, 0,      0.962f, 0.401f, 0.68f,  0,      0.715f } },
        { "Singing Drums",
          { { "quality", 85 },     { "qualityMA1", -100 },  { "qualityMS1", 3 },  { "mSize", 82 },
            { "mSizeMA1", 41.8f }, { "mSizeMS1", 2 },       { "mAttack", 21 },    { "mDecay", 33 },
            { "sSizeMA1", 58.2f }, { "sSizeMS1", 2 },       { "sSizeMA2", -100 }, { "sSizeMS2", 1 },
            { "sAttack", 19 },     { "sAttackMA1", 34.4f }, { "sDecay", 32 },     { "sMix", 51 },
            { "sMixMA1", -20.1f }, { "sMixMS1", 3 },        { "numSteps", 8 },    { "lfoSmo", 0 },
            { "shape", 2 },        { "rateSync", 4 },       { "phase", 50 },      { "release", 2050 },
            { "filter", 1 },       { "cutoff", 1054 } },
          { 1, 0.108f, 0.739f, 0.281f, 0.476f, 0.152f, 0.856f, 0.603f } },
        { "Sorrow Skip",
          { { "quality", 8 },      { "qualityMA1", 23.8f }, { "qualityMS1", 2 }, { "mSize", 127 },
            { "mSizeMA1", 53.5f }, { "mSizeMS1", 2 },       { "mAttack", 33 },   { "mDecay", 59 },
            { "mMix", 0 },         { "mMixMA1", 83.6f },    { "mMixMS1", 1 },    { "sSize", 86 },
            { "sSizeMA1", 47.8f }, { "sSizeMS1", 2 },       { "sAttack", 57 },   { "sDecay", 86 },
            { "sMix", 17 },        { "sMixMA1", 65.3f },    { "sMixMS1", 1 },    { "swing", 50 },
            { "smooth", 0 },       { "rateSyncS", 7 },      { "shape", 2 },      { "phase", 50 } },
          { 1, 0.74f, 0.486f, 0.345f, 0.149f, 0.852f, 0.387f, 0.648f, 0.446f, 0.038f, 0.146f, 0.309f, 0.677f,
            0.265f, 1, 0.488f } },
        { "Spectral Shaker",
          { { "quality", 20 },     { "qualityMA1", 100 }, { "qualityMS1", 1 }, { "mSize", 76 },
            { "mSizeMA1", 47.3f }, { "mSizeMS1", 2 },     { "mAttack", 18 },   { "mAttackMA1", 100 },
            { "mDecay", 23 },      { "mMix", 0 },         { "mMixMA1", 100 },  { "mMixMS1", 1 },
            { "sSize", 73 },       { "sSizeMA1", 100 },   { "sSizeMS1", 2 },   { "sAttackMA1", 30.4f },
            { "sAttackMS1", 2 },   { "sMix", 0 },         { "sMixMA1", 100 },  { "sMixMS1", 1 },
            { "gainMA1", -28.9f }, { "gainMA2", 14 },     { "numSteps", 38 },  { "smooth", 21 },
            { "rateSyncS", 7 },    { "shape", 3 },        { "rateSync", 4 },   { "phase", 50 } },
          { 0.023f, 0.891f, 0.117f, 0.241f, 1,      0.317f, 0.847f, 0.47f,  0,      0,
            0.919f, 0.901f, 0.037f, 0.032f, 0.506f, 0.266f, 0.979f, 0.486f, 0.141f, 0.895f,
            0.847f, 1,      0.121f, 0.307f, 1,      0.169f, 0.16f,  0.017f, 0.01f,  0,
            1,      1,      0.068f, 0.348f, 0.917f, 0.359f, 0,      0 } },
        { "Suspiciously Nice Stuff",
          { { "qualityMA1", -6.3f }, { "qualityMS1", 2 },    { "mSize", 58 },          { "mSizeMA1", 88.4f },
            { "mSizeMS1", 1 },       { "mAttack", 18 },      { "mAttackMA1", 46.8f },  { "mAttackMS1", 1 },
            { "mDecay", 15 },        { "mDecayMA1", 35.7f }, { "mDecayMS1", 1 },       { "mMixMA1", -100 },
            { "mMixMS1", 2 },        { "sSizeMA1", -82.4f }, { "sAttackMA1", -46.6f }, { "sDecayMA1", -58 },
            { "sMix", 0 },           { "sMixMA1", 87.2f },   { "mixMA1", -50.1f },     { "mixMS1", 2 },
            { "numSteps", 64 },      { "smooth", 2 },        { "rateSyncS", 4 },       { "rateSync", 16 } },
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0 } },
        { "Zib-Fi Piano",
          { { "quality", 22 },       { "qualityMA1", -65.1f }, { "qualityMS1", 1 }, { "mSize", 72 },
            { "mAttack", 8 },        { "mDecay", 31 },         { "mMix", 50 },      { "mMixMA1", -100 },
            { "mMixMS1", 2 },        { "sSizeMA1", 19.7f },    { "sSizeMS1", 3 },   { "sAttack", 13 },
            { "sAttackMA1", 76.9f }, { "sAttackMS1", 1 },      { "sDecay", 29 },    { "sDecayMA1", 32.1f },
            { "sDecayMS1", 2 },      { "sMixMA1", -26.6f },    { "sMixMS1", 1 },    { "sMixMA2", -48.5f },
            { "sMixMS2", 3 },        { "mixMA1", -83.5f },     { "mixMS1", 1 },     { "numSteps", 4 },
            { "smooth", 43 },        { "shape", 3 },           { "phase", 50 },     { "release", 2112 },
            { "cutoff", 7776 } },
          { 1, 0, 0.854f, 0.428f } },
    };
} // namespace

// Hands out the table itself, not a copy, so references to its presets stay valid until the
// program's statics are destroyed. The table is built during static initialisation, so another
// file's static initialiser must not rely on it being filled yet.
const std::vector<FactoryPreset>& getFactoryPresets()
{
    return factoryPresets;
}

// Writes the preset over whatever the tree holds and resets nothing first. Applied to a tree
// already in use, Init would change only mMix and sMix and leave the rest as it was, so a caller
// who wants the exact preset must pass a tree at its defaults. It stops at the first unknown id
// without undoing earlier writes: if the third setting fails, the first two stay set.
juce::Result applyFactoryPreset (juce::AudioProcessorValueTreeState& tree, const FactoryPreset& preset)
{
    // Shared by both loops below, so settings and steps get the same lookup and conversion. It
    // returns false only for an id that the tree lacks; the callers turn that into a message,
    // since they know whether a setting or a step was meant.
    auto set = [&tree] (const juce::String& id, float value)
    {
        // The tree returns a null pointer for an id it does not have, which is how a misspelt id
        // in the table or a parameter renamed in the layout shows up.
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
            return false;

        // The host-facing setter takes 0 to 1, while the table holds real units, so the value
        // passes through the parameter's own range first. A source index of 2 on a choice with
        // indices 0 to 3 becomes 2/3. The conversion also snaps to a legal value, so a number
        // outside the range ends up at the nearest end without an error; only unknown ids are
        // reported.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        return true;
    };

    // Settings are written in table order, so if an id were listed twice the later value would
    // stand. The message carries both the preset's name and the id, enough to find the entry in
    // the table.
    for (const auto& setting : preset.settings)
        if (!set (setting.id, setting.value))
            return juce::Result::fail (juce::String (preset.name) + ": unknown parameter " + setting.id);

    // Step ids count from 1 while the list counts from 0, hence i + 1 in both the id and the
    // message. Artifact Boing's { 1, 0 } sets step1 to 1 and step2 to 0 and touches no further
    // step. A list longer than the tree's steps fails at the first number that has no parameter.
    for (size_t i = 0; i < preset.steps.size(); ++i)
        if (!set ("step" + juce::String (i + 1), preset.steps[i]))
            return juce::Result::fail (juce::String (preset.name) + ": no step " + juce::String (i + 1));

    // Reached only when each id was found; a preset with no settings and no steps would also
    // succeed, leaving the tree unchanged.
    return juce::Result::ok();
}

// Serialises the complete state of the tree, not just what a preset changed, so the file does not
// depend on the defaults in force when it is loaded for any value it contains.
juce::MemoryBlock createPresetFileData (juce::AudioProcessorValueTreeState& tree)
{
    juce::MemoryOutputStream stream;
    // copyState first brings pending parameter changes into the value tree and then copies it, so
    // values set just before are included without waiting for the tree's timer. The XML comes from
    // ClassicNumbers rather than from the value tree's own createXml, so a change there alters the
    // contents of each preset file made here.
    ClassicNumbers::createXml (tree.copyState())->writeTo (stream);
    // Returns a block of its own holding just the bytes written, so it outlives the local stream.
    return stream.getMemoryBlock();
}

juce::Result createFactoryPresetFileData (const FactoryPreset& preset, juce::MemoryBlock& data)
{
    // A fresh processor, so every parameter that the preset leaves alone holds exactly the
    // value that a new instance's tree holds.
    FenwoldanAudioProcessor processor;
    // On failure the processor may be half set, which does no harm because it is discarded when
    // this function returns.
    const auto result = applyFactoryPreset (processor.apvts, preset);
    // The caller's block is replaced only on success; after a failure it still holds what it held
    // before, so the result has to be checked before the block is used.
    if (result.wasOk())
        data = createPresetFileData (processor.apvts);

    // Passed on unchanged, so the caller sees the message naming the preset and the unknown id or
    // step.
    return result;
}

// Init gives Init.GlimberryBastowhelmPreset. The name is used exactly as the table spells it,
// spaces and plus signs included, so a new preset needs a name that is valid in a file name and
// differs from the others, or two presets would share one file name.
juce::String getFactoryPresetFileName (const FactoryPreset& preset)
{
    return preset.name + presetExtension;
}
