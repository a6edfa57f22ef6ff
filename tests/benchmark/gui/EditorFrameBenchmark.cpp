// The editor frame of a plug-in (the test plug-in's: 640 x 496 base size, every frame part, an empty
// content area) painted whole at window scales 1 and 2, and what an open editor that nobody touches
// costs the message thread; then the same for the plug-ins' own editors, their meters and displays
// moving with a signal that an audio thread plays in real time.

#include "LiveSignals.h"
#include "TestProcessor.h"
#include "plugins/KoCompressor/Processor.h"
#include "plugins/KoDeEsser/Processor.h"
#include "plugins/KoEQ/Processor.h"
#include "plugins/KoGate/Processor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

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
template <typename Processor = ko::tests::TestProcessor>
struct OpenEditor
{
    explicit OpenEditor (float scale, bool withEditor = true)
    {
        appData = juce::File::createTempFile ("ko-benchmark-appdata");
        appData.createDirectory();
        setenv ("APPDATA", appData.getFullPathName().toRawUTF8(), 1);

        processor = std::make_unique<Processor>();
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
    std::unique_ptr<Processor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

/** Paints the editor whole into an image of its size, once per iteration. */
void repaintWhole (benchmark::State& state, juce::AudioProcessorEditor& editor)
{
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

void frameFullRepaint (benchmark::State& state)
{
    const OpenEditor<> open (static_cast<float> (state.range (0)) / 100.0f);
    repaintWhole (state, *open.editor);
}

/** Seconds of the message loop without and then with an open editor, in turns, one pair per iteration
    (onOpen gets each new editor first); counts the share of one core the message thread used in each
    and the difference, which is what the open editor costs. Returns the seconds with the editor. */
template <typename Processor>
double takeTurnsWithAndWithoutEditor (benchmark::State& state, OpenEditor<Processor>& open,
                                      const std::function<void (juce::AudioProcessorEditor&)>& onOpen = {})
{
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

        if (onOpen)
            onOpen (*open.editor);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        withEditor += oneSecondOfLoop();
        wall += 1.0;
    }

    state.counters["withoutEditorPercent"] = 100.0 * withoutEditor / wall;
    state.counters["withEditorPercent"] = 100.0 * withEditor / wall;
    state.counters["editorPercent"] = 100.0 * (withEditor - withoutEditor) / wall;
    return wall;
}

// Seconds of an idle message loop without and then with an open editor, in turns: the share of one core
// the message thread used in each, and the difference, which is what the open editor costs. (The loop
// itself, polling every millisecond, costs a few percent of a core in this process; a host's loop is
// its own.)
void messageThreadIdle (benchmark::State& state)
{
    OpenEditor<> open (1.0f, false);
    takeTurnsWithAndWithoutEditor (state, open);
}

//==============================================================================
/** What plays through a plug-in's editor: drum hits, and for the de-esser a voice with sibilants. */
template <typename Processor>
constexpr ko::tests::LiveSignal programme = ko::tests::drumHits;

template <>
constexpr ko::tests::LiveSignal programme<ko::plugins::kodeesser::Processor> = ko::tests::sibilantVoice;

/** A host's audio thread: plays the signal through the processor in 256-sample blocks at 48 kHz, in
    real time, from construction to destruction. */
class AudioThread
{
public:
    AudioThread (juce::AudioProcessor& processorToPlay, ko::tests::LiveSignal signalToPlay)
        : processor (processorToPlay)
        , signal (signalToPlay)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running = false;
        thread.join();
        processor.releaseResources();
    }

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

private:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;

    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();

        for (juce::int64 sample = 0; running; sample += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto [left, right] = signal (static_cast<double> (sample + i) / sampleRate);
                block.setSample (0, i, left);
                block.setSample (1, i, right);
            }

            processor.processBlock (block, midi);
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioProcessor& processor;
    const ko::tests::LiveSignal signal;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** A plug-in's editor painted whole at a window scale, its meters and display showing what played for
    the last 1.5 s. */
template <typename Processor>
void editorFullRepaint (benchmark::State& state)
{
    const OpenEditor<Processor> open (static_cast<float> (state.range (0)) / 100.0f);

    {
        const AudioThread audio (*open.processor, programme<Processor>);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    }

    repaintWhole (state, *open.editor);
}

/** Whether JUCE can open windows here: an X display is set (run under tests/support/run-with-xvfb.sh). */
bool canOpenWindows()
{
    const char* display = std::getenv ("DISPLAY");
    return display != nullptr && *display != 0;
}

/** A host's window around an editor that times each paint of it on the message thread: JUCE paints a
    component before its children and paints over them last. */
struct TimedHostWindow : juce::Component
{
    void paint (juce::Graphics&) override { paintStart = threadCpuSeconds(); }

    void paintOverChildren (juce::Graphics&) override
    {
        paintSeconds += threadCpuSeconds() - paintStart;
        ++paints;
    }

    double paintStart = 0.0, paintSeconds = 0.0;
    int paints = 0;
};

// What an open editor costs the message thread while audio plays and its meters and display move:
// seconds of the message loop without and with the editor, in turns, with the audio thread running
// throughout. With an X display the editor sits in a window on it, so that every repaint it asks for
// is painted and shown (counter "painted" 1), and the paints' share of the time and their rate are
// counted; without one its timers run but nothing is painted.
template <typename Processor>
void editorMetersMoving (benchmark::State& state)
{
    OpenEditor<Processor> open (static_cast<float> (state.range (0)) / 100.0f, false);
    const AudioThread audio (*open.processor, programme<Processor>);
    TimedHostWindow window;
    const bool painted = canOpenWindows();

    const double seconds = takeTurnsWithAndWithoutEditor (state, open,
                                                          [&] (juce::AudioProcessorEditor& editor)
                                                          {
                                                              if (!painted)
                                                                  return;

                                                              window.addAndMakeVisible (editor);
                                                              window.setSize (editor.getWidth(), editor.getHeight());
                                                              window.addToDesktop (0);
                                                              window.setVisible (true);
                                                          });

    open.editor.reset();
    state.counters["painted"] = painted ? 1.0 : 0.0;
    state.counters["paintsPerSecond"] = window.paints / seconds;
    state.counters["paintPercent"] = 100.0 * window.paintSeconds / seconds;
}

} // namespace

BENCHMARK (frameFullRepaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (messageThreadIdle)->Iterations (5)->Unit (benchmark::kMillisecond);

#define KO_EDITOR_BENCHMARKS(Processor)                                                                                \
    BENCHMARK_TEMPLATE (editorFullRepaint, Processor)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);           \
    BENCHMARK_TEMPLATE (editorMetersMoving, Processor)                                                                 \
        ->Arg (100)                                                                                                    \
        ->Arg (200)                                                                                                    \
        ->Iterations (5)                                                                                               \
        ->Unit (benchmark::kMillisecond)

KO_EDITOR_BENCHMARKS (ko::plugins::kocompressor::Processor);
KO_EDITOR_BENCHMARKS (ko::plugins::kogate::Processor);
KO_EDITOR_BENCHMARKS (ko::plugins::kodeesser::Processor);
KO_EDITOR_BENCHMARKS (ko::plugins::koeq::Processor);
