// The window-sized quad of the light-scattering composite.
#version 110

void main()
{
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
