import { describe, expect, it } from 'vitest';
import { bandDecayTime, bandLifetime, createRandom, smootherStep, valueNoise } from '../../src/field/field-math.js';
import { WetParticleField } from '../../src/field/wet-field.js';
import { DryStrokeField } from '../../src/field/dry-field.js';
import { WaterSurface, waterPhaseStart } from '../../src/field/water.js';
import { dryLayerTarget, wetLayerTarget } from '../../src/field/scene.js';
import { FramePacer } from '../../src/field/frame-pacer.js';
import { parameterDefaults } from '../../src/parameters.js';

const defaults = { ...parameterDefaults };
const frameSeconds = 512 / 48000;

function frame(time, { dry = [0.1, 0.05, 0.02, 0.01], wet = [0.06, 0.03, 0.01, 0.005], dryRms = 0.12, duration = frameSeconds, correlation = 0.3 } = {}) {
    return { time, dry, wet, peaks: [0.5, 0.5, 0.5, 0.5], duration, dryRms, wetRms: 0.07, peak: 0.5, pan: 0, wetPan: 0, correlation };
}

// Ages a field from `from` to `to` in steps of `step` seconds.
function run(field, parameters, from, to, step = 1 / 60) {
    for (let t = from; t <= to + 1e-9; t += step) field.update(t, parameters);
}

describe('decay times of the four bands', () => {
    // The bass multiplier lengthens the bands below the bass crossover, the high
    // shelf shortens the ones above the high crossover.
    const cases = [
        { name: 'defaults', parameters: defaults, times: [5.895, 4.080, 3.516, 1.150] },
        { name: 'no damping', parameters: { ...defaults, bassMult: 1, highDb: 0 }, times: [3.99, 3.99, 3.99, 3.99] },
        { name: 'long bass, bright', parameters: { ...defaults, decay: 10, bassMult: 4, bassHz: 1000, highDb: 0 }, times: [39.988, 35.690, 10.554, 10.009] },
        { name: 'short and dark: never below 0.12 s', parameters: { ...defaults, decay: 0.2, bassMult: 0.25, highHz: 1000, highDb: -24 }, times: [0.12, 0.129, 0.12, 0.12] },
    ];
    it.each(cases)('$name', ({ parameters, times }) => {
        expect([0, 1, 2, 3].map((band) => bandDecayTime(parameters, band))).toEqual(times.map((time) => expect.closeTo(time, 3)));
    });

    it('with the defaults a particle dies about 6.7, 4.6, 4.0 and 1.3 s after its birth', () => {
        expect([0, 1, 2, 3].map((band) => bandLifetime(defaults, band))).toEqual([6.68, 4.63, 3.99, 1.30].map((time) => expect.closeTo(time, 1)));
    });

    it('is how long the particles of each band live in the field', () => {
        // One burst, then silence: each band's particles must die when their
        // loss passes 68 dB, no sooner and no later.
        const field = new WetParticleField(2000);
        run(field, defaults, 0, 0.5);
        field.ingest(frame(0.5, { dryRms: 0.5, duration: 0.05, dry: [0.1, 0.1, 0.1, 0.1] }), defaults);
        field.ingest({ ...frame(0.5), dryRms: 0, dry: [0, 0, 0, 0], wet: [0, 0, 0, 0] }, defaults);
        const born = [...field.alive].map((alive, i) => (alive ? { band: field.band[i], birth: field.birth[i] } : null));
        const deaths = new Array(born.length).fill(null);
        for (let t = 0.5; t < 8; t += 1 / 60) {
            field.update(t, defaults);
            born.forEach((particle, i) => { if (particle && deaths[i] === null && !field.alive[i]) deaths[i] = t; });
        }
        expect(field.count).toBe(0);
        born.forEach((particle, i) => {
            if (!particle) return;
            expect(deaths[i] - particle.birth).toBeCloseTo(bandLifetime(defaults, particle.band), 1);
        });
        expect(new Set(born.filter(Boolean).map((particle) => particle.band)).size).toBe(4);
    });
});

