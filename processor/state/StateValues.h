#pragma once

#include <juce_core/juce_core.h>

// Numbers and flags read back from stored text (host state, preset files, the
// settings file). The framework's own text-to-number conversions overflow a
// signed integer on some inputs ("-2147483648" as an int, an exponent of ten
// or more digits as a double), which is undefined behaviour. These readers
// take the same text the same way for every value the program writes, and
// saturate where the framework's would overflow: an integer past the range of
// int becomes its nearest end, a double too large becomes an infinity and one
// too small a zero. They never give a NaN.
namespace StateValues
{
// Leading white space, an optional sign, digits with at most one decimal
// point, then an optional exponent; anything after that is ignored. No digits
// at all reads as 0.
double parseDouble (const juce::String& text);

// Leading white space, an optional sign, then digits; anything after that is
// ignored. No digits reads as 0.
int parseInt (const juce::String& text);

// Text is true when it reads as a non-zero integer or says "true" or "yes"
// (any case, surrounding white space ignored).
bool parseBool (const juce::String& text);

// The same for a stored value of any kind: text goes through the parsers
// above, numbers are converted (a double out of the range of int saturates,
// a NaN is 0), anything else is 0 or false.
double toDouble (const juce::var& value);
int toInt (const juce::var& value);
bool toBool (const juce::var& value);
} // namespace StateValues
