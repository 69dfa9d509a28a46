/*
 * Builds the plug-in's parameter table and the text conversions that go with it. definitions()
 * fills a static table once, on first call, placing each row by its Index. find, createParameter,
 * attachParameters and textToPlainValue all read from that table. Each custom text form is a pair
 * of free functions: one formats the plain value with its unit or letter, and the other cuts the
 * unit off and reads the number through readNumber. readNumber turns NaN, infinity and overflow
 * into finite floats before the range limits them, and it also serves parameters that have no
 * reader of their own.
 */
#include "PluginParameters.h"

#include "presets/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
using Parameter = juce::AudioProcessorValueTreeState::Parameter;
using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;

// "%g": general notation, at most six significant digits, no trailing zeros.
juce::String generalNumber (double value)
{
    char text[32];
    // "%g" writes a double in far fewer than 32 characters, and snprintf truncates rather than
    // writing past the buffer.
    std::snprintf (text, sizeof (text), "%g", value);
    return juce::String (text);
}

// The framework's number reading also accepts "nan", "inf" and numbers beyond any float,
// which a host would store as the parameter's value. Infinity and overflow are read as
// the largest float of their sign, so that the range takes them to its nearer end as it
// does any large number ("-inf" dB is the lowest gain, "1e999" the top of the range);
// NaN names no number at all and reads as 0, like any other text that is not a number.
float readNumber (const juce::String& text)
{
    const double value = qv::NumberText::read (text);

    if (std::isnan (value))
        return 0.0f;

    // Clamping in double before the cast keeps the conversion to float in range: "1e999" reads as
    // infinity, becomes the largest float, and the range then takes it to its top.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float> (juce::jlimit (-largest, largest, value));
}

bool endsWith (const juce::String& text, juce::juce_wchar c)
{
    // Empty text matches no letter.
    return text.isNotEmpty() && text.getLastCharacter() == c;
}

juce::String cutoffToText (float value)
{
    // Flooring shows a cutoff of 1800.9 as "1800Hz"; "%g" keeps all five digits of 16000.
    return generalNumber (std::floor (value)) + "Hz";
}

float textToCutoff (const juce::String& text)
{
    // Any trailing run of the characters H and z is cut, so "1800Hz" reads as 1800.
    return readNumber (text.trimCharactersAtEnd ("Hz"));
}

juce::String toneToText (float value)
{
    const float hundredths = 100.0f * value;
    // Tone is shown as its distance in hundredths from the middle, with B above the middle and W
    // at or below it. 0.73 gives 73, distance 23, "23B"; 0.2 gives "30W"; 0.5 gives "0W".
    const int distance = std::abs (50 - static_cast<int> (hundredths));
    return juce::String (distance) + (value > 0.5f ? "B" : "W");
}

float textToTone (const juce::String& text)
{
    // The letters are cut first so only the number is read; the letter then chooses the side of
    // 50.
    const float n = readNumber (text.trimCharactersAtEnd ("WB"));

    if (endsWith (text, 'B'))
        return (50.0f + n) / 100.0f;

    if (endsWith (text, 'W'))
        return (50.0f - n) / 100.0f;

    // Without a letter the number counts hundredths of the whole range, so "73" reads as 0.73.
    return n / 100.0f;
}

juce::String curveToText (float value)
{
    static constexpr const char* names[] = { "TAPE", "TUBE", "CROSSOVER", "LOG", "FOLDBACK" };
    // Values 1 to 5 map to names 0 to 4, so 3 gives "CROSSOVER"; 0 and anything outside give
    // "PASS".
    const int index = static_cast<int> (value) - 1;
    return juce::isPositiveAndBelow (index, 5) ? names[index] : "PASS";
}

float textToCurve (const juce::String& text)
{
    // The names are listed in reverse, so position i stands for value 5 - i. "Tube" sits at 3 and
    // reads as 2, which curveToText shows as "TUBE".
    static constexpr const char* names[] = { "Foldback", "Log", "Crossover", "Tube", "Tape" };

    for (int i = 0; i < 5; ++i)
        if (text.equalsIgnoreCase (names[i]))
            return static_cast<float> (5 - i);

    // Unknown text, including "PASS", reads as 0.
    return 0.0f;
}

juce::String spreadToText (float value)
{
    // Values within 0.05 ms of zero are shown as centred, since one decimal would show them as 0.0
    // with a side letter. -0.04 gives "C0.0ms".
    if (std::abs (value) < 0.05f)
        return "C0.0ms";

    return juce::String (value < 0.0f ? "L" : "R") + juce::String (std::abs (value), 1) + "ms";
}

float textToSpread (const juce::String& text)
{
    // Leading L, R and C and trailing m and s are cut off, and only a leading L makes the value
    // negative. "L1.5ms" gives -1.5; "R1.5ms" and "1.5" give 1.5.
    const float magnitude = readNumber (text.trimCharactersAtStart ("LRC").trimCharactersAtEnd ("ms"));
    return text.startsWithChar ('L') ? -magnitude : magnitude;
}

juce::String gainToText (float value)
{
    // Near zero the gain is shown as "0.0dB", so that rounding does not produce "-0.0dB".
    if (std::abs (value) < 0.05f)
        return "0.0dB";

    return juce::String (value, 1) + "dB";
}

