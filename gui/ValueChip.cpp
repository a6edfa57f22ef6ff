/*
 * Implements the value pill through mouse handlers and an inline TextEditor. mouseDown records the
 * start value. A drag past the threshold opens a transaction and gesture, which mouseUp ends and
 * flushes. A plain click instead arms pendingOpenAtMs and the timer, and tick turns that into
 * openEditor unless a press or mouseDoubleClick clears it first. The editor's return, escape and
 * focus callbacks all end in commitEditor, which retires the editor and applies changed text as
 * one gesture.
 */
#include "gui/ValueChip.h"

#include "core/StateManager.h"
#include "gui/TooltipLayer.h"
#include "gui/ko_Typography.h"

#include <algorithm>

namespace ko::gui
{

ValueChip::ValueChip (ko::core::StateManager& stateManagerToUse, const juce::String& paramId, const Theme& themeToUse,
                      const juce::String& tooltip)
    : theme (themeToUse)
    , shadow (theme.controlShadow)
    , stateManager (&stateManagerToUse)
{
    if (stateManager->apvts.getParameter (paramId) != nullptr)
    {
        parameter = stateManager->getParameter (paramId);
        // No undo manager is passed: each change opens its own transaction on the state manager
        // instead, and the callback only repaints. sendInitialUpdate runs the callback once for
        // the current value.
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float) { repaint(); }, nullptr);
        attachment->sendInitialUpdate();
    }
    else
    {
        setEnabled (false);
    }

    if (tooltip.isNotEmpty())
        getProperties().set (TooltipLayer::tooltipProperty(), tooltip);

    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

ValueChip::~ValueChip()
{
    if (editor != nullptr)
        editor->removeListener (this);

    editor.reset();
    attachment.reset();
}

float ValueChip::dragValue (float startValue, int dy, bool fine) noexcept
{
    // Example: from 0.5, 110 px down without Shift gives 0.5 - 110/220 = 0; 45 px up with Shift
    // gives 0.5 + 45/900 = 0.55.
    const auto value = startValue - static_cast<float> (dy) / (fine ? fineDragSpan : dragSpan);
    return value < 0.0f ? 0.0f : std::min (value, 1.0f);
}

void ValueChip::mouseDown (const juce::MouseEvent&)
{
    // A press ends the wait for a second click: it either is that click or starts something else.
    pendingOpenAtMs.reset();
    stopTimer();

    if (parameter == nullptr)
        return;

    dragStartValue = parameter->getValue();
    dragging = false;
}

void ValueChip::mouseDrag (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    if (!dragging && e.getDistanceFromDragStart() > dragThreshold)
    {
        // The transaction opens before the gesture so the whole drag forms one undo step. The
        // value is measured from the press point, so crossing the threshold at 4 px already moves
        // it by 4/220, about 0.018.
        dragging = highlighted = true;
        stateManager->beginNewTransaction();
        attachment->beginGesture();
        repaint();
    }

    if (dragging)
    {
        const auto value = dragValue (dragStartValue, e.getDistanceFromDragStartY(), e.mods.isShiftDown());
        attachment->setValueAsPartOfGesture (parameter->convertFrom0to1 (value));
    }
}

void ValueChip::mouseUp (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    if (dragging)
    {
        attachment->endGesture();
        ko::core::flushParameterValues (stateManager->apvts);
        highlighted = false;
        repaint();
        return;
    }

    const auto position = e.getPosition();
    // A release outside the chip cancels the click. mouseUp positions are local, so the test is
    // against 0 and the chip's size.
    const bool inside = position.x >= 0 && position.x < getWidth() && position.y >= 0 && position.y < getHeight();

    // The second click of a double-click opens nothing: mouseDoubleClick follows.
    if (!inside || e.getNumberOfClicks() > 1)
        return;

    // A second press counts as a double-click until the interval after the first press has passed.
    pendingOpenAtMs = e.mouseDownTime.toMilliseconds() + juce::MouseEvent::getDoubleClickTimeout();
    // The wait counts from the press, not the release. Example: a 400 ms interval and a press at
    // 1000 ms give 1400; a release at 1150 arms a 250 ms timer.
    waitForPendingOpen (juce::Time::currentTimeMillis());
}

void ValueChip::mouseDoubleClick (const juce::MouseEvent&)
{
    pendingOpenAtMs.reset();
    stopTimer();

    if (parameter == nullptr)
        return;

    // Restoring the default is a transaction and complete gesture of its own; the default is
    // clamped into 0..1 before conversion.
    const auto defaultValue = juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue());
    stateManager->beginNewTransaction();
    attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (defaultValue));
    ko::core::flushParameterValues (stateManager->apvts);
}

