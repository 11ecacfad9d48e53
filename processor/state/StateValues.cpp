/*
 * Parses stored numbers and flags from text, and converts vars by sending their text to these
 * parsers. parseDouble collects at most 40 significant digits and a decimal scale, adds in the
 * exponent with every sum clamped to ±100000, and lets std::from_chars round the rebuilt text.
 * Results out of range become an infinity or a zero. parseInt counts digits in int64, capped at
 * one past the largest int, and then clamps the result into int. Each to* converter checks the
 * var's kinds in turn and gives 0 or false for any kind it does not handle.
 */
#include "StateValues.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace
{
// More significant digits than a double holds, so rounding stays exact.
constexpr size_t maxSignificantDigits = 40;

// Far beyond the range of a double in both directions; keeps the sums below
// away from the ends of int64.
constexpr juce::int64 exponentBound = 100000;

// Every addend already lies in ±100000, so sums and products such as 100000 * 10 + 9 stay far
// inside int64 before they are clamped again.
juce::int64 saturatingExponent (juce::int64 value)
{
    return juce::jlimit (-exponentBound, exponentBound, value);
}
} // namespace

namespace StateValues
{
double parseDouble (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;

    // Only one sign is taken; in "+-5" the second sign ends the loop at once, so the text reads as
    // 0.
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    std::string digits;
    juce::int64 scale = 0;  // the value is digits x 10^scale x 10^exponent
    bool sawPoint = false;

    for (;; ++p)
    {
        const auto c = *p;

        // A second point is not a digit and ends the number, so "1.2.3" reads as 1.2.
        if (c == '.' && ! sawPoint)
        {
            sawPoint = true;
            continue;
        }

        if (c < '0' || c > '9')
            break;

        // Leading zeros are dropped, but after the point each one still moves the scale. For
        // "0.005", the two zeros give scale -2 and the 5 gives -3, so the value is 5e-3.
        if (digits.empty() && c == '0')
        {
            if (sawPoint)
                scale = saturatingExponent (scale - 1);

            continue;
        }

        // Past 40 digits, further integer digits only raise the scale and fractional ones are
        // dropped. A 45-digit integer keeps 40 digits with scale 5.
        if (digits.size() < maxSignificantDigits)
        {
            digits.push_back ((char) c);

            if (sawPoint)
                scale = saturatingExponent (scale - 1);
        }
        else if (! sawPoint)
        {
            scale = saturatingExponent (scale + 1);
        }
    }

    // No digits, or only zeros.
    if (digits.empty())
        return negative ? -0.0 : 0.0;

    juce::int64 exponent = 0;

    // An exponent is read only after a non-zero digit. An 'e' with no digits after it adds
    // nothing, so "2e" reads as 2.
    if (*p == 'e' || *p == 'E')
    {
        auto q = p + 1;
        bool negativeExponent = false;

        if (*q == '-' || *q == '+')
        {
            negativeExponent = *q == '-';
            ++q;
        }

        // Clamping at each step keeps a huge exponent such as "1e99999999999999" at 100000 without
        // overflow.
        for (; *q >= '0' && *q <= '9'; ++q)
            exponent = saturatingExponent (exponent * 10 + (juce::int64) (*q - '0'));

        if (negativeExponent)
            exponent = -exponent;
    }

    // Scale and exponent are combined. For "1.5e3", the digits are "15", the scale is -1 and the
    // exponent is 3, so the text built is "15e2", which is 1500.
    const auto total = saturatingExponent (scale + exponent);
    const auto number = digits + "e" + std::to_string (total);

    double result = 0.0;
    // from_chars uses the general format with no locale, so a point is always the decimal
    // separator.
    const auto [end, error] = std::from_chars (number.data(), number.data() + number.size(), result);
    juce::ignoreUnused (end);

    // The value is about 10^(digit count + total). For "1e400" that is 1 + 400 > 0, so the result
    // is infinity; for "1e-400" it is 1 - 400, so the result is zero.
    if (error == std::errc::result_out_of_range)
    {
        // Past the largest double: infinite. Below the smallest: zero.
        result = (juce::int64) digits.size() + total > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    else if (error != std::errc())
    {
        result = 0.0;
    }

    // The sign is applied last, so negative text can give -0.0 or -infinity.
    return negative ? -result : result;
}

int parseInt (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    // The sign is decided before it is skipped, so "+7" and "7" both give 7.
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    // Counted in int64, stopping short of the end of its range.
    constexpr juce::int64 limit = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;

    // jmin keeps the magnitude at or below one past the largest int. That lets "-2147483648" reach
    // the smallest int exactly, while "2147483648" is clamped to the largest int below.
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin (limit, magnitude * 10 + (juce::int64) (*p - '0'));

    const auto value = negative ? -magnitude : magnitude;
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                               (juce::int64) std::numeric_limits<int>::max(),
                               value);
}

bool parseBool (const juce::String& text)
{
    const auto trimmed = text.trim();
    // parseInt skips leading white space itself. So "2" and "1abc" are true, "0" and "no" are
    // false, and " True " is true through the trimmed text.
    return parseInt (text) != 0 || trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
}

double toDouble (const juce::var& value)
{
    if (value.isString())
        return parseDouble (value.toString());

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
    {
        // Ints and bools convert to their numeric value. A NaN double becomes 0 and infinities are
        // kept.
        const auto d = static_cast<double> (value);
        return std::isnan (d) ? 0.0 : d;
    }

    return 0.0;
}

int toInt (const juce::var& value)
{
    if (value.isString())
        return parseInt (value.toString());

    // A bool gives 0 or 1.
    if (value.isInt() || value.isBool())
        return static_cast<int> (value);

    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                                   (juce::int64) std::numeric_limits<int>::max(),
                                   static_cast<juce::int64> (value));

    if (value.isDouble())
    {
        const auto d = static_cast<double> (value);

        if (std::isnan (d))
            return 0;

        // Truncated toward zero, as a cast does, within the range of int.
        return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                                   (double) std::numeric_limits<int>::max(),
                                   std::trunc (d));
    }

    return 0;
}

bool toBool (const juce::var& value)
{
    if (value.isString())
        return parseBool (value.toString());

    if (value.isInt() || value.isInt64() || value.isBool())
        return static_cast<bool> (value);

    if (value.isDouble())
        return static_cast<double> (value) != 0.0;

    // Void, objects, arrays and any other kind read as false.
    return false;
}
} // namespace StateValues
