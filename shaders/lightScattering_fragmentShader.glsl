// Screen-space light scattering (GPU Gems 3, chapter 13): each pixel sums the
// occlusion image along its way towards the light's position on screen.
// The occlusion image holds the light's marker in white and the creatures in
// black on a (0.1, 0.1, 0.1) background.
#version 110
// With explicit-level lookups a pixel past the halo may leave early; without
// them every pixel runs the loop, whose lookups then stay in uniform control
// flow (implicit derivatives are undefined after a non-uniform return).
#ifdef GL_ARB_shader_texture_lod
#extension GL_ARB_shader_texture_lod : enable
#define OCCLUSION_AT(c) texture2DLod(myTexture, c, 0.0)
#else
#define OCCLUSION_AT(c) texture2D(myTexture, c)
#endif

uniform vec2 lightPositionOnScreen;
uniform float exposure;
uniform float decay;
uniform float density;
uniform float weight;
uniform sampler2D myTexture;
// How far the glow of open background reaches from the light (in picture
// heights); the frame leaves out of the occlusion image the silhouettes that
// stand further away, which could change nothing here.
uniform float haloRadius;

// With the per-pixel jitter below, 24 samples look like about a hundred
// without it: the banding becomes fine noise. The sum is scaled as if it had
// 40, the count the four values' look was set with, so fewer samples change
// the cost and not the brightness.
const int kSamples = 24;
const float kSumScale = 40.0 / float(kSamples);
// Level of the background; summed as it is, it would veil the whole frame.
const float kBackground = 0.1;
// Open background near the light glows as lit haze, so that the creatures
// standing in it cut shafts.
const float kHaloLevel = 0.8;
const vec3 kTint = vec3(1.0, 0.95, 0.85);

void main()
{
    vec2 coord = gl_TexCoord[0].st;
    // Width over height of the picture, from the pixel steps of the coordinates.
    float aspect = abs(dFdy(coord.t)) / max(abs(dFdx(coord.s)), 1e-6);
    // The samples lie between this pixel and density of the way to the light
    // (a step further with the jitter): a pixel whose nearest sample is past
    // the halo sees only background, which adds nothing.
    float distance = length((coord - lightPositionOnScreen) * vec2(aspect, 1.0));
    float nearest = distance * clamp(1.0 - density * (1.0 + 1.0 / float(kSamples)), 0.0, 1.0);
#ifdef GL_ARB_shader_texture_lod
    if (nearest > haloRadius) {
        // Black adds nothing where it is blended and leaves nothing of an
        // earlier frame in the shafts image, which is then never cleared.
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
#endif
    float stepFraction = density / float(kSamples);
    vec2 delta = (coord - lightPositionOnScreen) * stepFraction;
    // Interleaved gradient noise: a different start along the way per pixel.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    coord -= delta * jitter;
    // The fraction of the way to the light a sample stands at.
    float travelled = stepFraction * jitter;

    float illuminationDecay = 1.0;
    float sum = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        coord -= delta;
        travelled += stepFraction;
        // Outside the image there is nothing; clamped, the edge is background.
        float level = OCCLUSION_AT(clamp(coord, 0.0, 1.0)).r;
        float source = max(level - kBackground, 0.0) / (1.0 - kBackground);
        float open = step(0.5 * kBackground, level);
        float halo = max(1.0 - distance * abs(1.0 - travelled) / haloRadius, 0.0);
        sum += (source + open * kHaloLevel * halo * halo) * illuminationDecay;
        illuminationDecay *= decay;
    }
    gl_FragColor = vec4(kTint * (sum * kSumScale * weight * exposure), 1.0);
}
