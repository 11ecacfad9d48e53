#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>

// The few operating-system services the plug-in asks for directly, behind
// one small interface per platform.
namespace platform
{
// True when something (a file or a folder) exists at the path. An empty path
// never exists.
bool fileExists (const juce::String& fullPath);

// Reads the whole content of a regular file of at most maxBytes bytes.
// Anything else is refused without waiting: a named pipe, a device or a
// folder is never read from, and a larger file is not read at all (nor
// beyond maxBytes should it grow while it is read). Returns whether the
// content is in `content`.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

// The documents folder that the preset folders live in: the common documents
// folder on Windows, the user's XDG documents folder on Linux (by default
// ~/Documents).
juce::File getCommonDocumentsFolder();

// The folder name to hand to a properties file so that it lands in the
// platform's usual place for per-user settings: under the application-data
// folder on Windows, under the XDG configuration folder on Linux.
juce::String settingsFolderName (const juce::String& folderName);

// Total physical memory in bytes, 0 when unknown.
std::uint64_t totalPhysicalMemoryBytes();

// Opens the system file browser on the folder; returns whether a browser was
// started. The path goes to the browser as a single argument, never through a
// shell, so no character in it can run anything.
bool showFolderInFileBrowser (const juce::File& folder);

// The processor vendor's 12-character identification (CPUID leaf 0), empty
// when unavailable.
juce::String cpuVendor();
} // namespace platform
