// Creatures and room surfaces: per-pixel lighting from light 0, normal
// mapping and the first light's front and back shadow maps.
#version 110

attribute vec3 tangent;
// The interface's kernel step: stands in only where the sizes below were not
// sent (a program used by hand).
uniform vec2 textureUnitUniform;
// One texel of the shadow maps and the filter's tap spacing, in map coordinates.
uniform vec2 shadowTexelSize;
uniform vec2 shadowFilterStep;
// Scene units that one map coordinate in y spans at distance 1 from the light.
uniform float shadowMapSpan;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec4 frontShadowCoord;
varying vec4 backShadowCoord;

// How far the lookup point leaves the surface along its normal, in shares of
// the filter's reach (one step plus one texel) at the point's distance: set
// for creatures, 0 for the room, which casts no shadow and so cannot shadow
// itself (an offset there would only lift the shadows off the feet).
uniform float shadowNormalOffset;

void main()
{
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    eyeTangent = gl_NormalMatrix * tangent;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    // The frame keeps bias * projection * view of the light in the texture
    // matrices of units 0 and 1, times the creature's model transform. The
    // maps are looked up a little off the surface, along its normal, so that
    // the filter does not reach back into the surface's own object: the
    // offset is in scene units, the footprint of the filter at the distance
    // from the light (w), so it holds at every map size and distance.
    float size = dot(gl_Normal, gl_Normal);
    vec3 normal = size > 0.0 ? gl_Normal * inversesqrt(size) : vec3(0.0);
    // Scene units to object units: the normal matrix shrinks a unit normal by
    // the creature's scale.
    float objectPerScene = length(gl_NormalMatrix * normal);
    vec2 filterStep = shadowFilterStep.y > 0.0 ? shadowFilterStep : textureUnitUniform;
    float reach = shadowNormalOffset * shadowMapSpan * objectPerScene * (filterStep.y + shadowTexelSize.y);
    // Towards the light's side of the face: a two-sided face lit from its
    // back must not look itself up behind itself.
    vec4 lightPosition = gl_LightSource[0].position;
    vec3 toLight = lightPosition.xyz - eyePosition * lightPosition.w;
    if (dot(gl_NormalMatrix * normal, toLight) < 0.0)
        normal = -normal;
    vec4 front = gl_TextureMatrix[0] * gl_Vertex;
    vec4 back = gl_TextureMatrix[1] * gl_Vertex;
    frontShadowCoord = gl_TextureMatrix[0] * (gl_Vertex + vec4(normal * reach * abs(front.w), 0.0));
    backShadowCoord = gl_TextureMatrix[1] * (gl_Vertex + vec4(normal * reach * abs(back.w), 0.0));
    gl_Position = ftransform();
}
