// The serial queue for requests that change parameters: each is sent only after
// the one before it has settled, so the editor sees gestures and values in the
// order the user made them. Value changes that wait behind a request in flight
// are merged into one "patch", which keeps a fast drag from piling up requests.

export class CommandQueue {
    constructor({ send, onState = () => {}, onError = () => {} }) {
        this.send = send;
        this.onState = onState;
        this.onError = onError;
        this.pending = 0;
        this.tail = Promise.resolve();
        this.batch = null;
    }

    enqueue(name, payload = {}, beforeSend = null) {
        this.pending += 1;
        const task = this.tail
            .then(async () => {
                if (beforeSend) beforeSend();
                const reply = await this.send(name, payload);
                // A reply describes the editor's state after this request only; if
                // another request waits behind it, that state is already stale.
                if (this.pending === 1 && reply != null && reply.values) this.onState(reply);
                return reply;
            })
            .catch((error) => {
                this.onError(error);
                return undefined;
            })
            .finally(() => {
                this.pending -= 1;
            });
        this.tail = task;
        return task;
    }

    command(name, payload = {}) {
        this.batch = null;
        return this.enqueue(name, payload);
    }

    patch(partial = {}) {
        const batch = this.batch;
        if (batch) {
            const values = { ...batch.data.values, ...(partial.values || {}) };
            for (const key of Object.keys(partial)) {
                if (key !== 'values') batch.data[key] = partial[key];
            }
            batch.data.values = values;
            return batch.task;
        }
        const data = { ...partial, values: { ...(partial.values || {}) } };
        const opened = { data, task: null };
        this.batch = opened;
        opened.task = this.enqueue('patch', data, () => {
            if (this.batch === opened) this.batch = null;
        });
        return opened.task;
    }
}
