#pragma once

#include "SmoothedGain.h"

namespace qv
{
/** The interface that the smoothed values share, whatever law they follow between the
    current value and the target.

    Like the framework's own SmoothedValueBase this is a CRTP base, but it holds no data:
    it works on the derived class's members countdown, target and current, which the
    derived class declares where it needs them and opens to this base as a friend.
*/
template <typename SmoothedValueType, typename SampleType>
class SmoothedValueBase
{
public:
    /** Lands on the target at once, ending any movement under way. */
    void snapToTarget() noexcept
    {
        auto& self = derived();
        self.current = self.target;
        self.countdown = 0;
    }

    /** Multiplies the block by the smoothed value, one value per sample for all channels. */
    void applyGain (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        detail::applySmoothedGain (derived(), block);
    }

    bool isSmoothing() const noexcept            { return derived().countdown > 0; }
    int getCountdown() const noexcept            { return derived().countdown; }
    SampleType getTargetValue() const noexcept   { return derived().target; }
    SampleType getCurrentValue() const noexcept  { return derived().current; }

protected:
    SmoothedValueBase() = default;

private:
    SmoothedValueType& derived() noexcept              { return static_cast<SmoothedValueType&> (*this); }
    const SmoothedValueType& derived() const noexcept  { return static_cast<const SmoothedValueType&> (*this); }
};
} // namespace qv
