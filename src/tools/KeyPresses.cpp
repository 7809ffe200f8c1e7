/*
 * Holds the one KeyPresses that all callers share, made on the first call.
 */
#include "tools/KeyPresses.h"

KeyPresses& keyPresses()
{
    static KeyPresses presses;
    return presses;
}
