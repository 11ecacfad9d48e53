#pragma once

#include "FixedText.h"

// Texts that identify this copy of the plug-in to the advert service. The
// diagnostic text shows them and the advert code sends them.

// Settings key under which the stored instance value is read. Nothing in the
// plug-in writes it.
inline constexpr FixedText instanceKey { "instance" };

// Product value sent with the advert request.
inline constexpr FixedText productText { "murra-stallout" };