void ValueChip::tick (juce::int64 nowMs)
{
    if (!pendingOpenAtMs)
        return;

    // A timer that fires early is rearmed for the remaining time instead of opening the editor too
    // soon.
    if (nowMs < *pendingOpenAtMs)
    {
        waitForPendingOpen (nowMs);
        return;
    }

    pendingOpenAtMs.reset();
    stopTimer();
    openEditor();
}

void ValueChip::waitForPendingOpen (juce::int64 nowMs)
{
    const auto timeout = static_cast<juce::int64> (juce::MouseEvent::getDoubleClickTimeout());
    // The interval is kept between 1 ms and the double-click timeout, so a release that comes
    // after the deadline opens the editor on the next 1 ms tick.
    startTimer (
        static_cast<int> (juce::jlimit<juce::int64> (1, std::max<juce::int64> (timeout, 1), *pendingOpenAtMs - nowMs)));
}

void ValueChip::timerCallback()
{
    tick (juce::Time::currentTimeMillis());
}

void ValueChip::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    const auto fw = std::max (w - 2.0f, 0.0f), fh = std::max (h - 2.0f, 0.0f);
    const auto r = fh * 0.5f;

    juce::Path pill;
    pill.addRoundedRectangle (1.0f, 1.0f, fw, fh, r, r, true, true, true, true);
    shadow.render (g, pill);

    g.setColour (theme.controlFill);
    g.fillPath (pill);

    g.setColour (highlighted ? theme.accent : theme.controlOutline);
    g.drawRoundedRectangle (1.5f, 1.5f, std::max (fw - 1.0f, 0.0f), std::max (fh - 1.0f, 0.0f), r,
                            highlighted ? 1.4f : 1.0f);

    if (editor == nullptr && parameter != nullptr)
    {
        g.setColour (theme.textPrimary);
        // Example: a 24 px chip has fh 22, and 22 x 0.68 = 14.96 is capped to 13.5. No text is
        // drawn while the editor is open.
        g.setFont (bodyFont (std::min (fh * 0.68f, 13.5f)));
        g.drawText (parameter->getCurrentValueAsText(), juce::Rectangle<float> (1.0f, 1.0f, fw, fh),
                    juce::Justification::centred, true);
    }
}

void ValueChip::resized()
{
    if (editor != nullptr)
        editor->setBounds (2, 2, std::max (getWidth() - 4, 0), std::max (getHeight() - 4, 0));
}

void ValueChip::openEditor()
{
    if (parameter == nullptr)
        return;

    // A still-open editor is unhooked before the assignment destroys it, so it can no longer call
    // back into this chip.
    if (editor != nullptr)
        editor->removeListener (this);

    editor = std::make_unique<juce::TextEditor>();
    editor->setJustification (juce::Justification::centred);
    // JUCE 7 applies a font to text added after it only.
    editor->setFont (bodyFont (12.0f));
    // The starting text is kept so commitEditor can tell an unchanged editor apart.
    editorStartText = parameter->getCurrentValueAsText();
    editor->setText (editorStartText, false);
    editor->setSelectAllWhenFocused (true);
    editor->addListener (this);
    addAndMakeVisible (*editor);
    resized();
    editor->grabKeyboardFocus();
    repaint();
}

void ValueChip::commitEditor (bool commit)
{
    if (editor == nullptr)
        return;

    const auto text = editor->getText();
    editor->removeListener (this);

    // Called from inside the editor's own key and focus notifications: it goes on a later turn of the
    // message loop, hidden until then.
    std::shared_ptr<juce::TextEditor> retired (editor.release());
    retired->setVisible (false);
    juce::MessageManager::callAsync ([retired] {});

    // Text the user did not change would only round the value to its displayed digits.
    if (commit && parameter != nullptr && text.isNotEmpty() && text != editorStartText)
    {
        stateManager->beginNewTransaction();
        // getValueForText yields a normalised value, which is converted back to the parameter's
        // range for the attachment.
        attachment->setValueAsCompleteGesture (parameter->convertFrom0to1 (parameter->getValueForText (text)));
        ko::core::flushParameterValues (stateManager->apvts);
    }

    repaint();
}

void ValueChip::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitEditor (true);
}

void ValueChip::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    commitEditor (false);
}

void ValueChip::textEditorFocusLost (juce::TextEditor&)
{
    commitEditor (true);
}

} // namespace ko::gui
