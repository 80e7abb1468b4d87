// A stand-in for a user's port library: 65536 registers of 16 bits in memory.
// It keeps the whole value Out32 was given, so a test sees exactly what the
// backend passed. Built a second time without Out32 (FAKE_PORT_WITHOUT_OUT32)
// to stand for an incomplete library.

namespace {

short registers[65536];

unsigned short Index(short port) { return static_cast<unsigned short>(port); }

}  // namespace

extern "C" {

short Inp32(short port) { return registers[Index(port)]; }

#ifndef FAKE_PORT_WITHOUT_OUT32
void Out32(short port, short value) { registers[Index(port)] = value; }
#endif

}  // extern "C"
