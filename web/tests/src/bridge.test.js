import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createNativeBridge, detectNativeHost, timeoutMessage } from '../../src/bridge.js';

function fakeWindow(initialisationData = { varnel: ['2026.09.10'] }) {
    const listeners = {};
    const emitted = [];
    const win = {
        setTimeout: (...args) => setTimeout(...args),
        clearTimeout: (id) => clearTimeout(id),
        __JUCE__: {
            initialisationData,
            backend: {
                emitEvent: (name, object) => emitted.push({ name, object: JSON.parse(JSON.stringify(object)) }),
                addEventListener: (name, listener) => { (listeners[name] ||= []).push(listener); },
            },
        },
    };
    const complete = (promiseId, result) => listeners.__juce__complete.forEach((listener) => listener({ promiseId, result }));
    return { win, emitted, listeners, complete };
}

describe('host detection', () => {
    it.each([
        [{ varnel: ['2026.09.10'] }, true],
        [{ varnel: [] }, true],
        [{ varnel: '' }, false],
        [{}, false],
        [undefined, false],
    ])('initialisation data %j → %s', (data, expected) => {
        expect(detectNativeHost({ __JUCE__: data === undefined ? {} : { initialisationData: data } })).toBe(expected);
    });

    it('resolves every request with null outside the plug-in', async () => {
        const bridge = createNativeBridge({});
        expect(bridge.isNativeHost).toBe(false);
        await expect(bridge.invokeNative('initialize')).resolves.toBeNull();
    });
});

describe('requests in the plug-in', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it('sends the native call with growing ids and routes each completion to its request', async () => {
        const { win, emitted, complete } = fakeWindow();
        const bridge = createNativeBridge(win);
        const first = bridge.invokeNative('initialize');
        const second = bridge.invokeNative('patch', { values: { decay: 2 } });
        expect(emitted).toEqual([
            { name: '__juce__invoke', object: { name: 'varnel', params: ['initialize', {}], resultId: 0 } },
            { name: '__juce__invoke', object: { name: 'varnel', params: ['patch', { values: { decay: 2 } }], resultId: 1 } },
        ]);
        complete(1, { values: { decay: 2 } });
        complete(0, true);
        await expect(first).resolves.toBe(true);
        await expect(second).resolves.toEqual({ values: { decay: 2 } });
    });

    it('fails with the editor\'s error text', async () => {
        const { win, complete } = fakeWindow();
        const bridge = createNativeBridge(win);
        const request = bridge.invokeNative('patch', {});
        complete(0, { error: '未知参数' });
        await expect(request).rejects.toThrow('未知参数');
    });

    it('times out after 5 s and ignores a late or unknown completion', async () => {
        const { win, complete } = fakeWindow();
        const bridge = createNativeBridge(win);
        const request = bridge.invokeNative('initialize');
        const outcome = request.catch((error) => error.message);
        vi.advanceTimersByTime(4999);
        complete(7, true);
        vi.advanceTimersByTime(1);
        await expect(outcome).resolves.toBe(timeoutMessage);
        expect(() => complete(0, true)).not.toThrow();
    });

    it('times each request out 5 s after it was sent, whatever became of the ones before it', async () => {
        const { win, complete } = fakeWindow();
        const bridge = createNativeBridge(win);
        const settled = [];
        const watch = (name, request) => request.then(() => settled.push(`${name} done`), () => settled.push(`${name} timed out`));
        watch('first', bridge.invokeNative('begin'));
        vi.advanceTimersByTime(3000);
        watch('second', bridge.invokeNative('patch', {}));
        watch('third', bridge.invokeNative('patch', {}));
        complete(0, true);
        await vi.advanceTimersByTimeAsync(4999);
        expect(settled).toEqual(['first done']);
        await vi.advanceTimersByTimeAsync(1);
        expect(settled).toEqual(['first done', 'second timed out', 'third timed out']);
    });

    it('passes void completions on as null', async () => {
        const { win, complete } = fakeWindow();
        const bridge = createNativeBridge(win);
        const request = bridge.invokeNative('ui', {});
        complete(0, undefined);
        await expect(request).resolves.toBeNull();
    });
});
