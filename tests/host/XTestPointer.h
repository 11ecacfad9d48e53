#pragma once

// The X server's real pointer, moved and clicked through the XTest extension:
// the events reach whichever window lies under the pointer, as a user's
// would, including windows of a plug-in that runs its own copy of the
// window code. Positions are in screen pixels.
namespace xtestpointer
{
// Whether a display with the XTest extension is there.
bool isAvailable();

void moveTo (int x, int y);
void pressLeftButton();
void releaseLeftButton();
} // namespace xtestpointer
