#pragma once

#include <juce_dsp/juce_dsp.h>
#include <boost/hana.hpp>

namespace qv::detail
{
/** The member processors of a composition, reached by index, and the calls that every
    member takes alike. The compositions built on it differ only in how they run their
    members on a block.
*/
template <typename... Processors>
class ProcessorMembers
{
public:
    static constexpr size_t numProcessors = sizeof... (Processors);

    template <size_t Index>
    auto& get() noexcept                   { return processors[boost::hana::size_c<Index>]; }

    template <size_t Index>
    const auto& get() const noexcept       { return processors[boost::hana::size_c<Index>]; }

protected:
    ProcessorMembers() = default;

    void prepareMembers (const juce::dsp::ProcessSpec& spec)
    {
        boost::hana::for_each (processors, [&spec] (auto& processor) { processor.prepare (spec); });
    }

    void resetMembers() noexcept
    {
        boost::hana::for_each (processors, [] (auto& processor) { processor.reset(); });
    }

    boost::hana::tuple<Processors...> processors;
};
} // namespace qv::detail
