#pragma once

class Engine;

// The light shafts' side of the engine: whether they can run, and their
// target stored in the record.

// Why the light shafts cannot run in the engine as it is, as a console line
// naming the first missing piece (a light, GLSL, a built shader, framebuffer
// objects, a complete target); null when they can. The frame, F1 and
// start-up all ask this.
const char* lightScatteringUnavailable(const Engine& engine);
// Switched on and able to run: a flag set where they cannot run draws
// nothing rather than blend an undefined texture.
bool lightScatteringRuns(const Engine& engine);

// At start-up: light scattering asked for by the configuration but unable to
// run is switched off, with one line saying why.
void keepLightScatteringOffWhereUnavailable();

// The occlusion image's target at the render size over the ratio, into the
// Engine's lightScatteringTexture, lightScatteringFbo and
// lightScatteringFboComplete; one line when it is not complete.
void createLightScatteringFbo();
// The same target's texture given the render size's storage again.
void resizeLightScatteringFbo();

