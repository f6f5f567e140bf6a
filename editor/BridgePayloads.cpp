/*
 * Checks loosely typed values sent by the page and turns them into a SoundChange, a plain number
 * or an error text, without setting any parameter itself. Both payload readers fill a local
 * SoundChange and return at the first failed check, so a caller gets a whole change or one error.
 * They share the key table, whose row number links a page key, its parameter's range and its slot
 * in the change. One accepts a partial set of values, the other insists on every row.
 */
#include "BridgePayloads.h"

#include <cmath>

namespace BridgePayloads
{
    namespace Errors
    {
        // The texts go through fromUTF8 because juce::String's plain char constructor expects
        // ASCII.
        const juce::String invalidCall = juce::String::fromUTF8 ("无效插件请求");
        const juce::String unknownRequest = juce::String::fromUTF8 ("未知插件请求");
        const juce::String invalidScale = juce::String::fromUTF8 ("缩放无效");
        const juce::String incompleteRequest = juce::String::fromUTF8 ("参数请求不完整");
        const juce::String unknownParameter = juce::String::fromUTF8 ("未知参数");
        const juce::String outOfRange = juce::String::fromUTF8 ("参数超出有效范围");
        const juce::String invalidMode = juce::String::fromUTF8 ("空间类型无效");
        const juce::String invalidBypass = juce::String::fromUTF8 ("旁通状态无效");
        const juce::String invalidPresetName = juce::String::fromUTF8 ("请输入 1 至 60 个字符的预设名称");
        const juce::String presetNotSaved = juce::String::fromUTF8 ("预设保存失败，请检查目录权限");
        const juce::String invalidUiState = juce::String::fromUTF8 ("界面状态无效");
        const juce::String uiStateTooLarge = juce::String::fromUTF8 ("界面状态过大");
        const juce::String preferencesNotSaved = juce::String::fromUTF8 ("界面偏好保存失败，请检查用户目录权限");
    }

    namespace
    {
        constexpr int pageModeCount = 8;

        // An array is a var object too, but never a payload.
        juce::DynamicObject* asObject (const juce::var& value) noexcept
        {
            return value.getDynamicObject();
        }

        // The returned row also indexes SoundChange's values, so table and values must keep the
        // same order.
        std::optional<size_t> rowOfPageKey (const juce::String& key) noexcept
        {
            for (size_t row = 0; row < parameterKeyTable.size(); ++row)
                if (key == parameterKeyTable[row].pageKey)
                    return row;
            return std::nullopt;
        }

        std::optional<float> readRow (const juce::var& value, size_t row, const juce::AudioProcessorValueTreeState& parameters)
        {
            return readPlainValue (value, parameters.getParameterRange (parameterKeyTable[row].parameterId));
        }

        bool isPageMode (int mode) noexcept
        {
            return mode >= 0 && mode < pageModeCount;
        }
    }

    // Bools and numeric strings are refused here, although a var would convert both to a number.
    bool isNumeric (const juce::var& value) noexcept
    {
        return value.isInt() || value.isInt64() || value.isDouble();
    }

    bool isFiniteNumber (const juce::var& value) noexcept
    {
        return isNumeric (value) && std::isfinite ((double) value);
    }

    std::optional<float> readPlainValue (const juce::var& value, const juce::NormalisableRange<float>& range)
    {
        // NaN must be refused first: it makes both comparisons below false and would pass as in
        // range.
        if (! isFiniteNumber (value))
            return std::nullopt;

        const auto v = (double) value;
        // Both ends are widened by rangeTolerance to allow for rounding. A value inside that
        // margin is returned as it came, not clamped.
        if (v < (double) range.start - rangeTolerance || v > (double) range.end + rangeTolerance)
            return std::nullopt;

        return (float) v;
    }

    std::optional<double> readScale (const juce::var& value)
    {
        if (! isFiniteNumber (value))
            return std::nullopt;

        const auto s = (double) value;
        if (s < smallestScale || s > largestScale)
            return std::nullopt;
        return s;
    }

    // Reads a partial change: rows the payload doesn't name stay unset, and an empty values object
    // is accepted. One unknown key rejects the whole request.
    Checked readPatch (const juce::var& payload, const juce::AudioProcessorValueTreeState& parameters)
    {
        auto* object = asObject (payload);
        auto* values = object != nullptr ? asObject (object->getProperty ("values")) : nullptr;
        if (values == nullptr)
            return Errors::incompleteRequest;

        SoundChange change;
        for (const auto& property : values->getProperties())
        {
            const auto row = rowOfPageKey (property.name.toString());
            if (! row)
                return Errors::unknownParameter;

            const auto plain = readRow (property.value, *row, parameters);
            if (! plain)
                return Errors::outOfRange;

            change.values[*row] = plain;
        }

        // A missing mode leaves the change's pageMode untouched, while one that is present but
        // invalid is an error. The object pointer can't be null here, since values was found
        // through it.
        if (payload.hasProperty ("mode"))
        {
            // Only the int kind: 3.0 and a 64-bit int are not a page mode.
            const auto& mode = object->getProperty ("mode");
            if (! mode.isInt() || ! isPageMode ((int) mode))
                return Errors::invalidMode;
            change.pageMode = (int) mode;
        }

        if (payload.hasProperty ("bypass"))
        {
            const auto& bypass = object->getProperty ("bypass");
            if (! bypass.isBool())
                return Errors::invalidBypass;
            change.bypass = (bool) bypass;
        }

        return change;
    }

    // Reads a complete change, which needs mode, bypass and a valid number for every table row.
    Checked readApply (const juce::var& payload, const juce::AudioProcessorValueTreeState& parameters)
    {
        auto* object = asObject (payload);
        auto* values = object != nullptr ? asObject (object->getProperty ("values")) : nullptr;
        // The null test on values has to come first, as it also proves object non-null for the two
        // reads after it.
        if (values == nullptr || ! object->getProperty ("mode").isInt() || ! object->getProperty ("bypass").isBool())
            return Errors::incompleteRequest;

        SoundChange change;
        // Walking the table rather than the payload is what catches missing keys; extra keys are
        // simply not looked at.
        for (size_t row = 0; row < parameterKeyTable.size(); ++row)
        {
            // A missing key reads as void, which is no number.
            const auto plain = readRow (values->getProperty (parameterKeyTable[row].pageKey), row, parameters);
            if (! plain)
                return Errors::outOfRange;
            change.values[row] = plain;
        }

        // The kind was checked above, so only the range is left to test: 7 passes, 8 and -1 don't.
        const auto mode = (int) object->getProperty ("mode");
        if (! isPageMode (mode))
            return Errors::invalidMode;

        change.pageMode = mode;
        change.bypass = (bool) object->getProperty ("bypass");
        return change;
    }
}
