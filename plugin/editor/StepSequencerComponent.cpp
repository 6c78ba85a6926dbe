/*
 * Draws a row of step bars, lets the mouse edit them and marks the step that is playing. setup
 * binds one attachment per step, then the step count and the swing; their callbacks fill steps and
 * swing, which paint reads. Mouse edits go the other way, into the step's attachment, and show
 * once its callback has stored the new value. The playing step and the smoothing come through
 * atomics, which the poll compares with the last values seen and paint loads afresh.
 */
#include "StepSequencerComponent.h"

namespace
{
// Binds target to the parameter id; an id the tree lacks leaves it unbound.
void attach (std::unique_ptr<DSPTools::ParameterValueAttachment>& target,
             juce::AudioProcessorValueTreeState& apvts, const juce::String& id,
             std::function<void (float)> callback)
{
    auto* parameter = apvts.getParameter (id);
    jassert (parameter != nullptr);

    if (parameter == nullptr)
    {
        target.reset();
        return;
    }

    target = std::make_unique<DSPTools::ParameterValueAttachment> (*parameter, std::move (callback));
    // Runs the callback with the parameter's current value, so the view does not wait for a first
    // change to be right.
    target->sendInitialUpdate();
}
} // namespace

StepSequencerComponent::StepSequencerComponent()
    : barColour (0x00000000)
    , currentBarColour (0x00000000)
    , laneColour (0x00000000)
    , dragIndex (0)
    , swing (0.0f)
    , currentStep (nullptr)
    , stepSmooth (nullptr)
{
}

// The callbacks of the poll and of the attachments capture this, so they are all dropped while the
// members they touch still exist.
StepSequencerComponent::~StepSequencerComponent()
{
    displayPoll.reset();
    swingAttachment.reset();
    numStepsAttachment.reset();

    while (!stepAttachments.empty())
        stepAttachments.pop_back();
}

void StepSequencerComponent::setup (juce::String stepIDPrefix, juce::String numStepsID, juce::String swingID,
                                    juce::AudioProcessorValueTreeState& apvts, int maxSteps)
{
    // Both lists get their full size before anything is attached, because each step's first
    // callback writes into steps. The step count is attached after the steps, since its callback
    // asks their attachments for values.
    steps.resize ((size_t) maxSteps, 0.0f);
    stepAttachments.resize ((size_t) maxSteps);

    for (int i = 0; i < maxSteps; ++i)
    {
        attach (stepAttachments[(size_t) i], apvts, stepIDPrefix + juce::String (i + 1),
                [this, i] (float value)
                {
                    // A step beyond the current count keeps its attachment but has no entry in
                    // steps. With 8 of 16 steps shown, a change to the twelfth is dropped here and
                    // fetched by setStepCount when the count grows.
                    if ((size_t) i < steps.size())
                    {
                        steps[(size_t) i] = value;
                        repaint();
                    }
                });
    }

    attach (numStepsAttachment, apvts, numStepsID, [this] (float value) { setStepCount (value); });
    attach (swingAttachment, apvts, swingID,
            [this] (float value)
            {
                swing = value;
                repaint();
            });
}

void StepSequencerComponent::setStepCount (float value)
{
    const auto count = juce::jmax (0, (int) value);
    steps.resize ((size_t) count, 0.0f);

    // Steps that were beyond the old count come back with their stored values, not 0.
    for (int j = 0; j < count; ++j)
        if (auto* attachment = attachmentOf (j))
            attachment->sendInitialUpdate();
}

void StepSequencerComponent::setCurrentStep (std::atomic<int>* newCurrentStep)
{
    currentStep = newCurrentStep;
    startPolling();
}

void StepSequencerComponent::setStepSmooth (std::atomic<float>* newStepSmooth)
{
    stepSmooth = newStepSmooth;
    startPolling();
}

void StepSequencerComponent::startPolling()
{
    // Needed on a second call too, when the poll already exists: paint then picks up the new
    // pointer at once.
    repaint();

    if (displayPoll == nullptr)
        displayPoll = std::make_unique<DisplayPoll> (*this, [this] { readPublishedValues(); });
}

// A hidden view drops the repaint; it paints the values of the moment when it shows again.
void StepSequencerComponent::readPublishedValues()
{
    const auto step = currentStep != nullptr ? currentStep->load() : -1;
    const auto smooth = stepSmooth != nullptr ? stepSmooth->load() : 0.0f;

    if (step != polledStep || smooth != polledSmooth)
    {
        polledStep = step;
        polledSmooth = smooth;
        repaint();
    }
}

