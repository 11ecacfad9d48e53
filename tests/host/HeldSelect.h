#pragma once

// Holds up threads that wait for a given local server inside select(), the
// call the framework's HTTP client waits in, whatever happens to their
// sockets meanwhile: a request stuck like that does not end when it is
// cancelled. The host tests' executable replaces select() with a wrapper
// that forwards to the C library, and exports it so that the plug-in
// module's calls reach it too (HeldSelect.cpp).
#include <set>

namespace held_select
{
// From now on, a select() that waits on a socket connected to 127.0.0.1:port
// blocks until release().
void holdConnectionsTo (int port);

// Lets every held select() go on to the C library's, and holds no more.
void release();

// The kernel thread ids of the threads held so far.
std::set<int> heldThreads();
} // namespace held_select
