// Room surfaces lit by light 0 with the front shadow map, without normal
// mapping: a lighter alternative to the creature program.
#version 110

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 frontShadowCoord;

void main()
{
    eyePosition = vec3(gl_ModelViewMatrix * gl_Vertex);
    eyeNormal = gl_NormalMatrix * gl_Normal;
    gl_TexCoord[0] = gl_MultiTexCoord0;
    // The room casts no shadow, so its lookups need no normal offset (one
    // would lift the shadows off the creatures' feet): its bias is the shadow
    // pass's slope-scaled polygon offset of the casters' depths.
    frontShadowCoord = gl_TextureMatrix[0] * gl_Vertex;
    gl_Position = ftransform();
}
