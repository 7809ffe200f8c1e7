/*
 * Calls glutInit once with a made-up command line, guarded by a static flag.
 */
#include "frame/GlutReady.h"

#include <GL/freeglut.h>

void ensureGlutReady()
{
    static bool ready = false;
    if (ready)
        return;
    int argc = 1;
    char name[] = "orvane";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    ready = true;
}
