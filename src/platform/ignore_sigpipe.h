#pragma once
// A write to a pipe or socket whose reader has gone must come back as EPIPE,
// not end the whole program: every part that writes to a child process or a
// server calls this before its first write.

// Sets SIGPIPE to "ignore" unless a handler of someone else's is installed
// (that one is kept). Any thread; cheap enough to call on every start.
void IgnoreSigpipe();
