#pragma once
// Writes to a socket or pipe whose reader has gone must come back as EPIPE,
// not end the process. Safe to call from anywhere, any number of times; a
// handler the program installed itself is left alone.
void IgnoreSigpipe();
