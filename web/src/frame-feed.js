// Meter frames on their way from the "varnelFrame" events to the meters and
// the particle field. Each frame gets the page-clock moment its audio ended;
// when the host sends no audio, silent frames keep meters and particles
// falling instead of freezing on the last level.
import { level } from './field/field-math.js';

export const silenceAfterMs = 80;
export const silentFrameSeconds = 1 / 30;
// Input above this RMS counts as playing.
export const playingThreshold = 0.00003;

// The last frame ends now; each earlier one ends where the next begins.
export function stampFrames(frames, now) {
    let rest = 0;
    for (const frame of frames) rest += level(frame.duration);
    for (const frame of frames) {
        rest -= level(frame.duration);
        frame.time = now - rest;
    }
    return frames;
}

export function silentFrame(now) {
    return {
        time: now,
        duration: silentFrameSeconds,
        dry: [0, 0, 0, 0],
        wet: [0, 0, 0, 0],
        peaks: [0, 0, 0, 0],
        dryRms: 0,
        wetRms: 0,
        peak: 0,
        pan: 0,
        wetPan: 0,
        correlation: 0,
    };
}

// clock: page seconds; deliver: called with every frame, in order.
export function createFrameFeed({ clock, deliver }) {
    let lastFramesAt = clock();
    let playing = false;

    function receive(received) {
        const now = clock();
        const frames = Array.isArray(received) ? received.filter((frame) => frame && typeof frame === 'object') : [];
        if (frames.length > 0) {
            stampFrames(frames, now);
            playing = false;
            for (const frame of frames) {
                if (frame.dryRms > playingThreshold) playing = true;
                deliver(frame);
            }
            lastFramesAt = now;
        } else if ((now - lastFramesAt) * 1000 > silenceAfterMs) {
            playing = false;
            deliver(silentFrame(now));
        }
    }

    return {
        receive,
        get playing() {
            return playing;
        },
    };
}
