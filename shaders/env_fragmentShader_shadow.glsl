#version 110

uniform sampler2D diffuseTexture;
uniform sampler2DShadow ShadowMap;
uniform vec2 textureUnitUniform;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 frontShadowCoord;

float shadowAt(vec4 coord)
{
    if (coord.w <= 0.0)
        return 1.0;
    vec3 p = coord.xyz / coord.w;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0))))
        return 1.0;
    vec2 step = textureUnitUniform * coord.w;
    float sum = 0.0;
    sum += shadow2DProj(ShadowMap, coord + vec4(-step.x, -step.y, 0.0, 0.0)).r;
    sum += shadow2DProj(ShadowMap, coord + vec4(step.x, -step.y, 0.0, 0.0)).r;
    sum += shadow2DProj(ShadowMap, coord + vec4(-step.x, step.y, 0.0, 0.0)).r;
    sum += shadow2DProj(ShadowMap, coord + vec4(step.x, step.y, 0.0, 0.0)).r;
    return sum * 0.25;
}

void main()
{
    vec3 n = normalize(eyeNormal);
    vec4 lightPosition = gl_LightSource[0].position;
    vec3 toLight = lightPosition.xyz - eyePosition * lightPosition.w;
    float distance = length(toLight);
    vec3 l = toLight / max(distance, 1.0e-6);
    float d = gl_LightSource[0].constantAttenuation
            + gl_LightSource[0].linearAttenuation * distance
            + gl_LightSource[0].quadraticAttenuation * distance * distance;
    float attenuation = d > 0.0 ? 1.0 / d : 1.0;
    float diffuseTerm = max(dot(n, l), 0.0) * shadowAt(frontShadowCoord) * attenuation;
    vec4 albedo = texture2D(diffuseTexture, gl_TexCoord[0].st);
    gl_FragColor = vec4(albedo.rgb * (gl_LightSource[0].ambient.rgb
                                      + gl_LightSource[0].diffuse.rgb * diffuseTerm), albedo.a);
}
