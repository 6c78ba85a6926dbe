#include "ClassicNumbers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace
{
std::string classicText (double value, std::chars_format format, int precision)
{
    // Any double fits, even in fixed notation with the framework's most decimal places.
    char buffer[400];
    const auto end = std::to_chars (std::begin (buffer), std::end (buffer), value, format, precision).ptr;
    return std::string (buffer, end);
}

// The framework's decimal places for a fixed-point text: about 17 significant digits.
int decimalPlacesFor (double magnitude)
{
    if (magnitude < 1.0)
        return magnitude >= 1.0e-1   ? 16
               : magnitude >= 1.0e-2 ? 17
               : magnitude >= 1.0e-3 ? 18
               : magnitude >= 1.0e-4 ? 19
                                     : 20;

    if (magnitude < 1.0e3)
        return magnitude < 1.0e1 ? 15 : magnitude < 1.0e2 ? 14 : 13;

    return magnitude < 1.0e4 ? 12 : magnitude < 1.0e5 ? 11 : 10;
}

// "e+06" as "e6" and "e-05" as "e-5"; an exponent of 0 goes.
std::string shortenedExponent (std::string_view exponent)
{
    const auto* sign = exponent.substr (0, 1) == "-" ? "-" : "";
    const auto digits = exponent.find_first_not_of ("+-0");
    return digits == std::string_view::npos ? std::string()
                                            : "e" + (sign + std::string (exponent.substr (digits)));
}

// As the framework shortens its texts: the fraction loses its trailing zeros but keeps one digit.
std::string shortened (std::string_view text)
{
    const auto e = std::min (text.find ('e'), text.size());
    auto mantissa = text.substr (0, e);
    const auto point = mantissa.find ('.');

    if (point != std::string_view::npos)
        mantissa = mantissa.substr (0, std::max (mantissa.find_last_not_of ('0'), point + 1) + 1);

    return std::string (mantissa)
           + (e < text.size() ? shortenedExponent (text.substr (e + 1)) : std::string());
}

// Reads a number as a locale's stream writes it with the given decimal and group separators
// ("-1.266,5e-6": an optional minus, digits, in groups of three after the first when grouped, the
// decimal separator, digits and an optional exponent) and collects its classic form.
class LocaleNumberReader
{
public:
    LocaleNumberReader (std::string_view textToRead, char decimalSeparator, char groupSeparator)
        : text (textToRead)
        , decimal (decimalSeparator)
        , group (groupSeparator)
    {
    }

    std::optional<std::string> read()
    {
        takeIf ('-');

        if (!takeInteger() || !skipIf (decimal))
            return std::nullopt;

        classic += '.';
        take (digits());

        if (!takeExponent() || position != text.size())
            return std::nullopt;

        return classic;
    }

private:
    // "e", an optional sign and digits; true also where there is no exponent.
    bool takeExponent()
    {
        if (!takeIf ('e'))
            return true;

        if (!takeIf ('-'))
            takeIf ('+');

        return take (digits());
    }

    bool takeInteger()
    {
        const auto leading = digits();
        const auto grouped = at (position + leading) == group;

        if (leading == 0 || (grouped && (leading > 3 || at (position) == '0')))
            return false;

        take (leading);

        while (skipIf (group))
            if (digits() != 3 || !take (3))
                return false;

        return true;
    }

    size_t digits() const
    {
        const auto end = text.find_first_not_of ("0123456789", position);
        return (end == std::string_view::npos ? text.size() : end) - position;
    }

    char at (size_t i) const { return i < text.size() ? text[i] : '\0'; }

    // False when there was nothing to take.
    bool take (size_t count)
    {
        classic.append (text.substr (position, count));
        position += count;
        return count > 0;
    }

    bool takeIf (char c) { return at (position) == c && take (1); }

    bool skipIf (char c)
    {
        if (at (position) != c)
            return false;

        ++position;
        return true;
    }

    std::string_view text;
    char decimal, group;
    size_t position = 0;
    std::string classic;
};

// The tree and its children hold texts in place of doubles, which the framework would write
// through the global locale.
void writeDoublesAsText (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
        if (const auto name = tree.getPropertyName (i); tree[name].isDouble())
            tree.setProperty (name, ClassicNumbers::toText (tree[name]), nullptr);

    for (auto child : tree)
        writeDoublesAsText (child);
}
} // namespace

juce::String ClassicNumbers::format (double value, std::chars_format format, int precision)
{
    return classicText (value, format, precision);
}

juce::String ClassicNumbers::toText (double value)
{
    // No digits, so no locale's separators either.
    if (!std::isfinite (value))
        return juce::var (value).toString();

    const auto magnitude = std::abs (value);

    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shortened (classicText (value, std::chars_format::scientific, 15));

    if ((double) (int) value == value)
        return format (value, std::chars_format::fixed, 1);

    return shortened (classicText (value, std::chars_format::fixed, decimalPlacesFor (magnitude)));
}

std::unique_ptr<juce::XmlElement> ClassicNumbers::createXml (juce::ValueTree copyOfTree)
{
    writeDoublesAsText (copyOfTree);
    return copyOfTree.createXml();
}

juce::String ClassicNumbers::fromLocaleText (const juce::String& text)
{
    if (!text.containsChar (','))
        return text;

    const auto utf8 = text.toStdString();

    for (const auto& [decimal, group] : { std::pair { ',', '.' }, std::pair { '.', ',' } })
        if (const auto classic = LocaleNumberReader (utf8, decimal, group).read())
            return juce::String (*classic);

    return text;
}
