#pragma once

#include "FixedText.h"

// Fixed texts that more than one part of the plug-in uses.

// Texts that identify this copy of the plug-in to the advert service. The
// diagnostic text shows them and the advert code sends them.

// Settings key under which the stored instance value is read. Nothing in the
// plug-in writes it.
inline constexpr FixedText instanceKey { "instance" };

// Product value sent with the advert request.
inline constexpr FixedText productText { "murra-stallout" };

// The product's version as the diagnostic text and the information bar show
// it.
inline constexpr FixedText versionText { "2.0.4" };

// The web address that the settings menu's "View Manual" opens. A constant of
// ours: nothing from outside the program ever becomes part of it.
inline constexpr FixedText manualAddress { "https://murravine.com/manuals/murra-stallout" };

// The line the information bar shows while no control has anything to say.
inline constexpr FixedText defaultInfoLine { "Hover over a control to learn what it does." };
