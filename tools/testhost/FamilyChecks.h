#pragma once

// What the family tests share: choosing a character as a host does, an impulse
// response with a set decay, and the check that a switch crossfades without a click.
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>

namespace hosted
{

/** A character as normalised category and mode values. */
struct Choice { const char* name; float category; float mode; };

inline void select (juce::AudioPluginInstance& instance, const Choice& choice)
{
    for (const auto& [id, value] : { std::pair { "category", choice.category }, std::pair { "mode", choice.mode } })
    {
        auto* parameter = findParameter (instance, id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (value);
    }
}

inline void setDecay (juce::AudioPluginInstance& instance, const char* text)
{
    auto* parameter = findParameter (instance, "decay");
    ASSERT_NE (parameter, nullptr);
    setFromText (*parameter, text);
}

/** Two seconds at 48 kHz after a unit impulse, decay 2 s. */
inline Audio impulseResponse (const Choice& choice)
{
    auto instance = createInstance();
    if (instance == nullptr)
        return Audio {};
    select (*instance, choice);
    setDecay (*instance, "2 s");

    Audio input (96000);
    input.left[0] = input.right[0] = 1.0f;
    return process (*instance, input);
}

/** The response rings: energy early on, less but some a second and a half later. */
inline void expectTail (const Choice& choice)
{
    SCOPED_TRACE (choice.name);
    const auto output = impulseResponse (choice);
    ASSERT_EQ (output.size(), (size_t) 96000);

    const auto early = energy (output.left, 2400, 24000) + energy (output.right, 2400, 24000);
    const auto late = energy (output.left, 72000, 96000) + energy (output.right, 72000, 96000);
    EXPECT_GT (early, 1e-4);
    EXPECT_GT (late, 0.0);
    EXPECT_LT (late, early);
}

/** Switches a sine's reverb from one character to the other on a block boundary, 2 s
    in: the largest step around the change stays within twice the signal's own steps
    before it and once the new character has taken over. */
inline void expectSwitchesCrossfade (std::span<const std::pair<Choice, Choice>> switches)
{
    const auto input = sine (144000, 220.0, 0.25f);
    const size_t changeAt = 188 * 512;

    for (const auto& [from, to] : switches)
    {
        SCOPED_TRACE (std::string (from.name) + " -> " + to.name);
        auto instance = createInstance();
        ASSERT_NE (instance, nullptr);
        setDecay (*instance, "1.5 s");
        select (*instance, from);

        const auto output = process (*instance, input, 512, [&] (int, size_t start)
        {
            if (start == changeAt)
                select (*instance, to);
        });

        for (const auto* channel : { &output.left, &output.right })
        {
            const auto steady = std::max (largestStep (*channel, changeAt - 24000, changeAt),
                                          largestStep (*channel, changeAt + 9600, input.size()));
            const auto aroundChange = largestStep (*channel, changeAt, changeAt + 4800);
            ASSERT_GT (steady, 0.0f);
            EXPECT_LT (aroundChange, 2.0f * steady);
        }
    }
}

} // namespace hosted
