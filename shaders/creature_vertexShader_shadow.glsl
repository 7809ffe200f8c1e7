// Creatures and room surfaces: per-pixel lighting from light 0, normal
// mapping and the first light's front and back shadow maps.
#version 110

attribute vec3 tangent;
// One step of the shadow filter kernel, in shadow-map coordinates.
uniform vec2 textureUnitUniform;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 eyeTangent;
varying vec4 frontShadowCoord;
varying vec4 backShadowCoord;

void main()
{
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    eyeTangent = gl_NormalMatrix * tangent;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    // The frame keeps bias * projection * view of the light in the texture
    // matrices of units 0 and 1, times the creature's model transform.
    // The maps are looked up a little off the surface, along its normal, so
    // that the filter kernel does not reach back into the surface's own
    // object: one kernel radius, which grows with the distance from the
    // light (w). A step of the 150-degree frustum spans 7.5 w scene units; the
    // kernel reaches half a step.
    float size = dot(gl_Normal, gl_Normal);
    vec3 normal = size > 0.0 ? gl_Normal * inversesqrt(size) : vec3(0.0);
    float reach = 4.0 * max(textureUnitUniform.x, textureUnitUniform.y);
    vec4 front = gl_TextureMatrix[0] * gl_Vertex;
    vec4 back = gl_TextureMatrix[1] * gl_Vertex;
    frontShadowCoord = gl_TextureMatrix[0] * (gl_Vertex + vec4(normal * reach * abs(front.w), 0.0));
    backShadowCoord = gl_TextureMatrix[1] * (gl_Vertex + vec4(normal * reach * abs(back.w), 0.0));
    gl_Position = ftransform();
}
