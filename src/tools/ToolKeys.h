#pragma once

#include <cstdint>

class Engine;
class ShaderReloader;
struct ToolState;

// F2 (frame-time overlay), h (key help) and F5 (shader reload), each acting
// once for each press since the last call (tools/KeyPresses.h), and the
// shader files' watch; called by the frame update. The watch starts on the
// first call, from the files as they are then, unless --no-watch was given.
void pollToolKeys(Engine& engine, ToolState& tools, uint32_t nowMs);

// F5's work: every program rebuilt from its files.
void reloadShadersNow(Engine& engine, ShaderReloader& reloader);
