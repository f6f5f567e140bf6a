// Shaders of the particle field, written in the GLSL that both three.js
// revisions accept (WebGL 1 as is, WebGL 2 through three's own defines).

// Wet particles: soft round dust whose size falls with distance. Particles that
// are dead or not yet born are moved out of view in the vertex stage, so they
// cost no rasterisation.
export const pointVertexShader = `
attribute float opacity;
attribute float pointSize;
uniform float pixelRatio;
uniform float layerGain;
varying vec3 vColour;
varying float vOpacity;
void main() {
    vOpacity = opacity * layerGain;
    vColour = color;
    if (vOpacity < 0.002) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        gl_PointSize = 1.0;
        return;
    }
    vec4 viewPosition = modelViewMatrix * vec4(position, 1.0);
    gl_Position = projectionMatrix * viewPosition;
    float distance = max(0.001, -viewPosition.z);
    gl_PointSize = clamp(pointSize * pixelRatio * 13.5 / distance, 1.0, 6.0 * pixelRatio);
}
`;

export const pointFragmentShader = `
uniform float saturation;
uniform float pearlAmount;
uniform float exposure;
varying vec3 vColour;
varying float vOpacity;
void main() {
    if (vOpacity < 0.002) discard;
    float r = 2.0 * length(gl_PointCoord - vec2(0.5));
    if (r > 1.0) discard;
    float r2 = r * r;
    float core = (exp(-3.4 * r2) + 0.10 * exp(-1.1 * r2)) * (1.0 - smoothstep(0.72, 1.0, r));
    float grey = dot(vColour, vec3(0.2126, 0.7152, 0.0722));
    vec3 colour = clamp(mix(vec3(grey), vColour, saturation), 0.0, 1.0);
    colour = mix(colour, vec3(1.0), pearlAmount * exp(-10.0 * r2));
    gl_FragColor = vec4(colour, vOpacity * core * exposure);
}
`;

// Dry strokes: plain coloured line segments.
export const strokeVertexShader = `
attribute float opacity;
uniform float layerGain;
varying vec3 vColour;
varying float vOpacity;
void main() {
    vColour = color;
    vOpacity = opacity * layerGain;
    gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;

export const strokeFragmentShader = `
varying vec3 vColour;
varying float vOpacity;
void main() {
    if (vOpacity < 0.002) discard;
    gl_FragColor = vec4(vColour, vOpacity);
}
`;

const waterUniforms = `
uniform vec4 wetBands;
uniform vec4 dryBands;
uniform vec4 phase;
uniform float dryPhase;
uniform float flow;
uniform float wetGain;
uniform float dryGain;
uniform float space;
uniform float attack;
uniform float early;
uniform float late;
uniform float depth;
uniform float floorLayer;
const vec4 bandMix = vec4(0.42, 0.32, 0.17, 0.09);
varying vec2 vPlane;
varying vec3 vNormal;
varying vec3 vWorld;
varying float vSlope;
varying float vCurvature;
`;

// Water: a height field of rings, one per band, whose wavelength shortens
// with the band, drawn as a flat caustic floor and a shaded surface.
export const waterVertexShader = `${waterUniforms}
float ring(vec2 w, vec2 origin, float k, float bandPhase, float diffusion, float warp) {
    return sin(k * (length(w - origin) + warp) - bandPhase)
        + 0.5 * diffusion * sin(0.83 * k * length(w + 1.6 * origin + vec2(0.04, -0.07)) - 0.81 * bandPhase + 1.3);
}

