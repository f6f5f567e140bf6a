// Stroke icons for the buttons, drawn by lucide as inline SVG.
import {
    Activity, ChevronDown, ChevronLeft, ChevronRight, Cog, Copy, createElement,
    Maximize2, Minimize2, Redo2, Save, Search, Undo2, X,
} from 'lucide';

export function icon(node, size) {
    const svg = createElement(node, { width: size, height: size, 'stroke-width': 1.5, 'aria-hidden': 'true', focusable: 'false' });
    svg.classList.add('icon');
    return svg;
}

const buttonIcons = {
    previous: ChevronLeft,
    next: ChevronRight,
    save: Save,
    undo: Undo2,
    redo: Redo2,
    copy: Copy,
    settings: Cog,
    focus: Maximize2,
};

export function installIcons(doc) {
    for (const [id, node] of Object.entries(buttonIcons)) doc.getElementById(id).prepend(icon(node, 16));
    doc.querySelectorAll('.dialog-close').forEach((button) => button.prepend(icon(X, 16)));
    doc.getElementById('preset-open').append(icon(ChevronDown, 15));
    doc.querySelector('.search-icon').append(icon(Search, 15));
    doc.getElementById('visual-toggle').prepend(icon(Activity, 16));
}

// The focus button shows outward arrows, inward ones while the field is focused.
export function setFocusIcon(button, focused) {
    const current = button.querySelector('.icon');
    if (current) current.remove();
    button.prepend(icon(focused ? Minimize2 : Maximize2, 16));
}

