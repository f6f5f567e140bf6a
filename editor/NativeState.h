#pragma once

#include <juce_core/juce_core.h>

#include <array>

class VarnelReverbAudioProcessor;

/** A page key and the parameter it names. */
struct ParameterKey
{
    const char* pageKey;
    const char* parameterId;
};

/** The page's keys for the 15 continuous parameters, in the parameters' fixed order;
    everything that walks the page's values walks this table. */
inline constexpr std::array<ParameterKey, 15> parameterKeyTable { {
    { "decay", "decay" },
    { "predelay", "predelay" },
    { "mix", "mix" },
    { "highHz", "high_freq" },
    { "highDb", "high_shelf" },
    { "bassHz", "bass_freq" },
    { "bassMult", "bass_mult" },
    { "size", "size" },
    { "attack", "attack" },
    { "early", "early_diff" },
    { "late", "late_diff" },
    { "rate", "mod_rate" },
    { "depth", "mod_depth" },
    { "lowCut", "low_cut" },
    { "highCut", "high_cut" },
} };

/** The category value of each page family (page mode / 2): Hall, Plate, Room, Chamber. */
inline constexpr std::array<int, 4> categoryForUiMode { 2, 0, 1, 3 };

/** The page mode (0 to 7) that a category (0 to 3) and a mode value read as. */
int uiModeIndex (int category, int mode) noexcept;

/** A value as the page sees it: rounded to four decimals, halves away from zero. */
double roundForPage (float value) noexcept;

/** The sound state the page sees: values under the page keys, page mode, bypass,
    sample rate (48000 before the host has prepared the processor) and output channels. */
juce::var buildNativeState (VarnelReverbAudioProcessor& processor);
