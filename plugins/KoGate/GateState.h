#pragma once

namespace ko::plugins::kogate
{

/** The states of the gate's state machine, in the order a gate passes through them. */
enum class GateState : int
{
    Closed = 0, ///< attenuated by the range until the level rises above the threshold
    Attack = 1, ///< opening towards 0 dB
    Open = 2,   ///< at 0 dB while the level stays above the hysteresis threshold
    Hold = 3,   ///< still at 0 dB, counting down the hold time
    Release = 4 ///< closing towards the range
};

} // namespace ko::plugins::kogate
