#pragma once

#include <cstdint>

class Material;

// What the pass being drawn asks of a material besides its textures.
enum class MaterialPass {
    // The creature program is current: it alpha-tests and reads the normal
    // map's convention from its uniforms.
    shaded,
    // No program, lit and textured (a driver without shaders, or scene
    // shaders that did not build): the diffuse map on unit 2 (whose texture
    // matrix is never a shadow matrix), fixed-function alpha test.
    fixedFunction,
    // No program, depth or silhouettes only (shadow and occlusion passes):
    // the diffuse map is read only to alpha-test a material that asks for it.
    depthOnly,
};
void setMaterialPass(MaterialPass pass);
MaterialPass materialPass();

// Binds a material's drawn textures: specular on unit 2, bump on unit 3,
// diffuse on unit 1 (left active), texture 0 where there is none, so no
// earlier draw shows through; a missing material (null), or a material whose
// diffuse image could not be loaded, gets the placeholder checker as its
// diffuse map. Then states what the material asks of the pass:
// two-sided faces drawn with culling off, the alpha test. Shared by every mesh
// and surface draw; finishMaterialDraw undoes the state after the draw (culling
// back on only where this draw turned it off).
void bindMaterialTextures(const Material* material);
void finishMaterialDraw(const Material* material);
// For a draw that names no material at all (a surface without -material):
// no texture is bound, the units keep what the draw before left on them;
// the pass's material settings are those of no material.
void bindNoTextures();

// The material's bump map with its specular map's grey in the alpha, level
// by level (Material::glossPackedTexture), made at the first call for the
// pair of textures it has then; 0 when either is missing, their levels differ
// in number or size, or the specular map is not grey. Its colour is the bump
// map's, texel for texel, so it stands in for it on unit 3 in every draw.
uint32_t glossPackedBump(const Material& material);

// The magenta and dark checker that stands in for a missing material, made
// on the current context at its first use.
uint32_t placeholderTexture();
