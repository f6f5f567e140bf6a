// Small shared pieces of the particle field: the band colours, the easing and
// noise curves, the seeded generator, and the per-band decay times that make
// the cloud fade the way the reverb's tail fades.

// Centres of the four meter bands (split at 240, 1400 and 5000 Hz).
export const bandCentres = [140, 640, 2700, 7600];

export const bandColours = [
    [1, 0.62, 0.8],
    [0.7, 0.54, 1],
    [0.43, 0.84, 0.97],
    [0.69, 0.77, 1],
];

// Band b's colour mixed towards the next band's by t, written into out at offset.
export function bandColour(band, t, out = [0, 0, 0], offset = 0) {
    const from = bandColours[band];
    const to = bandColours[Math.min(3, band + 1)];
    out[offset] = from[0] + (to[0] - from[0]) * t;
    out[offset + 1] = from[1] + (to[1] - from[1]) * t;
    out[offset + 2] = from[2] + (to[2] - from[2]) * t;
    return out;
}

export function smootherStep(t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

export function clamp(value, min, max) {
    return value < min ? min : value > max ? max : value;
}

// A frame value as the field reads it: missing, not finite or negative is 0.
export function level(value) {
    return value > 0 && value < Infinity ? value : 0;
}

const noiseScale = 73244475;

export function noiseHash(i, seed) {
    let h = Math.imul(i ^ seed, noiseScale);
    h = Math.imul(h ^ (h >>> 16), noiseScale);
    return ((h ^ (h >>> 16)) >>> 0) / 2147483648 - 1;
}

// Smooth one-dimensional value noise in −1..1, one curve per seed.
export function valueNoise(x, seed) {
    const n = Math.floor(x);
    const a = noiseHash(n, seed);
    return a + (noiseHash(n + 1, seed) - a) * smootherStep(x - n);
}

// The linear congruential generator both fields draw from, so a field is the
// same on every page load.
export function createRandom(seed) {
    let state = seed >>> 0;
    return () => {
        state = (Math.imul(1664525, state) + 1013904223) >>> 0;
        return state / 4294967296;
    };
}

// How long band b of the tail takes to fall by 60 dB with the current decay,
// bass multiplier and high shelf: the bass crossover lengthens the low bands,
// the high shelf above its frequency shortens the top ones.
export function bandDecayTime(parameters, band) {
    const f = bandCentres[band];
    const low = 1 / (1 + (f / parameters.bassHz) ** 4);
    const high = 1 / (1 + (parameters.highHz / f) ** 4);
    const time = parameters.decay * (1 + (parameters.bassMult - 1) * low) / (1 + (-parameters.highDb / 7) * high);
    return Math.max(0.12, time);
}

// Seconds after birth at which a particle's loss passes the level where it dies.
export const deathLossDb = 68;
export function bandLifetime(parameters, band) {
    return (deathLossDb / 60) * bandDecayTime(parameters, band);
}
