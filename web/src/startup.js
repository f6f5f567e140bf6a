// "initialize": the first conversation with the editor. Its reply brings the
// preset list, the editor's state and the interface state saved with the project;
// once it is applied the page is ready and starts sending its edits. A failure
// leaves the page working locally, without sending anything.
import { initialAudioLabel } from './audio-state.js';

export const unreadableReply = 'unreadable "initialize" reply';

// `readReply` takes the reply's state and interface state over; on its own the
// page adopts just the editor's sound state.
export async function initializeNative({ invokeNative, state, doc, readReply = (reply) => state.applyNativeState(reply), onReady, onFailure }) {
    try {
        const reply = await invokeNative('initialize', {});
        if (!reply || typeof reply !== 'object' || !reply.values || typeof reply.values !== 'object') {
            throw new Error(unreadableReply);
        }
        state.applyPresetCatalogue(reply.presets);
        readReply(reply);

        if (Number.isFinite(reply.sampleRate) && reply.sampleRate > 0) {
            doc.getElementById('audio-state').textContent = initialAudioLabel(reply.sampleRate, reply.channels);
        }
        if (typeof reply.build === 'string' || typeof reply.build === 'number') {
            doc.getElementById('about-note').textContent = `AAX · AU · VST3 · ${reply.build}`;
        }
    } catch (error) {
        onFailure(error);
        return false;
    }
    onReady();
    return true;
}
