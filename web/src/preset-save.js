// Saving the current sound as a user preset. Inside the plug-in the editor writes
// the preset file from its parameters, so the page first lets every queued change
// reach it; in a plain browser the preset goes into local storage. A refusal keeps
// the dialog open with its reason.
import { myPresetLimit } from './presets.js';
import { storageKeys } from './storage.js';

export const limitMessage = '我的预设已达到 100 个';
export const failedMessage = '保存失败';

// A new browser preset appended to the "My" list; throws with the text to show
// when it cannot be stored.
export function saveInBrowser(state, storage, name, newId) {
    if (state.myPresets.length + 1 > myPresetLimit) throw new Error(limitMessage);
    const entry = { id: newId(), name, mode: state.mode, values: { ...state.values }, user: true };
    const list = [...state.myPresets, entry];
    if (!storage.write(storageKeys.presets, JSON.stringify(list))) throw new Error(failedMessage);
    state.myPresets.splice(0, state.myPresets.length, ...list);
    return entry;
}

const isSaveReply = (reply) => reply !== null && typeof reply === 'object'
    && typeof reply.id === 'string' && typeof reply.name === 'string';

// page: { state, native, queue, invokeNative, storage, notify, saveUiState,
//         displayName, translate, language, newId }
export function createPresetSaving(doc, page) {
    const { state } = page;
    const dialog = doc.getElementById('save-dialog');
    const form = doc.getElementById('save-form');
    const field = doc.getElementById('save-name');
    const error = doc.getElementById('save-error');
    const submit = form.querySelector('button[type="submit"]');
    let saving = false;

    function showError(text) {
        error.textContent = text;
        error.hidden = false;
    }

    function saved(id, name, notice) {
        state.presetId = id;
        state.presetName = name;
        state.presetValues = JSON.stringify(state.values);
        dialog.close();
        state.link.refreshControls();
        page.notify(notice);
    }

    async function saveInPlugin(name) {
        await page.queue.tail;
        let reply;
        try {
            reply = await page.invokeNative('savePreset', { name });
        } catch (failure) {
            showError(failure.message);
            return;
        }
        if (!isSaveReply(reply)) {
            showError(page.translate(failedMessage, page.language()));
            return;
        }
        state.applyPresetCatalogue(reply.presets);
        saved(reply.id, reply.name, '预设已保存');
        page.saveUiState();
    }

    function saveLocally(name) {
        try {
            const entry = saveInBrowser(state, page.storage, name, page.newId);
            saved(entry.id, entry.name, '已保存到此浏览器的我的预设');
        } catch (failure) {
            showError(page.translate(failure.message || failedMessage, page.language()));
        }
    }

    doc.getElementById('save').addEventListener('click', () => {
        field.value = page.displayName();
        error.hidden = true;
        dialog.showModal();
        field.select();
    });

    form.addEventListener('submit', async (event) => {
        event.preventDefault();
        if (saving) return;
        const name = field.value.trim();
        if (!name) {
            field.focus();
            return;
        }
        // One save at a time: a second Enter while the editor writes the file
        // would otherwise save the preset twice.
        saving = true;
        submit.disabled = true;
        try {
            if (page.native) await saveInPlugin(name);
            else saveLocally(name);
        } finally {
            saving = false;
            submit.disabled = false;
        }
    });
}
