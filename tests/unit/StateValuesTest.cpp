#include <gtest/gtest.h>

#include "processor/state/StateValues.h"

#include <cmath>
#include <limits>

// Everything the program writes, and ordinary hand edits, read exactly as the
// framework reads them.
TEST (StateValues, OrdinaryTextReadsAsTheFrameworkReadsIt)
{
    // Well-formed numbers are mixed with malformed ones (a bare exponent sign, trailing letters,
    // an empty string, a lone sign or point) and with values at the edge of double's range, so
    // each kind of input meets the framework's result on the same text.
    const char* doubles[] = { "0", "0.0", "33.0", "-12.5", "+7", "  42.25  ", "100", "1e3", "1.5E-2", "2.5e+1",
                              ".5", "5.", "0.000123", "-0", "1e", "1e+", "12abc", "abc", "", "-", ".",
                              "0.3300000131130219", "123456789012345678901234567890", "1.7976931348623157e308",
                              "1e308", "1e-300" };

    for (const auto* text : doubles)
        EXPECT_EQ (StateValues::parseDouble (text), juce::String (text).getDoubleValue()) << text;

    // The curve's floats, written as the state writes them, read back whole.
    for (const auto value : { 0.0f, 0.33f, 66.0f, 1.0f / 3.0f, -1.0e-7f, 12345.678f, 100.0f, std::numeric_limits<float>::max() })
    {
        // juce::var holds the float widened to double, so the text is the double's rendering; the
        // last check proves that narrowing the parsed double back to float gives the exact
        // original, e.g. 0.33f written out and read back as 0.33f.
        const auto written = juce::var ((double) value).toString();
        EXPECT_EQ (StateValues::parseDouble (written), written.getDoubleValue()) << written;
        EXPECT_EQ ((float) StateValues::parseDouble (written), value) << written;
    }

    const char* ints[] = { "0", "1", "-1", "  17", "2147483647", "-2147483647", "3.9", "-3.9", "1e5", "x", "", "-", "+5" };

    for (const auto* text : ints)
        EXPECT_EQ (StateValues::parseInt (text), juce::String (text).getIntValue()) << text;

    const char* bools[] = { "0", "1", "2", "-1", "true", " TRUE ", "yes", "Yes", "no", "false", "", "0.5" };

    for (const auto* text : bools)
        EXPECT_EQ (StateValues::parseBool (text), juce::var (juce::String (text)).operator bool()) << text;
}

// Text on which the framework's readers overflow a signed integer: the result
// saturates and is never a NaN.
TEST (StateValues, TextBeyondTheRangeSaturates)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // An exponent beyond double's range gives signed infinity, a far negative one gives zero, and
    // zero times any power stays zero; the words nan and inf and hex-float text are not read as
    // special values and give zero.
    const struct { const char* text; double expected; } doubles[] = {
        { "1e99999999999", inf },
        { "-1e99999999999", -inf },
        { "1e-99999999999", 0.0 },
        { "100e2147483647", inf },
        { "1e-2147483649", 0.0 },
        { "1e309", inf },
        { "1e-400", 0.0 },
        { "0e99999999999", 0.0 },
        { "nan", 0.0 },
        { "inf", 0.0 },
        { "0x1p4", 0.0 },
    };

    for (const auto& c : doubles)
    {
        const auto value = StateValues::parseDouble (c.text);
        EXPECT_FALSE (std::isnan (value)) << c.text;
        EXPECT_EQ (value, c.expected) << c.text;
    }

    // A mantissa far longer than a double holds keeps its magnitude.
    EXPECT_DOUBLE_EQ (StateValues::parseDouble (juce::String ("1") + juce::String::repeatedString ("0", 400) + "e-400"), 1.0);
    // The 400 zeros after the point make the digits alone 1e-401, and the exponent scales them
    // back to 1, so digits too small on their own still count.
    EXPECT_DOUBLE_EQ (StateValues::parseDouble ("0." + juce::String::repeatedString ("0", 400) + "1e401"), 1.0);

    const struct { const char* text; int expected; } ints[] = {
        { "-2147483648", std::numeric_limits<int>::min() },
        { "-99999999999999999999", std::numeric_limits<int>::min() },
        { "2147483648", std::numeric_limits<int>::max() },
        { "99999999999999999999", std::numeric_limits<int>::max() },
    };

    for (const auto& c : ints)
        EXPECT_EQ (StateValues::parseInt (c.text), c.expected) << c.text;

    EXPECT_TRUE (StateValues::parseBool ("-2147483648"));
    EXPECT_TRUE (StateValues::parseBool ("99999999999999999999"));
}

TEST (StateValues, StoredValuesOfEveryKind)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    EXPECT_EQ (StateValues::toInt (juce::var (3)), 3);
    // 1 << 40 is about 1.1e12, beyond int, so it clamps to INT_MAX instead of keeping the low 32
    // bits.
    EXPECT_EQ (StateValues::toInt (juce::var ((juce::int64) 1 << 40)), std::numeric_limits<int>::max());
    // Doubles truncate toward zero, so -2.7 gives -2, not -3.
    EXPECT_EQ (StateValues::toInt (juce::var (-2.7)), -2);
    EXPECT_EQ (StateValues::toInt (juce::var (1.0e300)), std::numeric_limits<int>::max());
    EXPECT_EQ (StateValues::toInt (juce::var (nan)), 0);
    EXPECT_EQ (StateValues::toInt (juce::var ("1")), 1);
    EXPECT_EQ (StateValues::toInt (juce::var()), 0);

    EXPECT_EQ (StateValues::toDouble (juce::var (2.5)), 2.5);
    EXPECT_EQ (StateValues::toDouble (juce::var (nan)), 0.0);
    EXPECT_EQ (StateValues::toDouble (juce::var ("66.0")), 66.0);
    EXPECT_EQ (StateValues::toDouble (juce::var (true)), 1.0);
    EXPECT_EQ (StateValues::toDouble (juce::var (juce::Array<juce::var> { 1 })), 0.0);

    EXPECT_TRUE (StateValues::toBool (juce::var (true)));
    EXPECT_FALSE (StateValues::toBool (juce::var (0)));
    EXPECT_TRUE (StateValues::toBool (juce::var (0.5)));
    EXPECT_TRUE (StateValues::toBool (juce::var ("yes")));
    EXPECT_FALSE (StateValues::toBool (juce::var()));
}
