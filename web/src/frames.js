// The one "varnelFrame" listener. A frame carries the editor's current state and
// the meter frames gathered since the last one; its state is how host automation
// reaches the page, so it is taken over whenever the page is not itself waiting
// on the editor or in the middle of a gesture.
export function createFrameListener({ isReady, queue, state, audioState, onFrames = () => {} }) {
    return (event) => {
        if (!isReady() || !event || typeof event !== 'object') return;
        if (queue.pending === 0 && !state.gesture) state.applyNativeState(event);
        audioState(event.sampleRate, event.channels);
        onFrames(Array.isArray(event.frames) ? event.frames : []);
    };
}
