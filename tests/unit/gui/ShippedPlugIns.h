#pragma once

// The four shipped plug-ins as the interface tests build their frames: a processor of each, its
// accent, its editor's base width and how many factory presets it lists.

#include "core/ProcessorBase.h"
#include "plugins/KoCompressor/Processor.h"
#include "plugins/KoDeEsser/Processor.h"
#include "plugins/KoEQ/Processor.h"
#include "plugins/KoGate/Processor.h"

#include <array>
#include <memory>

namespace ko::tests::gui
{

struct ShippedPlugIn
{
    const char* name;
    std::unique_ptr<ko::core::ProcessorBase> (*create)();
    juce::uint32 accent;
    int baseWidth;
    int factoryPresets;
};

template <typename Processor>
std::unique_ptr<ko::core::ProcessorBase> makeProcessor()
{
    return std::make_unique<Processor>();
}

inline const std::array<ShippedPlugIn, 4> shippedPlugIns {
    ShippedPlugIn { "KoCompressor", makeProcessor<ko::plugins::kocompressor::Processor>, 0xFFC98418, 640, 19 },
    ShippedPlugIn { "KoGate", makeProcessor<ko::plugins::kogate::Processor>, 0xFF5F7A1E, 560, 16 },
    ShippedPlugIn { "KoDeEsser", makeProcessor<ko::plugins::kodeesser::Processor>, 0xFF0F7F8C, 560, 16 },
    ShippedPlugIn { "KoEQ", makeProcessor<ko::plugins::koeq::Processor>, 0xFF9333B8, 640, 19 },
};

} // namespace ko::tests::gui
