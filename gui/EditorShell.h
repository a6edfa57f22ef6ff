#pragma once

#include "core/ProcessorBase.h"
#include "gui/BottomBar.h"
#include "gui/HeaderBar.h"
#include "gui/LookAndFeel.h"
#include "gui/PresetPanel.h"
#include "gui/Theme.h"
#include "gui/TooltipLayer.h"
#include "gui/ko_Typography.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace ko::gui
{

/** The frame every plug-in editor derives from.

    It lays out a root component in the plug-in's base size (header bar, content area, bypass scrim,
    bottom bar, the preset panel below the header and the tooltip layer over everything) and scales
    that root as a whole to the window's size, which stays at the base aspect ratio between 0.75 and
    2 times the base size. Tooltips follow the pointer over any nested child; the header's help
    button switches them to appear at once. The scale travels with the host project and is shared by
    every instance of the plug-in through "ui-scale.txt", written 600 ms after resizing stops and
    when the editor closes. While the editor exists it beats the UI heartbeat that the freeze
    watchdog watches, and it is counted among the module's open editors.

    Plug-in editors place their widgets into content (in base coordinates), may give the bottom bar
    an extra control, and pass theme to each widget. */
class EditorShell : public juce::AudioProcessorEditor
{
public:
    EditorShell (ko::core::ProcessorBase& processor, juce::Colour accent, int baseWidth, int baseHeight);
    ~EditorShell() override;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The file the scale is shared through; an empty path without an application-data folder. */
    juce::File uiScaleFile() const;

    /** Writes the current scale (width / base width) into uiScaleFile; failures are ignored. */
    void saveUiScale();

    /** Heights of the bars in base coordinates. */
    static constexpr int headerHeight = 56;
    static constexpr int bottomBarHeight = 44;

    /** The preset panel's place under the header, in base coordinates (x from the middle). */
    static constexpr int presetPanelTop = 62;
    static constexpr int presetPanelWidth = 290;
    static constexpr int presetPanelHeight = 260;

    /** How long the scale waits after the last resize before it is written, and the heartbeat period. */
    static constexpr int saveDelayMs = 600;
    static constexpr int heartbeatPeriodMs = 500;

    ko::core::ProcessorBase& processor;
    const Theme theme;

private:
    juce::SharedResourcePointer<TypefaceCache> typefaces;
    LookAndFeel lookAndFeel;

public:
    const int baseWidth;
    const int baseHeight;

private:
    /** The 500-ms UI heartbeat. */
    struct UiBeatTimer : juce::Timer
    {
        ~UiBeatTimer() override;
        void timerCallback() override;
    };

    /** One shot: runs the callback once resizing has paused. */
    struct DebounceTimer : juce::Timer
    {
        ~DebounceTimer() override;
        void timerCallback() override;

        std::function<void()> callback;
    };

    /** The veil over the content while bypassed; clicks pass through it. */
    struct Scrim : juce::Component
    {
        ~Scrim() override;
        void paint (juce::Graphics& g) override;

        const Theme* theme = nullptr;
    };

    /** The resize grip in the window's corner, outside the scaled root. */
    struct Corner : juce::ResizableCornerComponent
    {
        Corner (juce::Component* componentToResize, juce::ComponentBoundsConstrainer* sizeConstrainer);
        ~Corner() override;
        void paint (juce::Graphics& g) override;

        const Theme* theme = nullptr;
    };

    bool constructing = false;
    double lastResizeMs = 0.0;
    UiBeatTimer uiBeatTimer;
    DebounceTimer debounceTimer;
    juce::Component root;

public:
    /** The plug-in's area between the bars: base width × (base height − 100), 56 px from the top. */
    juce::Component content;

    /** A widget and its bounds in content, in base coordinates. */
    struct Placement
    {
        juce::Component* widget;
        juce::Rectangle<int> bounds;
    };

    /** Adds every widget to content first, then sets the bounds, so that no widget lays itself out
        before its siblings are there. */
    void placeInContent (std::initializer_list<Placement> placements);

private:
    Scrim scrim;
    HeaderBar header;

public:
    /** The footer: bypass, logo and version, and the plug-in's extra control and value chips. */
    BottomBar bottomBar;

private:
    PresetPanel presetPanel;
    TooltipLayer tooltipLayer;
    std::unique_ptr<Corner> corner;
    std::unique_ptr<juce::ParameterAttachment> bypassAttachment;

    /** Saves the scale once resizing has paused for saveDelayMs, waiting on when the timer came early. */
    void saveOnceResizingPaused();

    /** Sets the window to the factor of the base size, keeping its position. */
    void applyScaleFactor (float factor);

    void togglePresetPanel();
    void toggleHelpMode();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorShell)
};

} // namespace ko::gui
