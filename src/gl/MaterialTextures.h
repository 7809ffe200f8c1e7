#pragma once

class Material;

// Binds a material's drawn textures: specular on unit 2, bump on unit 3,
// diffuse on unit 1 (left active), texture 0 where there is none, so no
// earlier draw shows through. Shared by every mesh and surface draw.
void bindMaterialTextures(const Material* material);
