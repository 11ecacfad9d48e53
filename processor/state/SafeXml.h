#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// Parsing of XML that comes from outside the program (host state, preset
// files, the settings file). The framework's XML reader trusts its text to
// end cleanly: it reads past the end of its input when that input is not
// valid UTF-8 (a multi-byte lead byte swallows the terminator) or when it
// stops inside a hexadecimal character reference ("&#x4" at the very end).
// Text like that can never be a well-formed document, so it is refused
// before it reaches the reader.
// So is text that would make the reader loop for ever (a processing
// instruction other than the leading declaration) or recurse without bound
// (more markup than any state document holds), text that is not strictly
// UTF-8 (overlong forms, surrogates), a document that names an attribute
// twice in one element, which is not well-formed either, and a document type
// declaration or a '&' that starts no well-formed reference, which would make
// the reader take entity text as markup and read past its end.
namespace SafeXml
{
// A document from text in memory.
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

// A document from raw bytes: UTF-8 (with or without a byte-order mark) or
// UTF-16 with a byte-order mark.
std::unique_ptr<juce::XmlElement> parseData (const void* data, size_t numBytes);

// The largest file read as a document. Every file the plug-in writes (a
// preset, the settings file) takes a few kilobytes.
constexpr size_t maxFileBytes = 1024 * 1024;

// The bytes of a regular file of at most maxFileBytes. Anything else (a
// larger file, a named pipe, a device, a folder) is refused without waiting
// and without reading it.
bool readFile (const juce::File& file, juce::MemoryBlock& content);

// A document from a file's bytes, read as readFile reads them.
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

// The counterpart of juce::AudioProcessor::getXmlFromBinary.
std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);
} // namespace SafeXml
