// Screen-space light scattering (GPU Gems 3, chapter 13): each pixel sums the
// occlusion image along its way towards the light's position on screen.
// The occlusion image holds the light's marker in white and the creatures in
// black on a (0.1, 0.1, 0.1) background.
#version 110

uniform vec2 lightPositionOnScreen;
uniform float exposure;
uniform float decay;
uniform float density;
uniform float weight;
uniform sampler2D myTexture;

// With the per-pixel jitter below, 40 samples look like about a hundred
// without it: the banding becomes fine noise.
const int kSamples = 40;
// Level of the background; summed as it is, it would veil the whole frame.
const float kBackground = 0.1;
// Open background near the light glows as lit haze, so that the creatures
// standing in it cut shafts; it reaches this far (in picture heights).
const float kHaloRadius = 0.5;
const float kHaloLevel = 0.8;
const vec3 kTint = vec3(1.0, 0.95, 0.85);

float lightAt(vec2 coord, float aspect)
{
    // Outside the image there is nothing; clamped, the edge is background.
    coord = clamp(coord, 0.0, 1.0);
    float level = texture2D(myTexture, coord).r;
    float source = max(level - kBackground, 0.0) / (1.0 - kBackground);
    float open = step(0.5 * kBackground, level);
    vec2 away = (coord - lightPositionOnScreen) * vec2(aspect, 1.0);
    float halo = max(1.0 - length(away) / kHaloRadius, 0.0);
    return source + open * kHaloLevel * halo * halo;
}

void main()
{
    vec2 coord = gl_TexCoord[0].st;
    // Width over height of the picture, from the pixel steps of the coordinates.
    float aspect = abs(dFdy(coord.t)) / max(abs(dFdx(coord.s)), 1e-6);
    vec2 delta = (coord - lightPositionOnScreen) * (density / float(kSamples));
    // Interleaved gradient noise: a different start along the way per pixel.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    coord -= delta * jitter;

    float illuminationDecay = 1.0;
    float sum = 0.0;
    for (int i = 0; i < kSamples; ++i) {
        coord -= delta;
        sum += lightAt(coord, aspect) * illuminationDecay * weight;
        illuminationDecay *= decay;
    }
    gl_FragColor = vec4(kTint * (sum * exposure), 1.0);
}
