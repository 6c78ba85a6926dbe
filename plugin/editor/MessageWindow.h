#pragma once

#include <JuceHeader.h>

// A modal yes/no question drawn over the whole editor: it darkens everything behind it and ends
// its modal state with 1 (ok) or 0 (cancel).
class MessageWindow : public juce::Component, public juce::KeyListener
{
public:
    MessageWindow();
    ~MessageWindow() override;

    void setMessage (juce::String title, juce::String message, juce::String okText, juce::String cancelText);

    void paint (juce::Graphics&) override;
    void resized() override;

    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

private:
    int spacing = 20;
    juce::Rectangle<int> textArea;
    juce::TextButton cancelButton;
    juce::TextButton okButton;
    juce::String title;
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageWindow)
};
