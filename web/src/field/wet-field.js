// The reverb as a cloud: particles born from the input's band energies that
// spread out from the centre and fade with the tail's per-band decay times.
// All state lives in typed arrays allocated once; the drawing attributes are
// shared with the renderer's buffers, so nothing is allocated per frame.
import { parameterDefaults, presetValueOrder } from '../parameters.js';
import {
    bandColour, bandDecayTime, clamp, createRandom, deathLossDb, level, noiseHash, smootherStep,
} from './field-math.js';

const twoPi = Math.PI * 2;
const eighth = Math.PI / 4;
const fieldKeys = presetValueOrder;
// 10^(−loss / 95) as an exponential.
const lossFade = Math.LN10 / 95;

export const wetFieldCapacity = 12000;
export const wetFieldNarrowCapacity = 4500;
export const wetFieldSeed = 908;
// Inputs quieter than this give no particles.
export const birthThreshold = 0.00008;
const noLevels = [];

// Layout of a particle's entry in `state`.
const stateStride = 16;
const flatAt = 0;
const cosAt = 1;
const sinAt = 2;
const snapAt = 3;
const edgeAt = 4;
const fadeRateAt = 5;
const lossGainAt = 6;
const driftGainAt = 7;
const spreadAt = 8;
const cellAt = 9;
const latticeAt = 10;

// Moves value towards target by the share that a first-order lag of time
// constant tau covers in dt.
export function follow(value, target, dt, tau) {
    return value + (target - value) * (1 - Math.exp(-dt / tau));
}

export class WetParticleField {
    constructor(capacity = wetFieldCapacity, seed = wetFieldSeed) {
        this.capacity = capacity;
        this.seed = seed;
        this.random = createRandom(seed);
        this.birth = new Float64Array(capacity);
        this.loss = new Float64Array(capacity);
        this.band = new Uint8Array(capacity);
        this.character = new Float64Array(capacity);
        this.direction = new Float64Array(capacity);
        this.elevation = new Float64Array(capacity);
        this.radius = new Float64Array(capacity);
        this.weight = new Float64Array(capacity);
        this.lateGroup = new Uint8Array(capacity);
        this.alive = new Uint8Array(capacity);
        this.position = new Float32Array(capacity * 3);
        this.color = new Float32Array(capacity * 3);
        this.opacity = new Float32Array(capacity);
        this.pointSize = new Float32Array(capacity);
        // What stays the same for a particle's life, worked out at its birth,
        // and what is carried from frame to frame (10^(−loss / 95) and
        // exp(−0.24 × age), kept up by one multiplication each, and the value
        // noise's lattice values around the particle's current cell for the
        // three axes), side by side per particle so that the per-frame pass
        // reads one stretch of memory for each particle.
        this.state = new Float64Array(capacity * stateStride);
        this.noiseSeed = new Int32Array(capacity);
        this.started = new Uint8Array(capacity);
        this.bandFade = new Float64Array(4);
        this.bandLoss = new Float64Array(4);
        this.birthLevels = new Float64Array(4);
        this.parameters = {};
        this.wet = new Float64Array(4);
        this.spectrum = new Float64Array(4);
        this.decayTimes = new Float64Array(4);
        this.bandGain = new Float64Array(4);
        this.motion = true;
        this.clear();
    }

    // Everything back to the empty field; the generator keeps running, so a
    // cleared field does not repeat the particles it had.
    clear() {
        this.alive.fill(0);
        this.opacity.fill(0);
        this.loss.fill(0);
        this.cursor = 0;
        this.count = 0;
        this.bornTotal = 0;
        this.time = null;
        this.flowTime = 0;
        this.credit = 0;
        for (const key of fieldKeys) this.parameters[key] = parameterDefaults[key];
        this.wet.fill(0);
        this.spectrum.fill(0);
        this.stereoWidth = 1;
        this.metrics = null;
    }

