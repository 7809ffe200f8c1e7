// Creatures and room surfaces: per-pixel lighting from light 0, normal
// mapping and the first light's front and back shadow maps.
#version 110

attribute vec3 tangent;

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
    frontShadowCoord = gl_TextureMatrix[0] * gl_Vertex;
    backShadowCoord = gl_TextureMatrix[1] * gl_Vertex;
    gl_Position = ftransform();
}