describe('particle births', () => {
    it('come in mirrored pairs at the rate the input level asks for', () => {
        const field = new WetParticleField();
        // 21000 × √0.01 = 2100 per second; 22.4 per frame, spent in pairs.
        for (let i = 0; i < 3; i += 1) field.ingest(frame(i * frameSeconds, { dryRms: 0.01 }), defaults);
        expect(field.bornTotal).toBe(66);
        expect(field.count).toBe(66);
        expect(field.credit).toBeCloseTo(67.2 - 66, 6);
        for (let slot = 0; slot < 66; slot += 2) {
            expect(field.direction[slot + 1]).toBeCloseTo(field.direction[slot] + Math.PI, 12);
            expect(field.elevation[slot + 1]).toBe(-field.elevation[slot]);
            expect(field.birth[slot + 1]).toBe(field.birth[slot]);
            expect(field.band[slot + 1]).toBe(field.band[slot]);
        }
    });

    const quiet = [
        { name: 'an input at 0.00005 RMS', changes: { dryRms: 0.00005 } },
        { name: 'an RMS that is not a number', changes: { dryRms: Number.NaN } },
        { name: 'no energy in any band', changes: { dry: [0, -1, null, 0] } },
    ];
    it.each(quiet)('none for $name', ({ changes }) => {
        const field = new WetParticleField();
        field.ingest(frame(0, changes), defaults);
        expect(field.count).toBe(0);
    });

    it('at most 350 per frame, fewer on small fields, and a full field overwrites its oldest', () => {
        const big = new WetParticleField();
        big.ingest(frame(0, { dryRms: 1, duration: 0.05 }), defaults);
        expect(big.bornTotal).toBe(350);
        const small = new WetParticleField(4500);
        small.ingest(frame(0, { dryRms: 0.01 }), defaults);
        expect(small.bornTotal).toBe(10);
        const tiny = new WetParticleField(100);
        for (let i = 0; i < 20; i += 1) tiny.ingest(frame(0, { dryRms: 1, duration: 0.05 }), defaults);
        expect(tiny.count).toBe(100);
        expect(tiny.cursor).toBe(tiny.bornTotal % 100);
    });

    it('draw their band from the input\'s band energies and wait for the pre-delay', () => {
        const field = new WetParticleField();
        const parameters = { ...defaults, predelay: 200, attack: 0 };
        field.ingest(frame(10, { dry: [0, 0, 0.2, 0], dryRms: 0.05 }), parameters);
        const slots = [...field.alive.keys()].filter((i) => field.alive[i]);
        expect(slots.length).toBeGreaterThan(0);
        for (const i of slots) {
            expect(field.band[i]).toBe(2);
            // time − d·random + predelay + 0.002 + 0.035 (late, attack 0) + 0.085 × radius
            const earliest = 10 - frameSeconds + 0.2 + 0.002 + 0.085 * field.radius[i];
            expect(field.birth[i]).toBeGreaterThanOrEqual(earliest - 1e-9);
            expect(field.birth[i]).toBeLessThanOrEqual(earliest + frameSeconds + 0.035 + 1e-9);
        }
        field.update(10.1, parameters);
        expect(Math.max(...field.opacity)).toBe(0);
        run(field, parameters, 10.1, 10.6);
        expect(Math.max(...field.opacity)).toBeGreaterThan(0.05);
    });

    it('are the same on every page load', () => {
        const a = new WetParticleField();
        const b = new WetParticleField();
        a.ingest(frame(0), defaults);
        b.ingest(frame(0), defaults);
        expect(a.bornTotal).toBeGreaterThan(0);
        expect([...a.direction]).toEqual([...b.direction]);
        expect([...a.color]).toEqual([...b.color]);
    });
});

