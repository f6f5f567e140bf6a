import { describe, expect, it, vi } from 'vitest';
import { CommandQueue } from '../../src/queue.js';

// A scripted editor: every request waits until the test answers it.
function scriptedEditor() {
    const sent = [];
    const send = vi.fn((name, payload) => new Promise((resolve, reject) => {
        sent.push({ name, payload: JSON.parse(JSON.stringify(payload)), resolve, reject });
    }));
    return { sent, send };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const stateReply = (decay) => ({ values: { decay }, mode: 0, bypass: false });

describe('CommandQueue', () => {
    it('sends queued requests strictly one after another', async () => {
        const editor = scriptedEditor();
        const queue = new CommandQueue({ send: editor.send });
        queue.command('begin');
        queue.patch({ values: { decay: 1 } });
        queue.command('end');
        await flush();
        expect(editor.sent.map((request) => request.name)).toEqual(['begin']);
        editor.sent[0].resolve(true);
        await flush();
        expect(editor.sent.map((request) => request.name)).toEqual(['begin', 'patch']);
        editor.sent[1].resolve(stateReply(1));
        await flush();
        expect(editor.sent.map((request) => request.name)).toEqual(['begin', 'patch', 'end']);
        editor.sent[2].resolve(stateReply(1));
        await flush();
        expect(queue.pending).toBe(0);
    });

    it('merges the changes that wait behind a request in flight into one patch', async () => {
        const editor = scriptedEditor();
        const queue = new CommandQueue({ send: editor.send });
        queue.command('begin');
        queue.patch({ values: { decay: 1 } });
        await flush();
        queue.patch({ values: { decay: 2, size: 50 } });
        queue.patch({ values: { decay: 3 }, bypass: true });
        editor.sent[0].resolve(true);
        await flush();
        expect(editor.sent).toHaveLength(2);
        expect(editor.sent[1].payload).toEqual({ values: { decay: 3, size: 50 }, bypass: true });

        // Once that patch is on its way, the next change opens a new one.
        queue.patch({ values: { decay: 4 } });
        editor.sent[1].resolve(stateReply(3));
        await flush();
        expect(editor.sent[2].payload).toEqual({ values: { decay: 4 } });
    });

    it('never merges a change into a patch queued before a command', async () => {
        const editor = scriptedEditor();
        const queue = new CommandQueue({ send: editor.send });
        queue.command('begin');
        queue.patch({ values: { decay: 1 } });
        queue.command('apply', { values: {}, mode: 0, bypass: false });
        queue.patch({ values: { decay: 2 } });
        for (let i = 0; i < 4; i += 1) {
            await flush();
            editor.sent[i].resolve(i === 0 ? true : stateReply(i));
        }
        await flush();
        expect(editor.sent.map((request) => [request.name, request.payload.values])).toEqual([
            ['begin', undefined], ['patch', { decay: 1 }], ['apply', {}], ['patch', { decay: 2 }],
        ]);
    });

    it('hands on a reply only when nothing else is queued behind it', async () => {
        const editor = scriptedEditor();
        const onState = vi.fn();
        const queue = new CommandQueue({ send: editor.send, onState });
        queue.patch({ values: { decay: 1 } });
        queue.command('end');
        await flush();
        editor.sent[0].resolve(stateReply(1));
        await flush();
        expect(onState).not.toHaveBeenCalled();
        editor.sent[1].resolve(stateReply(1.5));
        await flush();
        expect(onState).toHaveBeenCalledTimes(1);
        expect(onState).toHaveBeenCalledWith(stateReply(1.5));

        // "begin" answers true, which carries no state.
        queue.command('begin');
        await flush();
        editor.sent[2].resolve(true);
        await flush();
        expect(onState).toHaveBeenCalledTimes(1);
    });

    it('reports a failed request and goes on with the next one', async () => {
        const editor = scriptedEditor();
        const onError = vi.fn();
        const queue = new CommandQueue({ send: editor.send, onError });
        const first = queue.patch({ values: { decay: 99 } });
        queue.command('end');
        await flush();
        editor.sent[0].reject(new Error('参数超出有效范围'));
        await expect(first).resolves.toBeUndefined();
        await flush();
        expect(onError).toHaveBeenCalledWith(new Error('参数超出有效范围'));
        expect(editor.sent.map((request) => request.name)).toEqual(['patch', 'end']);
    });
});
