#pragma once

#include <clocale>
#include <locale>
#include <optional>
#include <string>
#include <vector>

// A number format that writes "," as the decimal separator and groups thousands with ".", as
// many users' systems do.
struct CommaDecimals : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Our own comma format, and the machine's German one where it has it.
inline std::vector<std::locale> commaLocales()
{
    std::vector<std::locale> locales { std::locale (std::locale::classic(), new CommaDecimals) };

    for (auto name : { "de_DE.UTF-8", "de_DE.utf8" })
    {
        try
        {
            locales.emplace_back (name);
            break;
        }
        catch (const std::runtime_error&)
        {
        }
    }

    return locales;
}

// Makes a comma locale the process's global C++ locale for the object's lifetime, as a host or
// another plug-in in the process may, and the C locale's numbers German where the machine has it.
class CommaLocale
{
public:
    explicit CommaLocale (const std::locale& locale = commaLocales().front())
        : previousC (std::setlocale (LC_ALL, nullptr))
        , previous (std::locale::global (locale))
    {
        for (auto name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8" })
            if (std::setlocale (LC_NUMERIC, name) != nullptr)
                break;
    }

    ~CommaLocale()
    {
        std::setlocale (LC_ALL, previousC.c_str());
        std::locale::global (previous);
    }

    CommaLocale (const CommaLocale&) = delete;
    CommaLocale& operator= (const CommaLocale&) = delete;

private:
    // Read before the global locale changes: a named one changes the C locale too.
    std::string previousC;
    std::locale previous;
};