describe('particle motion', () => {
    function settled(motion) {
        // Wet channels in opposition keep the stereo width at its start value,
        // so only the motion can move a particle.
        const field = new WetParticleField(9000);
        field.motion = motion;
        field.ingest(frame(0, { dryRms: 0, correlation: -1 }), defaults);
        run(field, defaults, 0, 1);
        field.ingest(frame(1, { correlation: -1 }), defaults);
        run(field, defaults, 1, 2);
        return field;
    }

    // The field's pass keeps per-particle constants and noise lattice values
    // between frames; it must still place every particle where the plain
    // formulas put it.
    it('places and lights each particle as the plain formulas say', () => {
        const parameters = { ...defaults, early: 30, late: 60, attack: 80, depth: 100, size: 40, rate: 7 };
        const field = new WetParticleField(9000);
        for (let t = 0; t < 2; t += 0.25) {
            field.ingest(frame(t, { correlation: 0.2 }), parameters);
            run(field, parameters, t, t + 0.24, 1 / 30);
        }
        const p = field.parameters;
        const o = 0.45 + 0.0055 * p.size;
        const a = p.attack / 100;
        const j = p.depth * 0.00012;
        let checked = 0;
        for (let i = 0; i < field.capacity; i += 1) {
            if (!field.alive[i] || field.time - field.birth[i] < 0) continue;
            const age = field.time - field.birth[i];
            const late = field.lateGroup[i] === 1;
            const v = (late ? p.late : p.early) / 100;
            const q = Math.PI / 4;
            const direction = field.direction[i] + (Math.round(field.direction[i] / q) * q - field.direction[i]) * (1 - v);
            const e = field.elevation[i];
            const s = Math.sqrt(1 - e * e);
            const c = field.character[i];
            const R = field.radius[i] + 0.11 * (1 - Math.exp(-0.24 * age)) * (0.4 + 0.6 * c)
                + 0.025 * field.spectrum[field.band[i]] * (1 - field.radius[i]);
            const D = i % 2 ? -1 : 1;
            const seed = Math.floor(c * 2147483647);
            const phase = field.flowTime + 32 * c;
            const x = (Math.cos(direction) * s * R * (0.78 + 0.22 * v) + D * valueNoise(phase, seed) * j) * 4.85 * o * field.stereoWidth;
            const y = (e * R + D * valueNoise(phase + 11, seed ^ 713) * j) * 2.8 * o;
            const z = (Math.sin(direction) * s * R + D * valueNoise(phase + 23, seed ^ 1987) * j) * 3.25 * o * (late ? 1 + 0.16 * a : 0.68);
            expect(field.position[i * 3]).toBeCloseTo(x, 5);
            expect(field.position[i * 3 + 1]).toBeCloseTo(y, 5);
            expect(field.position[i * 3 + 2]).toBeCloseTo(z, 5);
            const r = field.radius[i];
            const fadeIn = smootherStep(Math.min(1, age / (0.15 + 0.1 * r)));
            const brightness = late ? Math.sqrt(0.7 + 0.6 * a) : 0.18 + 1.62 * (1 - a) ** 0.7;
            const edge = 1 - 0.72 * smootherStep(Math.min(1, Math.max(0, (r - 0.5) / 0.5)));
            const n = fadeIn * 10 ** (-field.loss[i] / 95) * field.weight[i] * Math.sqrt(field.wet[field.band[i]] / 0.024) * brightness * edge;
            expect(field.opacity[i]).toBeCloseTo(0.94 * (1 - Math.exp(-1.35 * n)), 5);
            checked += 1;
        }
        expect(checked).toBeGreaterThan(100);
    });

    it('drifts and jitters, except under reduced motion', () => {
        for (const motion of [true, false]) {
            const field = settled(motion);
            const before = Float32Array.from(field.position);
            run(field, defaults, 2, 2.5);
            const moved = before.some((value, i) => Math.abs(value - field.position[i]) > 1e-4);
            expect(moved).toBe(motion);
        }
    });
});

describe('layer gains', () => {
    it('follow the equal-power mix and the chosen view', () => {
        expect(wetLayerTarget('overlay', 100)).toBeCloseTo(1, 12);
        expect(wetLayerTarget('overlay', 50)).toBeCloseTo(Math.SQRT1_2, 12);
        expect(wetLayerTarget('overlay', 0)).toBe(0);
        expect(wetLayerTarget('wet', 250)).toBeCloseTo(1, 12);
        expect(wetLayerTarget('overlay', Number.NaN)).toBeCloseTo(1, 12);
        expect(wetLayerTarget('dry', 100)).toBe(0);
        expect([dryLayerTarget('dry'), dryLayerTarget('overlay'), dryLayerTarget('wet')]).toEqual([1, 1, 0]);
    });
});

