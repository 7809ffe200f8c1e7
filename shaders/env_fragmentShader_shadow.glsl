#version 110

uniform sampler2D diffuseTexture;
uniform sampler2DShadow ShadowMap;
// The interface's kernel step: stands in only where the step below was not sent.
uniform vec2 textureUnitUniform;
uniform vec2 shadowFilterStep;

varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec4 frontShadowCoord;

// Four comparisons a filter step apart, taken outside any branch
// (implicit-derivative lookups need uniform control flow). The bias is the
// shadow pass's slope-scaled polygon offset (one depth step plus the face's
// depth slope); no depth is subtracted here.
float shadowAt(vec4 coord)
{
    vec2 s = (shadowFilterStep.y > 0.0 ? shadowFilterStep : textureUnitUniform) * coord.w;
    float sum = shadow2DProj(ShadowMap, coord + vec4(-s.x, -s.y, 0.0, 0.0)).r
              + shadow2DProj(ShadowMap, coord + vec4(s.x, -s.y, 0.0, 0.0)).r
              + shadow2DProj(ShadowMap, coord + vec4(-s.x, s.y, 0.0, 0.0)).r
              + shadow2DProj(ShadowMap, coord + vec4(s.x, s.y, 0.0, 0.0)).r;
    vec3 p = coord.xyz / coord.w;
    bool inside = coord.w > 0.0 && all(greaterThanEqual(p, vec3(0.0))) && all(lessThanEqual(p, vec3(1.0)));
    return inside ? sum * 0.25 : 1.0;
}

void main()
{
    vec4 albedo = texture2D(diffuseTexture, gl_TexCoord[0].st);
    float shadow = shadowAt(frontShadowCoord);
    vec3 n = normalize(eyeNormal);
    vec4 lightPosition = gl_LightSource[0].position;
    vec3 toLight = lightPosition.xyz - eyePosition * lightPosition.w;
    float distance = length(toLight);
    vec3 l = toLight / max(distance, 1.0e-6);
    float d = gl_LightSource[0].constantAttenuation
            + gl_LightSource[0].linearAttenuation * distance
            + gl_LightSource[0].quadraticAttenuation * distance * distance;
    float attenuation = d > 0.0 ? 1.0 / d : 1.0;
    float diffuseTerm = max(dot(n, l), 0.0) * shadow * attenuation;
    gl_FragColor = vec4(albedo.rgb * (gl_LightSource[0].ambient.rgb
                                      + gl_LightSource[0].diffuse.rgb * diffuseTerm), albedo.a);
}
