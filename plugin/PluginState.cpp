#include "PluginState.h"

#include "ParameterIds.h"
#include "Parameters.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
    /** strtod over the whole text: at least one character consumed, nothing left.
        It reads in the "C" locale: the values are always written with a decimal
        point, and a host running in a locale with a decimal comma must not lose
        its projects' states. */
    bool parseWholeNumber (const juce::String& text, double& result)
    {
        static const locale_t cLocale = newlocale (LC_ALL_MASK, "C", (locale_t) nullptr);

        const char* begin = text.toRawUTF8();
        char* end = nullptr;
        result = strtod_l (begin, &end, cLocale);
        return end != begin && *end == '\0';
    }

    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!" read as a little-endian word

    /** True when elements nest deeper than the limit. A saved state has two levels;
        the framework's XML parser recurses once per level, so a state nested a
        hundred thousand deep would overflow the host's stack. The scan follows the
        parser: comments, CDATA sections, processing instructions and quoted
        attribute values open nothing, and a closing tag never goes above the root. */
    bool nestsDeeperThan (const char* p, int limit)
    {
        const auto skipPast = [] (const char* from, const char* end) {
            const auto* found = std::strstr (from, end);
            return found != nullptr ? found + std::strlen (end) : nullptr;
        };

        int depth = 0;
        while (p != nullptr && *p != '\0')
        {
            if (*p != '<')
                ++p;
            else if (std::strncmp (p, "<!--", 4) == 0)
                p = skipPast (p + 4, "-->");
            else if (std::strncmp (p, "<![CDATA[", 9) == 0)
                p = skipPast (p + 9, "]]>");
            else if (p[1] == '/' || p[1] == '?' || p[1] == '!')
            {
                if (p[1] == '/')
                    depth = std::max (0, depth - 1);
                p = skipPast (p + 1, ">");
            }
            else
            {
                if (++depth > limit)
                    return true;

                for (++p; *p != '\0' && *p != '>'; ++p)
                    if (*p == '"' || *p == '\'')
                        if ((p = std::strchr (p + 1, *p)) == nullptr)
                            return false;

                if (*p == '\0')
                    break;
                if (p[-1] == '/')
                    --depth;
                ++p;
            }
        }
        return false;
    }

    /** The parameter's range, widened by the rounding of a bound that a float can
        only approximate, so the values this plug-in writes itself read back. */
    bool isWithinRange (double number, const juce::NormalisableRange<float>& range)
    {
        const auto slack = [] (float bound) { return std::abs ((double) bound) * 1e-7; };
        return number >= (double) range.start - slack (range.start)
            && number <= (double) range.end + slack (range.end);
    }
}

bool isValidStateTree (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    if (! tree.isValid() || tree.getType() != parameters.state.getType())
        return false;

    auto expected = getContinuousParameterIds();
    expected.add (ParameterIds::category);
    expected.add (ParameterIds::mode);

    if (tree.getChildWithProperty (StateKeys::id, ParameterIds::bypass).isValid())
        expected.add (ParameterIds::bypass);

    if (tree.getNumChildren() != expected.size())
        return false;

    for (const auto& id : expected)
    {
        const auto child = tree.getChildWithProperty (StateKeys::id, id);
        auto* parameter = parameters.getParameter (id);

        if (! child.isValid() || child.getType() != StateKeys::param || ! child.hasProperty (StateKeys::value) || parameter == nullptr)
            return false;

        double number = 0.0;
        if (! parseWholeNumber (child.getProperty (StateKeys::value).toString(), number))
            return false;

        if (! std::isfinite (number) || ! isWithinRange (number, parameter->getNormalisableRange()))
            return false;

        const bool discrete = id == ParameterIds::category || id == ParameterIds::mode || id == ParameterIds::bypass;
        if (discrete && number != std::floor (number))
            return false;
    }

    return true;
}

void migrateStateTree (juce::ValueTree tree)
{
    // The framework reads a value text with a decimal parser of its own that knows no
    // hexadecimal form; holding the numbers the validation read makes the parameters
    // restore exactly those.
    for (auto child : tree)
    {
        double number = 0.0;
        if (child.hasType (StateKeys::param) && parseWholeNumber (child.getProperty (StateKeys::value).toString(), number))
            child.setProperty (StateKeys::value, number, nullptr);
    }

    if (! tree.getChildWithProperty (StateKeys::id, ParameterIds::bypass).isValid())
    {
        juce::ValueTree bypass { StateKeys::param };
        bypass.setProperty (StateKeys::id, ParameterIds::bypass, nullptr);
        bypass.setProperty (StateKeys::value, 0, nullptr);
        tree.appendChild (bypass, nullptr);
    }

    if (! tree.hasProperty (StateKeys::plateStyleVersion))
    {
        const auto category = tree.getChildWithProperty (StateKeys::id, ParameterIds::category);
        auto mode = tree.getChildWithProperty (StateKeys::id, ParameterIds::mode);

        if (category.isValid() && mode.isValid())
        {
            const auto categoryValue = category.getProperty (StateKeys::value).toString().getDoubleValue();
            const auto modeValue = mode.getProperty (StateKeys::value).toString().getDoubleValue();

            if (categoryValue == 0.0 && (modeValue == 1.0 || modeValue == 2.0))
                mode.setProperty (StateKeys::value, 0, nullptr);
        }
    }

    stampPlateStyleVersion (tree);
}

void stampPlateStyleVersion (juce::ValueTree tree)
{
    if (tree.isValid())
        tree.setProperty (StateKeys::plateStyleVersion, 1, nullptr);
}

void writeStateBinary (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    destination.reset();
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) stateMagic);
        out.writeInt (0);
        xml.writeTo (out);
        out.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) destination.getSize() - 9);
    destination.copyFrom (&textLength, 4, sizeof (textLength));
}

std::unique_ptr<juce::XmlElement> readStateBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, std::min (sizeInBytes - 8, length));
    if (nestsDeeperThan (text, maxStateNesting))
        return {};

    return juce::parseXML (text);
}

bool nestsDeeperThan (const juce::String& xmlText, int limit)
{
    return nestsDeeperThan (xmlText.toRawUTF8(), limit);
}