describe('dry strokes', () => {
    it('are mirrored pairs, one band per pair, lit only by their band', () => {
        const field = new DryStrokeField();
        for (let i = 0; i < field.capacity; i += 2) {
            for (let c = 0; c < 3; c += 1) expect(field.base[(i + 1) * 3 + c]).toBeCloseTo(-field.base[i * 3 + c], 12);
            expect(field.band[i]).toBe((i / 2) % 4);
        }
        field.ingest(frame(0, { dry: [0.2, 0, 0.00001, 0] }), true);
        for (let t = 0; t < 0.2; t += 1 / 60) field.update(t);
        for (let i = 0; i < field.capacity; i += 1) {
            if (field.band[i] === 0) expect(field.opacity[i * 2]).toBeGreaterThan(0.2);
            else expect(field.opacity[i * 2]).toBe(0);
        }
    });

    it('keep a short transient until the next drawing when accumulating', () => {
        for (const accumulate of [true, false]) {
            const field = new DryStrokeField();
            field.update(0);
            field.ingest(frame(0, { dry: [0.3, 0, 0, 0] }), accumulate);
            field.ingest(frame(0, { dry: [0, 0, 0, 0] }), accumulate);
            field.update(0.016);
            expect(field.levels[0] > 0.1).toBe(accumulate);
        }
    });
});

describe('water surface', () => {
    it('moves its rings only while the tail sounds, and starts over when time runs back', () => {
        const water = new WaterSurface();
        const life = new WetParticleField(10);
        const dry = new DryStrokeField(10);
        water.update(1, life, dry, 1, 1, true);
        water.update(1.05, life, dry, 1, 1, true);
        expect([...water.phase]).toEqual(waterPhaseStart);
        life.wet.set([0.02, 0, 0, 0]);
        water.update(1.1, life, dry, 1, 1, true);
        expect(water.phase[0]).toBeCloseTo(waterPhaseStart[0] + 0.05 * 0.95, 12);
        expect(water.phase[1]).toBe(waterPhaseStart[1]);
        expect(water.wetBands[0]).toBeCloseTo(Math.sqrt(0.02 / 0.028), 12);
        // A long pause moves the rings by at most 60 ms.
        water.update(5, life, dry, 1, 1, true);
        expect(water.phase[0]).toBeCloseTo(waterPhaseStart[0] + 0.11 * 0.95, 12);
        water.update(2, life, dry, 1, 1, true);
        expect([...water.phase]).toEqual(waterPhaseStart);
    });
});

describe('noise and generator', () => {
    it('the generator is the 32-bit linear congruential one', () => {
        const random = createRandom(908);
        let state = 908n;
        for (let i = 0; i < 5; i += 1) {
            state = (1664525n * state + 1013904223n) % 2n ** 32n;
            expect(random()).toBe(Number(state) / 2 ** 32);
        }
    });

    it('the value noise is continuous, within −1..1, and differs between seeds', () => {
        for (const x of [0, 1, 17, -3, 123456]) {
            expect(valueNoise(x - 1e-7, 5)).toBeCloseTo(valueNoise(x + 1e-7, 5), 5);
        }
        const samples = Array.from({ length: 500 }, (_, i) => valueNoise(i * 0.37, 11));
        expect(Math.max(...samples)).toBeLessThanOrEqual(1);
        expect(Math.min(...samples)).toBeGreaterThanOrEqual(-1);
        expect(valueNoise(2.5, 1)).not.toBe(valueNoise(2.5, 2));
    });
});

describe('frame pacing', () => {
    it('hands a fast device every frame, a slow one a rest of twice its drawing time', () => {
        const pacer = new FramePacer();
        expect(pacer.canRender(0)).toBe(true);
        pacer.rendered(0);
        expect(pacer.canRender(10)).toBe(false);
        pacer.taken(16);
        expect(pacer.canRender(16)).toBe(true);
        pacer.rendered(20);
        pacer.taken(120);
        expect(pacer.canRender(300)).toBe(false);
        expect(pacer.canRender(320)).toBe(true);
        pacer.reset();
        expect(pacer.canRender(0)).toBe(true);
    });

    it('rests no longer after a frame that the engine held up for seconds than after one of 250 ms', () => {
        // An engine that composites nothing for five seconds after the first
        // frame must not keep the field still for ten more.
        const pacer = new FramePacer();
        pacer.rendered(400);
        pacer.taken(5400);
        expect(pacer.canRender(5899)).toBe(false);
        expect(pacer.canRender(5900)).toBe(true);
        pacer.rendered(5900);
        pacer.taken(6150);
        expect(pacer.canRender(6649)).toBe(false);
        expect(pacer.canRender(6650)).toBe(true);
        pacer.reset();
        expect(pacer.canRender(0)).toBe(true);
    });
});
