#pragma once

#include "gui/DropShadow.h"
#include "gui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace ko::core
{
class StateManager;
}

namespace ko::gui
{

/** The pill that shows one parameter's value as text and changes it three ways: a vertical drag, a
    value typed into an inline editor that a click opens, and a double-click back to the default.

    Each of the three is one host gesture and one undo step of its own. The editor opens only once the
    double-click interval has passed, so that a double-click reaches the chip; an editor closed without
    a change of its text changes nothing, and typed text is read by the parameter's own text-to-value
    function. A chip whose parameter id the tree lacks is disabled and shows an empty pill. */
class ValueChip : public juce::Component, public juce::TextEditor::Listener, private juce::Timer
{
public:
    ValueChip (ko::core::StateManager& stateManager, const juce::String& paramId, const Theme& theme,
               const juce::String& tooltip);
    ~ValueChip() override;

    /** More movement than this (in whole pixels) from the press point starts a drag. */
    static constexpr int dragThreshold = 3;

    /** Pixels of vertical drag that span the parameter's whole normalised range, without and with Shift. */
    static constexpr float dragSpan = 220.0f;
    static constexpr float fineDragSpan = 900.0f;

    /** The normalised value a drag reaches: dy pixels downward from the press lower it. */
    static float dragValue (float startValue, int dy, bool fine) noexcept;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void textEditorReturnKeyPressed (juce::TextEditor& textEditor) override;
    void textEditorEscapeKeyPressed (juce::TextEditor& textEditor) override;
    void textEditorFocusLost (juce::TextEditor& textEditor) override;

    /** Opens the inline editor that a click asked for once nowMs (milliseconds, the clock of the mouse
        events' times) reaches the end of the double-click interval. The chip's timer calls it. */
    void tick (juce::int64 nowMs);

    /** Whether a click is waiting for the double-click interval to pass before the editor opens. */
    bool isEditorPending() const noexcept { return pendingOpenAtMs.has_value(); }

    /** The inline editor while it is open, else null. */
    juce::TextEditor* getEditor() const noexcept { return editor.get(); }

    /** Whether the drag highlight (the accent outline) is on. */
    bool isHighlighted() const noexcept { return highlighted; }

private:
    void timerCallback() override;
    void waitForPendingOpen (juce::int64 nowMs);
    void openEditor();
    void commitEditor (bool commit);

    Theme theme;
    DropShadow shadow;
    ko::core::StateManager* stateManager = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    std::unique_ptr<juce::TextEditor> editor;
    juce::String editorStartText;
    std::optional<juce::int64> pendingOpenAtMs;
    float dragStartValue = 0.0f;
    bool dragging = false;
    bool highlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueChip)
};

} // namespace ko::gui
