// The editor frame of a plug-in (the test plug-in's: 640 x 496 base size, every frame part, an empty
// content area) painted whole at window scales 1 and 2, and what an open editor that nobody touches
// costs the message thread.

#include "TestProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace
{
/** The message thread's own processor time, in seconds. */
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

/** JUCE, a processor and (unless told otherwise) its editor at a scale, with the files they write in a
    folder of their own. */
struct OpenEditor
{
    explicit OpenEditor (float scale, bool withEditor = true)
    {
        appData = juce::File::createTempFile ("ko-benchmark-appdata");
        appData.createDirectory();
        setenv ("APPDATA", appData.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<ko::tests::TestProcessor>();
        processor->getStateManager().editorScale = scale;

        if (withEditor)
            editor.reset (processor->createEditor());
    }

    ~OpenEditor()
    {
        editor.reset();
        processor.reset();
        appData.deleteRecursively();
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    juce::File appData;
    std::unique_ptr<ko::tests::TestProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

void frameFullRepaint (benchmark::State& state)
{
    const OpenEditor open (static_cast<float> (state.range (0)) / 100.0f);
    auto& editor = *open.editor;
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelData());
    }

    state.counters["width"] = editor.getWidth();
    state.counters["height"] = editor.getHeight();
}

// Seconds of an idle message loop without and then with an open editor, in turns: the share of one core
// the message thread used in each, and the difference, which is what the open editor costs. (The loop
// itself, polling every millisecond, costs a few percent of a core in this process; a host's loop is
// its own.)
void messageThreadIdle (benchmark::State& state)
{
    OpenEditor open (1.0f, false);
    double withoutEditor = 0.0, withEditor = 0.0, wall = 0.0;

    const auto oneSecondOfLoop = []
    {
        const auto before = threadCpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
        return threadCpuSeconds() - before;
    };

    for (auto _ : state)
    {
        open.editor.reset();
        withoutEditor += oneSecondOfLoop();

        open.editor.reset (open.processor->createEditor());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        withEditor += oneSecondOfLoop();
        wall += 1.0;
    }

    state.counters["withoutEditorPercent"] = 100.0 * withoutEditor / wall;
    state.counters["withEditorPercent"] = 100.0 * withEditor / wall;
    state.counters["editorPercent"] = 100.0 * (withEditor - withoutEditor) / wall;
}

} // namespace

BENCHMARK (frameFullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (messageThreadIdle)->Iterations (5)->Unit (benchmark::kMillisecond);