DSPTools::ParameterValueAttachment* StepSequencerComponent::attachmentOf (int stepIndex) const
{
    if (stepIndex < 0 || (size_t) stepIndex >= stepAttachments.size())
        return nullptr;

    return stepAttachments[(size_t) stepIndex].get();
}

void StepSequencerComponent::beginStepGesture (int stepIndex)
{
    if (auto* attachment = attachmentOf (stepIndex))
        attachment->beginGesture();
}

void StepSequencerComponent::endStepGesture (int stepIndex)
{
    if (auto* attachment = attachmentOf (stepIndex))
        attachment->endGesture();
}

// Selection uses equal widths and ignores the swing; -1 when x lies in no bar.
int StepSequencerComponent::findStepUnder (float x) const
{
    const auto count = (int) steps.size();
    const auto width = (float) getWidth() / (float) count;

    // Each bar includes its left edge but not its right one, so a boundary belongs to one bar. At
    // 160 px with 8 steps a bar is 20 px wide and x = 45 gives step 2. With no steps the loop is
    // skipped and the result is -1.
    for (int c = 0; c < count; ++c)
        if ((float) c * width <= x && x < (float) (c + 1) * width)
            return c;

    return -1;
}

void StepSequencerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (!steps.empty())
    {
        const auto found = findStepUnder (e.position.x);
        // Rounding of the bar width can leave the last pixel in no bar: it belongs to the last one.
        dragIndex = found >= 0 ? found : (int) steps.size() - 1;
        beginStepGesture (dragIndex);
    }

    // Applies the height at once, so a plain click sets a step without any movement.
    mouseDrag (e);
}

void StepSequencerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (!steps.empty())
    {
        const auto found = findStepUnder (e.position.x);

        // Each step is a separate parameter, so crossing into another bar closes one gesture
        // before opening the next. Outside all bars the last step stays the one being edited.
        if (found >= 0 && found != dragIndex)
        {
            endStepGesture (dragIndex);
            dragIndex = found;
            beginStepGesture (dragIndex);
        }
    }

    // The top edge gives 1 and the bottom 0: y = 25 in a height of 100 sets 0.75.
    if (auto* attachment = attachmentOf (dragIndex))
        attachment->setValueAsPartOfGesture (1.0f - e.position.y / (float) getHeight());
}

void StepSequencerComponent::mouseUp (const juce::MouseEvent&)
{
    endStepGesture (dragIndex);
}

void StepSequencerComponent::paint (juce::Graphics& g)
{
    const auto count = (int) steps.size();

    if (count == 0)
        return;

    const auto width = (float) getWidth() / (float) count;
    const auto height = (float) getHeight();
    const auto smooth = stepSmooth != nullptr ? (double) stepSmooth->load() / 100.0 : 0.0;
    const auto swingShare = (double) swing / 100.0 * 0.5;
    const auto playing = currentStep != nullptr ? currentStep->load() : -1;

    for (int i = 0; i < count; ++i)
    {
        const auto even = i % 2 == 0;
        // Swing lengthens even bars and delays and shortens odd ones by the same share, so a pair
        // keeps its total width. With 20 px bars and a swing of 50 the share is 0.25: the even bar
        // takes 0 to 25, the odd one 25 to 40.
        const auto left = (double) ((float) i * width) + (even ? 0.0 : swingShare * (double) width);
        const auto factor = even ? 1.0 + swingShare : 1.0 - swingShare;
        const auto bx = (float) left + 1.0f;
        // Leaves a 1 px gap on both sides, and stops at 0 because a narrow bar would otherwise get
        // a negative width.
        const auto bw = juce::jmax ((float) (factor * (double) width) - 2.0f, 0.0f);
        const auto corner = (float) ((double) bw * 0.5 * smooth);

        g.setColour (laneColour);
        g.fillRect (bx, 0.0f, bw, height);

        juce::Path bar;
        // The rectangle keeps the full height and is only shifted down, so its lower part is
        // clipped by the component. A low step therefore has the same top corners as a high one.
        bar.addRoundedRectangle (bx, height - steps[(size_t) i] * height, bw, height, corner, corner, true,
                                 true, false, false);
        g.setColour (i == playing ? currentBarColour : barColour);
        g.fillPath (bar);
    }
}

void StepSequencerComponent::resized() { }
