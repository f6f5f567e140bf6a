// The last line of defence: an uncaught script error is shown in a box at the
// bottom of the window, so the user has something to report instead of a page
// that silently stopped working.
export const startupErrorPrefix = '界面加载异常，请记录此信息并重新打开插件：';

export function installStartupErrorScreen(win) {
    const doc = win.document;
    win.addEventListener('error', (event) => {
        if (!event || !event.message) return;
        doc.documentElement.classList.remove('native-loading');
        let box = doc.getElementById('varnel-startup-error');
        if (!box) {
            box = doc.createElement('p');
            box.id = 'varnel-startup-error';
            box.setAttribute('role', 'alert');
            (doc.body || doc.documentElement).appendChild(box);
        }
        box.textContent = startupErrorPrefix + event.message;
    });
}
