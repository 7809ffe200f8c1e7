#pragma once

#include "tools/FrameTools.h"
#include "tools/InspectKeys.h"
#include "tools/KeyPresses.h"
#include "tools/Overlay.h"
#include "tools/ShaderReload.h"

// Everything the tools keep for the whole run, in one record: the frame
// loop's tools, F2 and h, the inspection state, the shader reloader and the
// key presses. The app owns the one the program uses (app/Startup.h) and
// hands it, or the part needed, to the tools' keys and passes; a test makes
// its own or borrows the app's.
struct ToolState {
    FrameTools frame;
    Overlay overlay;
    InspectState inspect;
    ShaderReloader reloader;
    // The shader folder's watch starts on the first poll of the tool keys.
    bool watchStarted = false;
    KeyPresses presses;
};
