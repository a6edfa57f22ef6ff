/*
 * Builds the frame every plug-in editor derives from, on a root component laid out once in the
 * base size. resized scales that root to the window, stores the scale in the processor's state and
 * restarts a debounce timer, which writes the shared scale file once resizing pauses. A mouse
 * listener over every nested child drives the tooltips and closes the preset panel on presses
 * outside it. The constructor beats the UI heartbeat, starts its timer and counts the editor as
 * open; the destructor stops the timers, uncounts the editor and saves the scale.
 */
#include "gui/EditorShell.h"

#include "core/diagnostics/Diagnostics.h"
#include "gui/UiScale.h"

#include <cmath>

namespace ko::gui
{

EditorShell::EditorShell (ko::core::ProcessorBase& processorToEdit, juce::Colour accent, int width, int height)
    : juce::AudioProcessorEditor (processorToEdit)
    , processor (processorToEdit)
    , theme (accent)
    , lookAndFeel (theme)
    , baseWidth (width)
    , baseHeight (height)
    , header (processor, theme)
    , bottomBar (processor, theme)
    , presetPanel (processor.getPresetManager(), theme)
    , tooltipLayer (theme)
{
    // The processor keeps the faces once an editor has built them, so reopening costs nothing.
    if (processor.typefaceHold == nullptr)
        processor.typefaceHold = std::make_shared<juce::SharedResourcePointer<TypefaceCache>>();

    setLookAndFeel (&lookAndFeel);

    // Children added later lie on top: the scrim covers content but not the bottom bar with its
    // bypass switch, and the tooltip layer, added last, lies over everything.
    addAndMakeVisible (root);
    root.getProperties().set ("koRoot", true);
    root.addAndMakeVisible (header);
    root.addAndMakeVisible (content);
    root.addChildComponent (scrim);
    root.addAndMakeVisible (bottomBar);
    root.addChildComponent (presetPanel);
    root.addChildComponent (tooltipLayer);

    // These bounds are set once in base coordinates; resizing changes only root's transform, so
    // they hold at every window size.
    root.setBounds (0, 0, baseWidth, baseHeight);
    header.setBounds (0, 0, baseWidth, headerHeight);
    content.setBounds (0, headerHeight, baseWidth, baseHeight - headerHeight - bottomBarHeight);
    scrim.setBounds (content.getBounds());
    bottomBar.setBounds (0, baseHeight - bottomBarHeight, baseWidth, bottomBarHeight);
    presetPanel.setBounds (baseWidth / 2 - presetPanelWidth / 2, presetPanelTop, presetPanelWidth, presetPanelHeight);

    scrim.theme = &theme;
    scrim.setInterceptsMouseClicks (false, false);

    header.onPresetNameClicked = [this] { togglePresetPanel(); };
    presetPanel.onPresetChosen = [this] { presetPanel.setVisible (false); };
    header.onHelp = [this] { toggleHelpMode(); };
    header.onScale = [this] (float factor) { applyScaleFactor (factor); };

    // Only a ranged bypass parameter gets an attachment; its callback shows the scrim above 0.5,
    // and sendInitialUpdate sets the scrim for the current value at once.
    if (auto* bypass = dynamic_cast<juce::RangedAudioParameter*> (processor.getBypassParameter()))
    {
        bypassAttachment = std::make_unique<juce::ParameterAttachment> (
            *bypass, [this] (float value) { scrim.setVisible (value > 0.5f); }, nullptr);
        bypassAttachment->sendInitialUpdate();
    }

    // With nested events wanted, mouseEnter, mouseExit and mouseDown fire for every child at any
    // depth, with eventComponent naming that child.
    addMouseListener (this, true);

    const float scale =
        UiScale::atOpening (processor.getStateManager().editorScale.load(), UiScale::readFile (uiScaleFile()));

    // While constructing is set, resized returns early, so setResizeLimits can change the size
    // without a layout or a stored scale.
    constructing = true;
    setResizable (true, false);
    // The limits are the base size times UiScale::minimum and maximum, truncated to whole pixels.
    setResizeLimits (static_cast<int> (static_cast<float> (baseWidth) * UiScale::minimum),
                     static_cast<int> (static_cast<float> (baseHeight) * UiScale::minimum),
                     static_cast<int> (static_cast<float> (baseWidth) * UiScale::maximum),
                     static_cast<int> (static_cast<float> (baseHeight) * UiScale::maximum));
    getConstrainer()->setFixedAspectRatio (static_cast<double> (baseWidth) / static_cast<double> (baseHeight));
    corner = std::make_unique<Corner> (this, getConstrainer());
    corner->theme = &theme;
    addAndMakeVisible (*corner);
    constructing = false;

    // The limits may already have set this size while the layout was not listening.
    const auto size = UiScale::sizeForScale (baseWidth, baseHeight, scale);
    const auto sizeBefore = getBounds();
    setSize (size.x, size.y);

    // setSize leaves an unchanged size alone and calls no resized, so resized is called here to
    // apply the transform at least once.
    if (getBounds() == sizeBefore)
        resized();

    // Beat first: a heartbeat left behind by an earlier editor must never be paired with this one.
    auto& diagnostics = ko::core::Diagnostics::instance();
    diagnostics.beatUi();
    // fetch_add returns the count before the increment, so one is added to log a count that
    // includes this editor.
    const int open = diagnostics.editorsOpen.fetch_add (1) + 1;
    diagnostics.log ("editor OPEN  (now %d)", open);

    uiBeatTimer.startTimer (heartbeatPeriodMs);
    debounceTimer.callback = [this] { saveOnceResizingPaused(); };
}

EditorShell::~EditorShell()
{
    uiBeatTimer.stopTimer();
    debounceTimer.stopTimer();

    auto& diagnostics = ko::core::Diagnostics::instance();
    const int open = diagnostics.editorsOpen.fetch_sub (1) - 1;
    diagnostics.log ("editor CLOSE (now %d)", open);

    // The debounce timer was just stopped, so a pending write would be lost; the scale is written
    // here at once.
    saveUiScale();

    // An open menu would otherwise outlive the look-and-feel it draws with, and its action this editor.
    juce::PopupMenu::dismissAllActiveMenus();
    setLookAndFeel (nullptr);
    debounceTimer.callback = nullptr;
}

void EditorShell::mouseEnter (const juce::MouseEvent& event)
{
    auto* component = event.eventComponent;

    if (component == nullptr)
        return;

    const auto text = TooltipLayer::tooltipFor (*component);

    // Hovering a control without tooltip text lets the box go rather than leaving another
    // control's tooltip up.
    if (text.isEmpty())
    {
        tooltipLayer.hideSoon();
        return;
    }

    // The target and text are stored before showing or starting the timer, so the box shows this
    // control's text whenever it appears.
    tooltipLayer.target = component;
    tooltipLayer.pendingText = text;
    tooltipLayer.hidePending = false;

    // With a tooltip on screen the box moves to the new control at once.
    if (tooltipLayer.isVisible() || tooltipLayer.helpMode)
        tooltipLayer.show();
    else
        tooltipLayer.startTimer (TooltipLayer::showDelayMs);
}

void EditorShell::mouseExit (const juce::MouseEvent&)
{
    tooltipLayer.hideSoon();
}

void EditorShell::mouseDown (const juce::MouseEvent& event)
{
    auto* component = event.eventComponent;

    // Presses matter here only while the panel is open.
    if (!presetPanel.isVisible() || component == nullptr)
        return;

    // The header's own preset-name button toggles the panel; any other press outside closes it.
    const auto isIn = [component] (const juce::Component& area)
    { return component == &area || area.isParentOf (component); };

    if (!isIn (presetPanel) && !isIn (header))
        presetPanel.setVisible (false);
}

void EditorShell::placeInContent (std::initializer_list<Placement> placements)
{
    for (const auto& placement : placements)
        content.addAndMakeVisible (*placement.widget);

    for (const auto& placement : placements)
        placement.widget->setBounds (placement.bounds);
}

void EditorShell::paint (juce::Graphics& g)
{
    g.fillAll (theme.background);
}

void EditorShell::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // Skipped during construction and for an empty window, where a zero width would give a zero
    // scale to store.
    if (constructing || width <= 0 || height <= 0)
        return;

