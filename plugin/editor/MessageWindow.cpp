/*
 * Asks a question with two buttons and turns a click or a key press into the result of the modal
 * state. The keys trigger the buttons, so both ways end in the same onClick handlers. resized()
 * places textArea, and paint() derives the box, the title and the message from it.
 */
#include "MessageWindow.h"

MessageWindow::MessageWindow()
{
    okButton.onClick = [this] { exitModalState (1); };
    cancelButton.onClick = [this] { exitModalState (0); };
    addAndMakeVisible (okButton);
    addAndMakeVisible (cancelButton);

    // Taking the focus itself on entering the modal state lets Return confirm and Escape cancel
    // straight away; a button the user tabs to handles Return on its own.
    setWantsKeyboardFocus (true);
    // JUCE calls the two-argument key handlers just for registered listeners, so the window
    // registers on itself.
    addKeyListener (this);
}

MessageWindow::~MessageWindow()
{
    removeKeyListener (this);
}

void MessageWindow::setMessage (juce::String newTitle, juce::String newMessage, juce::String okText,
                                juce::String cancelText)
{
    title = std::move (newTitle);
    message = std::move (newMessage);
    okButton.setButtonText (okText);
    cancelButton.setButtonText (cancelText);
    okButton.setVisible (true);
    cancelButton.setVisible (true);
}

void MessageWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0x80000000));

    // With a spacing of 20 the box is 155 high: three rows of 25 for title, message and buttons,
    // and four gaps.
    const auto box = juce::Rectangle<int> (290, 4 * spacing + 75).withCentre (textArea.getCentre());
    g.setColour (findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (box);
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (box, 1);

    g.setColour (findColour (juce::AlertWindow::textColourId));
    // The message may spill into the gaps around its row: 20 + 25 + 20 = 65.
    const juce::Rectangle<int> messageArea (textArea.getX(), textArea.getY() + textArea.getHeight() / 2 - 32,
                                            textArea.getWidth(), 65);
    g.drawFittedText (message, messageArea, juce::Justification::centred, 5, 1.0f);

    g.setFont (20.0f);
    const auto titleArea = textArea.translated (0, -(textArea.getHeight() + spacing));
    g.drawFittedText (title, titleArea, juce::Justification::centred, 1);
}

void MessageWindow::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    textArea = { width / 2 - 125, height / 2 - 12, 250, 25 };

    // At a height of 600 the row would end at 313, below 200, so its top moves from 288 to 175 and
    // it ends at a third of the height.
    if (textArea.getBottom() > height / 3.0)
        textArea.setY ((int) (height / 3.0 - 25));

    const auto buttonTop = textArea.getBottom() + spacing;
    cancelButton.setBounds (textArea.getX(), buttonTop, 100, 25);
    okButton.setBounds (textArea.getRight() - 100, buttonTop, 100, 25);
}

bool MessageWindow::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        // triggerClick() posts the click as a message, so the modal state ends after this handler
        // has returned.
        okButton.triggerClick();
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        cancelButton.triggerClick();
        return true;
    }

    return false;
}

bool MessageWindow::keyStateChanged (bool, juce::Component*)
{
    return false;
}
