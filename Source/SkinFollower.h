#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Calls onSkinChange whenever the skin that a state tree asks for may have changed:
    when a property of the tree's root changes, and when a restored state replaces the
    whole tree, which reports no property though it may carry the other skin.

    It listens to the given tree object itself, which must outlive it. An owner whose
    callback reaches its own members declares this after them, so that the listening
    ends before they go.
*/
class SkinFollower : private juce::ValueTree::Listener
{
public:
    SkinFollower (juce::ValueTree& stateToFollow, std::function<void()> onSkinChangeToCall)
        : state (stateToFollow), onSkinChange (std::move (onSkinChangeToCall))
    {
        jassert (onSkinChange != nullptr);
        state.addListener (this);
    }

    ~SkinFollower() override
    {
        state.removeListener (this);
    }

private:
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        // The skin is a property of the root; the parameters' children change far more often.
        if (tree == state)
            onSkinChange();
    }

    void valueTreeRedirected (juce::ValueTree&) override
    {
        onSkinChange();
    }

    juce::ValueTree& state;
    std::function<void()> onSkinChange;

    JUCE_DECLARE_NON_COPYABLE (SkinFollower)
};