    // The axes scale separately; the fixed aspect ratio keeps them close, and only scaleX is
    // stored: a base width of 800 in a window 1200 wide stores 1.5.
    const float scaleX = static_cast<float> (width) / static_cast<float> (baseWidth);
    const float scaleY = static_cast<float> (height) / static_cast<float> (baseHeight);
    root.setTransform (juce::AffineTransform::scale (scaleX, scaleY));
    processor.getStateManager().editorScale.store (scaleX);
    // Each resize records its time and restarts the one-shot timer, so the file is written only
    // after saveDelayMs pass with no resize.
    lastResizeMs = juce::Time::getMillisecondCounterHiRes();
    debounceTimer.startTimer (saveDelayMs);

    // The corner lies outside root, so it is placed in window pixels, 16 px square and 2 px in
    // from the bottom right, at every scale.
    if (corner != nullptr)
        corner->setBounds (width - 18, height - 18, 16, 16);
}

juce::File EditorShell::uiScaleFile() const
{
    return UiScale::fileFor (processor.getPluginInfo().name);
}

void EditorShell::saveUiScale()
{
    // Before the window has a width there is nothing to save; the ratio would be 0.
    if (getWidth() <= 0)
        return;

    UiScale::writeFile (uiScaleFile(), static_cast<float> (getWidth()) / static_cast<float> (baseWidth));
}