float surfaceHeight(vec2 p) {
    vec2 q = p / space;
    float r = length(q);
    float edge = 1.0 - smoothstep(0.68, 1.0, r);
    float wetLevel = dot(wetBands, bandMix);
    float dryLevel = dot(dryBands, bandMix);
    float rho = length(vec2(p.x, 1.12 * p.y));
    float activity = clamp(wetGain * wetLevel + dryGain * dryLevel * exp(-32.0 * rho * rho), 0.0, 1.0);
    float height = 0.065 * edge * edge * activity;
    if (wetGain * (wetBands.x + wetBands.y + wetBands.z + wetBands.w) > 0.0) {
        float diffusion = mix(early, late, smoothstep(0.12, 0.55, r));
        vec2 w = q + depth * 0.035 * vec2(sin(3.1 * q.y + flow), sin(2.7 * q.x - 0.79 * flow));
        float warp = diffusion * (0.09 * sin(4.3 * w.y + 1.7 * w.x) + 0.07 * sin(5.1 * w.x - 2.6 * w.y));
        float sum = wetBands.x * ring(w, diffusion * vec2(0.12, 0.0), 10.0, phase.x, diffusion, warp)
            + wetBands.y * ring(w, diffusion * vec2(-0.06058153, 0.1035851), 14.5, phase.y, diffusion, warp) / 1.25
            + wetBands.z * ring(w, diffusion * vec2(-0.05883130, -0.1045891), 19.0, phase.z, diffusion, warp) / 1.5
            + wetBands.w * ring(w, diffusion * vec2(0.1199830, 0.002017668), 23.5, phase.w, diffusion, warp) / 1.75;
        sum /= 1.0 + 0.5 * diffusion;
        float envelope = edge * (0.52 + 0.48 * smoothstep(0.03, 0.23, r))
            * (1.0 + attack * (0.30 * smoothstep(-0.45, 0.65, q.y) - 0.35 * exp(-14.0 * r * r)));
        height += 0.26 * wetGain * sum * envelope;
    }
    if (dryGain * dryLevel > 0.0) {
        height += dryGain * 0.17 * dryLevel * exp(-38.0 * rho * rho)
            * (sin(39.0 * rho - dryPhase) + 0.24 * sin(32.0 * p.x + 17.0 * p.y - 0.8 * dryPhase));
    }
    return height;
}

void main() {
    const float e = 0.009;
    vec2 p = vec2(position.x / 7.9, position.y / 5.0);
    float h = surfaceHeight(p);
    float east = surfaceHeight(p + vec2(e, 0.0));
    float west = surfaceHeight(p - vec2(e, 0.0));
    float north = surfaceHeight(p + vec2(0.0, e));
    float south = surfaceHeight(p - vec2(0.0, e));
    vec2 gradient = vec2((east - west) / (2.0 * e * 7.9), (north - south) / (2.0 * e * 5.0));
    vSlope = length(gradient);
    vCurvature = (east + west + north + south - 4.0 * h) / (e * e) * 0.007;
    vPlane = p;
    vNormal = normalize(mat3(modelMatrix) * normalize(vec3(-gradient, 1.0)));
    vec4 world = modelMatrix * vec4(position.xy, floorLayer > 0.5 ? -0.17 : h, 1.0);
    vWorld = world.xyz;
    gl_Position = projectionMatrix * viewMatrix * world;
}
`;

export const waterFragmentShader = `${waterUniforms}
void main() {
    vec2 p = vPlane;
    float mask = 1.0 - smoothstep(0.66, 1.0, length(p) / space);
    if (mask < 0.002) discard;
    float centre = exp(-32.0 * dot(p, p));
    float activity = clamp(wetGain * dot(wetBands, bandMix) + dryGain * dot(dryBands, bandMix) * centre, 0.0, 1.0);
    if (floorLayer > 0.5) {
        float focus = clamp(0.65 * abs(vCurvature), 0.0, 1.0);
        focus *= focus;
        vec3 colour = mix(vec3(0.38, 0.62, 0.70), vec3(0.99, 1.0, 1.0), smoothstep(-0.12, 0.20, vCurvature));
        gl_FragColor = vec4(colour, mask * focus * activity * 0.17);
        return;
    }
    vec3 normal = normalize(vNormal);
    vec3 toCamera = normalize(cameraPosition - vWorld);
    vec3 light = normalize(vec3(-0.45, 0.9, 0.75));
    float reflection = pow(max(0.0, dot(normal, normalize(light + toCamera))), 88.0);
    float fresnel = pow(1.0 - max(0.0, dot(normal, toCamera)), 3.0);
    float slope = clamp(1.8 * vSlope, 0.0, 1.0);
    vec4 weights = wetBands * wetGain + dryBands * dryGain * centre;
    vec3 tint = (weights.x * vec3(0.85, 0.71, 0.81) + weights.y * vec3(0.72, 0.74, 0.89)
        + weights.z * vec3(0.57, 0.82, 0.86) + weights.w * vec3(0.74, 0.84, 0.95))
        / max(0.001, weights.x + weights.y + weights.z + weights.w);
    vec3 colour = mix(vec3(0.29, 0.54, 0.63), tint, 0.20 * activity);
    colour = mix(colour, vec3(0.985, 0.995, 1.0), clamp(1.5 * reflection + 0.6 * fresnel, 0.0, 1.0));
    gl_FragColor = vec4(colour, min(0.42, mask * activity * (0.016 + 0.30 * slope + 0.27 * reflection + 0.055 * fresnel)));
}
`;