float textToGain (const juce::String& text)
{
    return readNumber (text.trimCharactersAtEnd ("dB"));
}

juce::String mixToText (float value)
{
    const float percent = 100.0f * value;
    // "%g" drops trailing zeros: 0.5 gives "50%", 0.333 gives "33.3%".
    return generalNumber (percent) + "%";
}

float textToMix (const juce::String& text)
{
    // "50%" reads as 0.5; text without the sign is still read as a percentage.
    return readNumber (text.trimCharactersAtEnd ("%")) / 100.0f;
}
} // namespace

const std::array<PluginParameters::Definition, PluginParameters::numParameters>& PluginParameters::definitions()
{
    // A function-local static is built once, on first call, and C++ makes that first
    // initialisation thread-safe.
    static const auto table = []
    {
        std::array<Definition, numParameters> rows;
        // Rows are placed by their Index, so that the order cannot drift from it.
        auto row = [&rows] (Index index, Definition definition) { rows[static_cast<size_t> (index)] = definition; };

        // Fields in order: id, name, minimum, maximum, step, default, then the optional toText,
        // fromText, automatable and discrete.
        row (Index::crossoverBypass,  { crossoverBypass, "Crossover Bypass", 0.0f, 1.0f, 1.0f, 0.0f });
        // The cutoff is the one parameter a host cannot automate.
        row (Index::crossoverCutoff,  { crossoverCutoff, "Crossover Cutoff", 200.0f, 16000.0f, 1.0f, 1800.0f, cutoffToText, textToCutoff, false });
        row (Index::crossoverBand,    { crossoverBand, "Target Band", 0.0f, 1.0f, 1.0f, 0.0f });
        row (Index::saturatorTone,    { saturatorTone, "Tone", 0.0f, 1.0f, 0.001f, 0.5f, toneToText, textToTone });
        row (Index::saturatorType,    { saturatorType, "Curve Shape", 0.0f, 5.0f, 1.0f, 0.0f, curveToText, textToCurve, true, true });
        row (Index::saturatorDrive,   { saturatorDrive, "Drive Amount", 0.0f, 36.0f, 0.1f, 0.0f });
        row (Index::pmComposite,      { pmComposite, "Phase Amount", 0.0f, 1.0f, 0.001f, 0.0f });
        row (Index::pmSpread,         { pmSpread, "Spread", -4.0f, 4.0f, 0.001f, 0.0f, spreadToText, textToSpread });
        row (Index::globalAgc,        { globalAgc, "Auto Gain Compensation", 0.0f, 1.0f, 1.0f, 0.0f });
        row (Index::globalOutputGain, { globalOutputGain, "Output Gain", -24.0f, 24.0f, 0.01f, 0.0f, gainToText, textToGain });
        row (Index::globalMix,        { globalMix, "Output Mix", 0.0f, 1.0f, 0.001f, 1.0f, mixToText, textToMix });

        // A row that was never placed keeps a null id.
        jassert (std::none_of (rows.begin(), rows.end(), [] (const Definition& definition) { return definition.id == nullptr; }));

        return rows;
    }();

    return table;
}

const PluginParameters::Definition* PluginParameters::find (const juce::String& parameterId)
{
    // A linear search over eleven rows that compares the ID text.
    for (const auto& definition : definitions())
        if (parameterId == definition.id)
            return &definition;

    return nullptr;
}

std::unique_ptr<juce::AudioProcessorValueTreeState::Parameter> PluginParameters::createParameter (const Definition& definition)
{
    // Every parameter is a plain, non-meta, non-boolean, generic parameter, with its unit in its
    // text form rather than in the label.
    auto attributes = Attributes().withLabel ({})
                          .withMeta (false)
                          .withAutomatable (definition.automatable)
                          .withDiscrete (definition.discrete)
                          .withBoolean (false)
                          .withCategory (juce::AudioProcessorParameter::genericParameter);

    if (auto* toText = definition.toText)
        attributes = attributes.withStringFromValueFunction ([toText] (float v, int) { return toText (v); });

    // readNumber is the fallback reader, so typed text is always limited to finite numbers before
    // the range applies.
    const auto fromText = definition.fromText != nullptr ? definition.fromText : readNumber;
    attributes = attributes.withValueFromStringFunction ([fromText] (const juce::String& t) { return fromText (t); });

    // Every ID carries version hint 1.
    return std::make_unique<Parameter> (juce::ParameterID { definition.id, 1 },
                                        definition.name,
                                        definition.getRange(),
                                        definition.defaultValue,
                                        attributes);
}

void PluginParameters::attachParameters (juce::AudioProcessorValueTreeState& parameters)
{
    // The table's order is Index order, so parameters reach the tree in host order.
    for (const auto& definition : definitions())
        parameters.createAndAddParameter (createParameter (definition));
}

float PluginParameters::textToPlainValue (const juce::String& parameterId, const juce::String& text)
{
    // An unknown ID, or a parameter without its own reader, falls back to readNumber.
    if (const auto* definition = find (parameterId); definition != nullptr && definition->fromText != nullptr)
        return definition->fromText (text);

    return readNumber (text);
}