void EditorShell::saveOnceResizingPaused()
{
    // JUCE's timers may fire a restarted timer early by as much as their thread last slept.
    const double waitedMs = juce::Time::getMillisecondCounterHiRes() - lastResizeMs;

    // A timer that fired early restarts for the rest of the delay, at least 1 ms: after waiting
    // 450 of 600 ms, it restarts for 150 ms.
    if (waitedMs < saveDelayMs)
    {
        debounceTimer.startTimer (juce::jmax (1, static_cast<int> (std::ceil (saveDelayMs - waitedMs))));
        return;
    }

    saveUiScale();
}

void EditorShell::togglePresetPanel()
{
    presetPanel.setVisible (!presetPanel.isVisible());
    // toFront (false) raises the panel above its siblings without taking keyboard focus.
    presetPanel.toFront (false);
}

void EditorShell::toggleHelpMode()
{
    tooltipLayer.helpMode = !tooltipLayer.helpMode;

    // Leaving help mode cancels a pending show and hides the box at once.
    if (!tooltipLayer.helpMode)
    {
        tooltipLayer.stopTimer();
        tooltipLayer.setVisible (false);
    }
}

void EditorShell::applyScaleFactor (float factor)
{
    const auto size = UiScale::sizeForFactor (baseWidth, baseHeight, factor);
    // The new size goes through resized, which rescales root and schedules the save.
    setSize (size.x, size.y);
}

//==============================================================================
EditorShell::UiBeatTimer::~UiBeatTimer()
{
    stopTimer();
}

void EditorShell::UiBeatTimer::timerCallback()
{
    ko::core::Diagnostics::instance().beatUi();
}

EditorShell::DebounceTimer::~DebounceTimer()
{
    stopTimer();
}

void EditorShell::DebounceTimer::timerCallback()
{
    // Stopping before the callback makes each start fire once, while still letting the callback
    // restart the timer, as saveOnceResizingPaused does when it fired early.
    stopTimer();

    if (callback)
        callback();
}

EditorShell::Scrim::~Scrim() = default;

void EditorShell::Scrim::paint (juce::Graphics& g)
{
    if (theme != nullptr)
        g.fillAll (theme->scrim);
}

EditorShell::Corner::Corner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeConstrainer)
    : juce::ResizableCornerComponent (componentToResize, sizeConstrainer)
{
}

EditorShell::Corner::~Corner() = default;

void EditorShell::Corner::paint (juce::Graphics& g)
{
    if (theme == nullptr)
        return;

    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // An alpha of 0x8C of 255 dims the disabled-text colour further; the two short diagonals at
    // the bottom right draw the grip.
    g.setColour (theme->textDisabled.withAlpha (static_cast<juce::uint8> (0x8C)));
    g.drawLine (w - 9.0f, h - 3.0f, w - 3.0f, h - 9.0f, 1.1f);
    g.drawLine (w - 5.0f, h - 3.0f, w - 3.0f, h - 5.0f, 1.1f);
}

} // namespace ko::gui
