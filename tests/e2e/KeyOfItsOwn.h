// Keys for characters that the test keyboard lacks.
#pragma once

#include <string>

// Gives the keysym (for a character: 0x1000000 + its code point) a spare key
// of the X server's keyboard, where no key has it yet. Programs started
// afterwards read it with the keyboard; xdotool then types it without the
// remapping it does for the moment otherwise, which a loaded machine can lose.
// False when the server cannot be reached or has no spare key.
bool GiveKeyOfItsOwn(const std::string& display, unsigned long keysym);
