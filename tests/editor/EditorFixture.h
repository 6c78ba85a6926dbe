/*
 * Gives a test one processor and opens and closes editors for it on the desktop, with a Mouse tied
 * to the current editor. openEditor() has to run before click() or boundsInEditor(); calling it
 * again replaces the editor but keeps the processor and what it stores.
 */
#pragma once

#include "EditorTestSupport.h"
#include "ModulationTestSupport.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

#include <gtest/gtest.h>

// A processor in a home of its own and its editor in a borderless window at the desktop's origin.
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { closeEditor(); }

    FenwoldanAudioProcessorEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<FenwoldanAudioProcessorEditor*> (processor.createEditor()));
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        mouse = std::make_unique<Mouse> (*editor);
        return *editor;
    }

    void closeEditor()
    {
        // The mouse was built on the editor, so it goes first.
        mouse.reset();
        editor.reset();
        pumpMessagesFor (10);
    }

    void click (juce::Component& component) { mouse->click (centreOf (component, *editor)); }

    juce::Rectangle<int> boundsInEditor (juce::Component& component)
    {
        return editor->getLocalArea (component.getParentComponent(), component.getBounds());
    }

    // Declared ahead of the processor, so it is constructed before it and destroyed after it.
    TemporaryHome home;
    FenwoldanAudioProcessor processor;
    std::unique_ptr<FenwoldanAudioProcessorEditor> editor;
    std::unique_ptr<Mouse> mouse;
};
