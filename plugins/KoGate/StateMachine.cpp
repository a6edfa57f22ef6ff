#include "StateMachine.h"

#include "StateMachineLoop.h"
#include "core/dsp/simd/Lanes.h"
#include "core/dsp/simd/SimdLevel.h"

namespace ko::plugins::kogate
{

GateKernel gateKernel() noexcept
{
    using ko::core::simd::Level;

    if (ko::core::simd::activeLevel() == Level::scalar)
        return runGateOn<ko::core::simd::ScalarLanes>;

    return runGateOn<ko::core::simd::RegisterLanes>;
}

} // namespace ko::plugins::kogate
