#pragma once

class Camera;
class Creature;
class Light;

// Projection and modelview of the camera: gluPerspective, then gluLookAt.
void setCameraView(const Camera& camera);
// The creature's meshes under its model transform, which also goes into the
// texture matrices of units 0 and 1; leaves texture unit 0 active.
void drawCreature(Creature& creature);
// Every surface of the engine, in list order.
void drawSurfaces();

// The passes of Engine::render, in their order (the occlusion pass first,
// while light scattering runs).
void renderShadowPasses();
void renderMainPass();
void renderComposite();

// Light scattering's occlusion image: the first light's marker and the
// creatures' silhouettes in the light-scattering framebuffer.
void renderOcclusionPass();
// The occlusion image through the bound scattering shader, added onto the
// frame on a width by height quad; unbinds the program.
void drawLightScatteringQuad(int width, int height);

// The first light's front and back shadow matrices (B · P · V) in the texture
// matrices of units 0 and 1; a zero matrix for a map that cannot be sampled,
// which puts every fragment outside that map.
void loadShadowMatrices(const Light* light);
