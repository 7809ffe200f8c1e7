#pragma once

// Where a render target stands: not made (no framebuffer objects, or never
// asked for), made but incomplete (never drawn into nor sampled), or complete.
enum class TargetState { none, incomplete, complete };
