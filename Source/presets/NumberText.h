#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace qv
{
/** Reading numbers from text that anyone may have written: typed parameter text,
    values in state documents and preset files. */
struct NumberText
{
    /** The framework's number reading gathers an exponent's digits in an int, which
        overflows on text such as "1e9999999999". An exponent of more than four
        significant digits means zero or infinity either way, so it is written as 9999;
        everything else is left as it is. */
    static juce::String withBoundedExponents (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        std::string bounded;
        bounded.reserve (utf8.size());

        for (size_t i = 0; i < utf8.size();)
        {
            const char c = utf8[i++];
            bounded += c;

            if (c != 'e' && c != 'E')
                continue;

            if (i < utf8.size() && (utf8[i] == '+' || utf8[i] == '-'))
                bounded += utf8[i++];

            const auto start = i;

            while (i < utf8.size() && utf8[i] == '0')
                ++i;

            const auto significant = i;

            while (i < utf8.size() && utf8[i] >= '0' && utf8[i] <= '9')
                ++i;

            if (i - significant > 4)
                bounded += "9999";
            else
                bounded.append (utf8, start, i - start);
        }

        return juce::String::fromUTF8 (bounded.data(), static_cast<int> (bounded.size()));
    }

    /** The framework's reading of the text (leading number, "nan" and "inf" included),
        without its overflow on long exponents. */
    static double read (const juce::String& text)
    {
        return withBoundedExponents (text).getDoubleValue();
    }
};
} // namespace qv
