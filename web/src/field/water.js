// The light theme's water surface: the values its shaders read. The wet
// bands raise rings that travel outwards with the tail, the dry bands a small
// ripple at the centre; size, attack, diffusion and modulation shape the waves.
import { clamp } from './field-math.js';

export const waterPhaseStart = [0.1, 1.7, 3.1, 4.6];
const wetFloor = 0.000025;
const dryFloor = 0.00003;

export class WaterSurface {
    constructor() {
        this.wetBands = new Float64Array(4);
        this.dryBands = new Float64Array(4);
        this.phase = new Float64Array(4);
        this.clear();
    }

    clear() {
        this.wetBands.fill(0);
        this.dryBands.fill(0);
        this.phase.set(waterPhaseStart);
        this.dryPhase = 0;
        this.flow = 0;
        this.wetGain = 0;
        this.dryGain = 0;
        this.space = 1;
        this.attack = 0;
        this.early = 0;
        this.late = 0;
        this.depth = 0;
        this.time = null;
    }

    update(time, life, dry, wetGain, dryGain, motion) {
        if (this.time !== null && time < this.time) this.clear();
        const dt = this.time === null ? 0 : clamp(time - this.time, 0, 0.06);
        this.time = time;
        let anyWet = false;
        let anyDry = false;
        for (let b = 0; b < 4; b += 1) {
            const wet = clamp(Number.isFinite(life.wet[b]) ? life.wet[b] : 0, 0, 8);
            const wetAmplitude = wet < wetFloor ? 0 : Math.min(1.6, Math.sqrt(wet / 0.028));
            const dryLevel = dry.levels[b];
            const dryAmplitude = !(dryLevel >= dryFloor) ? 0 : Math.min(1.6, Math.sqrt(dryLevel / 0.055));
            this.wetBands[b] = wetAmplitude;
            this.dryBands[b] = dryAmplitude;
            if (wetAmplitude > 0) {
                anyWet = true;
                if (motion) this.phase[b] += dt * (0.95 + 0.17 * b);
            }
            if (dryAmplitude > 0) anyDry = true;
        }
        const p = life.parameters;
        if (motion && anyDry) this.dryPhase += 2.7 * dt;
        if (motion && anyWet) this.flow += dt * clamp(p.rate, 0, 10) * 0.23;
        this.wetGain = clamp(wetGain, 0, 1);
        this.dryGain = clamp(dryGain, 0, 1);
        this.space = clamp(0.52 + 0.48 * p.size / 100, 0, 1);
        this.attack = clamp(p.attack / 100, 0, 1);
        this.early = clamp(p.early / 100, 0, 1);
        this.late = clamp(p.late / 100, 0, 1);
        this.depth = motion ? clamp(p.depth / 100, 0, 1) : 0;
    }
}