    ingest(frame, parameters) {
        this.metrics = frame;
        const rms = frame.dryRms;
        if (!(rms >= birthThreshold && rms < Infinity)) return;
        const d = clamp(level(frame.duration), 0, 0.05);
        this.credit += Math.min(10000, 21000 * Math.sqrt(rms)) * d * Math.min(1, this.capacity / 9000);
        const births = Math.min(350, 2 * Math.floor(this.credit / 2));
        this.credit -= births;

        const dry = Array.isArray(frame.dry) ? frame.dry : noLevels;
        const levels = this.birthLevels;
        for (let b = 0; b < 4; b += 1) levels[b] = level(dry[b]);
        const total = levels[0] + levels[1] + levels[2] + levels[3];
        if (total < 1e-9) return;

        const random = this.random;
        const attack = parameters.attack / 100;
        const predelay = parameters.predelay / 1000;
        const time = Number.isFinite(frame.time) ? frame.time : 0;
        for (let pair = 0; pair < births; pair += 2) {
            let share = random() * total;
            let band = 0;
            while (band < 3 && share > levels[band]) {
                share -= levels[band];
                band += 1;
            }
            const late = random() > 0.24;
            const radius = 0.035 + 0.86 * random() ** 0.72;
            const lateDelay = late ? 0.035 + 0.16 * attack * attack * (0.4 + 0.6 * random()) : 0;
            const birth = time - d * random() + predelay + 0.002 + lateDelay + 0.085 * radius;
            const character = random();
            const direction = random() * twoPi;
            const elevation = random() * 2 - 1;
            const weight = 0.65 + 0.35 * random();
            const size = 1.15 + 1.65 * random() ** 2;
            for (let side = 0; side < 2; side += 1) {
                const slot = this.cursor;
                this.cursor = slot + 1 === this.capacity ? 0 : slot + 1;
                if (!this.alive[slot]) this.count += 1;
                this.alive[slot] = 1;
                this.birth[slot] = birth;
                this.loss[slot] = 0;
                this.band[slot] = band;
                this.character[slot] = character;
                this.direction[slot] = side ? direction + Math.PI : direction;
                this.elevation[slot] = side ? -elevation : elevation;
                this.radius[slot] = radius;
                this.weight[slot] = weight;
                this.lateGroup[slot] = late ? 1 : 0;
                this.opacity[slot] = 0;
                this.pointSize[slot] = size;
                bandColour(band, 0.23 * character, this.color, slot * 3);
                this.remember(slot);
            }
            this.bornTotal += 2;
        }
    }

    remember(slot) {
        const angle = this.direction[slot];
        const e = this.elevation[slot];
        const r = this.radius[slot];
        const state = this.state;
        const at = slot * stateStride;
        state[at + flatAt] = Math.sqrt(1 - e * e);
        state[at + cosAt] = Math.cos(angle);
        state[at + sinAt] = Math.sin(angle);
        state[at + snapAt] = Math.round(angle / eighth) * eighth - angle;
        state[at + edgeAt] = this.weight[slot] * (1 - 0.72 * smootherStep(clamp((r - 0.5) / 0.5, 0, 1)));
        state[at + fadeRateAt] = 1 / (0.15 + 0.1 * r);
        state[at + spreadAt] = 0.4 + 0.6 * this.character[slot];
        state[at + cellAt] = Number.NaN;
        this.noiseSeed[slot] = Math.floor(this.character[slot] * 2147483647);
        this.started[slot] = 0;
    }

