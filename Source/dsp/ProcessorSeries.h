#pragma once

#include "ProcessorMembers.h"

namespace qv
{
/** Runs its member processors one after another on one block.

    The first member processes the given context itself; every later member refines the
    context's output block in place, so with a non-replacing context the input block is
    only ever read by the first member.
*/
template <typename SampleType, typename... Processors>
class ProcessorSeries : public detail::ProcessorMembers<Processors...>
{
public:
    ProcessorSeries() = default;

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        this->prepareMembers (spec);
    }

    /** Clears every member's signal history and keeps the settings; allocates nothing. */
    void reset() noexcept
    {
        this->resetMembers();
    }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        static_assert (std::is_same_v<typename ProcessContext::SampleType, SampleType>);

        boost::hana::fold_left (this->processors, context, [] (const auto& memberContext, auto& processor)
        {
            processor.process (memberContext);
            return juce::dsp::ProcessContextReplacing<SampleType> (memberContext.getOutputBlock());
        });
    }
};
} // namespace qv
