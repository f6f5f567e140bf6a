// The input as short strokes around the centre: a fixed set of mirrored pairs,
// one band per pair, that lengthen and brighten with their band's level.
import { bandColour, createRandom, level } from './field-math.js';
import { follow } from './wet-field.js';

export const dryFieldCapacity = 1000;
export const dryFieldNarrowCapacity = 480;
export const dryFieldSeed = 1908;
// Below this band level a stroke is not drawn at all.
export const strokeThreshold = 0.00003;

export class DryStrokeField {
    constructor(capacity = dryFieldCapacity, seed = dryFieldSeed) {
        this.capacity = capacity;
        this.base = new Float64Array(capacity * 3);
        this.tangent = new Float64Array(capacity * 3);
        this.band = new Uint8Array(capacity);
        this.weight = new Float64Array(capacity);
        this.position = new Float32Array(capacity * 6);
        this.color = new Float32Array(capacity * 6);
        this.opacity = new Float32Array(capacity * 2);
        this.levels = new Float64Array(4);
        this.latest = new Float64Array(4);
        this.pending = new Float64Array(4);
        this.strength = new Float64Array(4);
        this.motion = true;

        const random = createRandom(seed);
        const tint = [0, 0, 0];
        for (let pair = 0; pair * 2 < capacity; pair += 1) {
            const angle = random() * Math.PI * 2;
            const h = random() * 2 - 1;
            const distance = 0.12 + 0.88 * random() ** 0.65;
            const shift = random() * 0.2;
            const halfLength = 0.012 + 0.035 * random();
            const weight = 0.5 + 0.5 * random();
            const band = pair % 4;
            const flat = Math.sqrt(1 - h * h);
            bandColour(band, shift, tint);
            for (let side = 0; side < 2 && pair * 2 + side < capacity; side += 1) {
                const sign = side === 0 ? 1 : -1;
                const i = pair * 2 + side;
                const j = i * 3;
                this.base[j] = sign * Math.cos(angle) * flat * distance * 1.5;
                this.base[j + 1] = sign * h * distance * 0.85;
                this.base[j + 2] = sign * Math.sin(angle) * flat * distance * 0.95;
                this.tangent[j] = -sign * Math.sin(angle) * halfLength;
                this.tangent[j + 1] = sign * flat * halfLength * 0.4;
                this.tangent[j + 2] = sign * Math.cos(angle) * halfLength;
                this.band[i] = band;
                this.weight[i] = weight;
                for (let end = 0; end < 2; end += 1) {
                    for (let c = 0; c < 3; c += 1) this.color[i * 6 + end * 3 + c] = 0.62 + 0.38 * tint[c];
                }
            }
        }
        this.clear();
    }

    clear() {
        this.levels.fill(0);
        this.latest.fill(0);
        this.pending.fill(0);
        this.opacity.fill(0);
        this.rms = 0;
        this.time = null;
        this.place(false);
        // Whether every stroke was last placed unlit (then placing them unlit
        // again changes nothing that shows).
        this.dark = true;
    }

    // `accumulate` keeps the loudest band level until the next drawing, so a
    // short transient between two drawings still shows.
    ingest(frame, accumulate) {
        const dry = Array.isArray(frame.dry) ? frame.dry : [];
        for (let b = 0; b < 4; b += 1) {
            const value = level(dry[b]);
            this.latest[b] = value;
            this.pending[b] = accumulate ? Math.max(this.pending[b], value) : value;
        }
        this.rms = level(frame.dryRms);
    }

    // With `draw` false only the band levels move (the strokes are not shown).
    update(time, draw = true) {
        const dt = this.time === null ? 1 / 60 : Math.max(0, time - this.time);
        this.time = time;
        let lit = false;
        for (let b = 0; b < 4; b += 1) {
            const target = Math.max(this.pending[b], this.latest[b]);
            this.levels[b] = follow(this.levels[b], target, dt, target > this.levels[b] ? 0.008 : 0.025);
            this.pending[b] = 0;
            this.strength[b] = 1 - Math.exp(-Math.sqrt(this.levels[b] / 0.055));
            if (this.levels[b] >= strokeThreshold) lit = true;
        }
        // Below the threshold in every band no stroke shows, wherever it is.
        if (draw && (lit || !this.dark)) {
            this.place(true);
            this.dark = !lit;
        }
    }

    place(lit) {
        const { base, tangent, band, weight, position, opacity, levels, strength } = this;
        const motion = this.motion;
        for (let i = 0; i < this.capacity; i += 1) {
            const b = band[i];
            const n = lit ? strength[b] : 0;
            const grow = motion ? 0.92 + 0.08 * n : 1;
            const reach = motion ? 0.55 + 1.15 * n : 1;
            const j = i * 3;
            const p = i * 6;
            for (let c = 0; c < 3; c += 1) {
                const centre = base[j + c] * grow;
                const offset = tangent[j + c] * reach;
                position[p + c] = centre - offset;
                position[p + 3 + c] = centre + offset;
            }
            const alpha = lit && levels[b] >= strokeThreshold ? n * weight[i] * 0.8 : 0;
            opacity[i * 2] = alpha;
            opacity[i * 2 + 1] = alpha;
        }
    }
}