    // Ages every particle to `time` (seconds). With `draw` false only the
    // losses and deaths are kept up to date (the cloud is not shown), which
    // saves the per-particle placement.
    update(time, parameters, draw = true) {
        const dt = this.time === null ? 0 : Math.max(0, time - this.time);
        this.time = time;
        const smoothed = this.parameters;
        const k = 1 - Math.exp(-dt / 0.08);
        for (const key of fieldKeys) {
            const target = parameters[key];
            if (Number.isFinite(target)) smoothed[key] += (target - smoothed[key]) * k;
        }
        this.flowTime += dt * (0.09 + 0.055 * smoothed.rate);

        const frame = this.metrics;
        const frameWet = frame && Array.isArray(frame.wet) ? frame.wet : null;
        for (let b = 0; b < 4; b += 1) {
            const target = frameWet ? level(frameWet[b]) : 0;
            this.wet[b] = follow(this.wet[b], target, dt, target > this.wet[b] ? 0.035 : 0.12);
            this.spectrum[b] = follow(this.spectrum[b], clamp((this.wet[b] / 0.04) ** 0.55, 0, 1), dt, 0.15);
            this.decayTimes[b] = bandDecayTime(smoothed, b);
            this.bandFade[b] = Math.exp((-60 * dt / this.decayTimes[b]) * lossFade);
            // What a particle of this band older than dt loses in this pass.
            this.bandLoss[b] = (60 * dt) / this.decayTimes[b];
            this.bandGain[b] = Math.sqrt(this.wet[b] / 0.024);
        }
        const correlation = frame && Number.isFinite(frame.correlation) ? frame.correlation : 0;
        this.stereoWidth = follow(this.stereoWidth, 0.93 + 0.07 * Math.sqrt(clamp((1 - correlation) * 0.5, 0, 1)), dt, 0.65);
        if (this.count === 0) return;

        const motion = this.motion;
        const space = 0.45 + 0.0055 * smoothed.size;
        const attack = smoothed.attack / 100;
        const jitter = motion ? smoothed.depth * 0.00012 : 0;
        const lateDiffusion = smoothed.late / 100;
        const earlyDiffusion = smoothed.early / 100;
        const lateBright = Math.sqrt(0.7 + 0.6 * attack);
        const earlyBright = 0.18 + 1.62 * Math.max(0, 1 - attack) ** 0.7;
        const lateDepth = 1 + 0.16 * attack;
        const scaleX = 4.85 * space * this.stereoWidth;
        const scaleY = 2.8 * space;
        const scaleZ = 3.25 * space;
        const flowTime = this.flowTime;
        const driftStep = Math.exp(-0.24 * dt);
        const {
            alive, birth, loss, band, lateGroup, radius, character, elevation, position, opacity, decayTimes, bandGain, spectrum,
            state, noiseSeed, started, bandFade, bandLoss,
        } = this;

        for (let i = 0; i < this.capacity; i += 1) {
            if (!alive[i]) continue;
            const age = time - birth[i];
            if (age < 0) {
                opacity[i] = 0;
                continue;
            }
            const b = band[i];
            const lost = loss[i] + (age < dt ? (60 * age) / decayTimes[b] : bandLoss[b]);
            loss[i] = lost;
            if (lost > deathLossDb) {
                alive[i] = 0;
                opacity[i] = 0;
                this.count -= 1;
                continue;
            }
            const at = i * stateStride;
            let lossGain;
            let driftGain;
            if (age < dt || !started[i]) {
                started[i] = 1;
                lossGain = Math.exp(-lost * lossFade);
                driftGain = Math.exp(-0.24 * age);
            } else {
                lossGain = state[at + lossGainAt] * bandFade[b];
                driftGain = state[at + driftGainAt] * driftStep;
            }
            state[at + lossGainAt] = lossGain;
            state[at + driftGainAt] = driftGain;
            if (!draw) continue;

            // Low diffusion gathers the particles on eight directions, like
            // the discrete reflections of a sparse room.
            const late = lateGroup[i] === 1;
            const pull = 1 - (late ? lateDiffusion : earlyDiffusion);
            let cosHeading = state[at + cosAt];
            let sinHeading = state[at + sinAt];
            if (pull !== 0) {
                const heading = this.direction[i] + state[at + snapAt] * pull;
                cosHeading = Math.cos(heading);
                sinHeading = Math.sin(heading);
            }
            const e = elevation[i];
            const s = state[at + flatAt];
            const ring = 1 - 0.22 * pull;
            const r = radius[i];
            let reach = r;
            if (motion) reach += 0.11 * (1 - driftGain) * state[at + spreadAt] + 0.025 * spectrum[b] * (1 - r);

            let nx = 0;
            let ny = 0;
            let nz = 0;
            if (jitter > 0) {
                // The three axes read the same noise curve shape 11 and 23 cells
                // apart, so one cell and one blend serve all three.
                const phase = flowTime + 32 * character[i];
                const cell = Math.floor(phase);
                const l = at + latticeAt;
                if (state[at + cellAt] !== cell) {
                    const seed = noiseSeed[i];
                    state[at + cellAt] = cell;
                    state[l] = noiseHash(cell, seed);
                    state[l + 1] = noiseHash(cell + 1, seed);
                    state[l + 2] = noiseHash(cell + 11, seed ^ 713);
                    state[l + 3] = noiseHash(cell + 12, seed ^ 713);
                    state[l + 4] = noiseHash(cell + 23, seed ^ 1987);
                    state[l + 5] = noiseHash(cell + 24, seed ^ 1987);
                }
                const blend = smootherStep(phase - cell);
                const sign = i & 1 ? -jitter : jitter;
                nx = sign * (state[l] + (state[l + 1] - state[l]) * blend);
                ny = sign * (state[l + 2] + (state[l + 3] - state[l + 2]) * blend);
                nz = sign * (state[l + 4] + (state[l + 5] - state[l + 4]) * blend);
            }
            const j = i * 3;
            position[j] = (cosHeading * s * reach * ring + nx) * scaleX;
            position[j + 1] = (e * reach + ny) * scaleY;
            position[j + 2] = (sinHeading * s * reach + nz) * scaleZ * (late ? lateDepth : 0.68);

            const fade = age * state[at + fadeRateAt];
            const fadeIn = fade >= 1 ? 1 : smootherStep(fade);
            const n = fadeIn * lossGain * state[at + edgeAt] * bandGain[b] * (late ? lateBright : earlyBright);
            opacity[i] = 0.94 * (1 - Math.exp(-1.35 * n));
        }
    }
}
