// The number a dial shows while it is dragged. A new text in the read-out
// field lays out, paints and composites that text again on every step of the
// drag; drawn on a canvas over the field it costs one canvas frame, as the
// dial does. The field is written again once the drag ends. Where the dial's
// own canvas can reach over the field, the dial draws the number there (see
// `paintOn`): one canvas frame per step instead of two. Otherwise the number
// goes on a canvas of its own, which sits in the field's own box and shows
// only under the control's `dragging` class.
export class DragReadout {
    constructor(doc) {
        this.box = doc.createElement('span');
        this.box.className = 'knob-field-box';
        this.canvas = doc.createElement('canvas');
        this.canvas.className = 'knob-drag-readout';
        this.canvas.setAttribute('aria-hidden', 'true');
        this.box.append(this.canvas);
        this.look = null;
        this.shown = null;
    }

    // The field goes into the box first, under the canvas.
    hold(field) {
        this.box.prepend(field);
        this.field = field;
    }

    // At the start of a drag, once the control carries `dragging`: the canvas
    // takes the field's size at the page's zoom, and the field's type and text
    // position. Reading them lays the page out once per gesture, not per step.
    // (The canvas fills the box, whose size is read: the canvas itself may
    // not be shown.)
    open(zoom) {
        const { canvas, field, box } = this;
        const context = canvas.getContext('2d');
        if (!context) return;
        const view = canvas.ownerDocument.defaultView;
        const width = box.clientWidth;
        const height = box.clientHeight;
        const scale = zoom * Math.min(2, view.devicePixelRatio || 1);
        const pixelWidth = Math.max(1, Math.round(width * scale));
        const pixelHeight = Math.max(1, Math.round(height * scale));
        const style = view.getComputedStyle(field);
        const px = (name) => Number.parseFloat(style.getPropertyValue(name)) || 0;
        const look = {
            key: '',
            pixelWidth,
            pixelHeight,
            font: `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`,
            colour: view.getComputedStyle(canvas).color,
            // The field's text ends at its right padding and sits in a line of
            // the field's line height, centred in its content box.
            right: width - px('border-right-width') - px('padding-right'),
            contentTop: px('border-top-width') + px('padding-top'),
            contentHeight: field.clientHeight - px('padding-top') - px('padding-bottom'),
            lineHeight: px('line-height') || px('font-size') * 1.15,
        };
        look.key = `${pixelWidth}|${pixelHeight}|${look.font}|${look.colour}|${look.right}|${look.contentTop}|${look.contentHeight}|${look.lineHeight}`;
        if (this.look && this.look.key === look.key) return;
        if (canvas.width !== pixelWidth) canvas.width = pixelWidth;
        if (canvas.height !== pixelHeight) canvas.height = pixelHeight;
        context.setTransform(pixelWidth / width, 0, 0, pixelHeight / height, 0, 0);
        context.font = look.font;
        context.fillStyle = look.colour;
        context.textAlign = 'right';
        context.textBaseline = 'alphabetic';
        // The baseline as the engine lays out the field's line: the font's
        // ascent and descent in whole pixels, the half leading rounded down,
        // the line on whole device pixels.
        const metrics = context.measureText('0');
        const size = px('font-size');
        const ascent = Math.round(metrics.fontBoundingBoxAscent ?? 0.8 * size);
        const descent = Math.round(metrics.fontBoundingBoxDescent ?? 0.2 * size);
        const lineTop = look.contentTop + (look.contentHeight - look.lineHeight) / 2;
        const rows = pixelHeight / height;
        look.line = lineTop + Math.floor((look.lineHeight - ascent - descent) / 2) + ascent;
        look.baseline = Math.round(look.line * rows) / rows;
        look.width = width;
        look.height = height;
        this.look = look;
        this.context = context;
        this.shown = null;
    }

    // Draws `text` on another canvas (the dial's), whose pixels are the
    // screen's: `place` gives the field box's edges in that canvas's pixels
    // and how many of them go to one of the box's own. The text ends and sits
    // where the engine lays out the field's line, its baseline on a whole
    // pixel, and is cut at the box as on the box's own canvas.
    // `fresh`: the context's state was reset (or set for other text) since the
    // last call, so the type and colour are set again; a context that keeps
    // them spares the parsing on every step.
    paintOn(context, place, text, fresh = true) {
        const { look } = this;
        if (!look) return;
        const { left, top, right, bottom, ratio } = place;
        if (fresh) {
            context.font = look.font;
            context.fillStyle = look.colour;
            context.textAlign = 'right';
            context.textBaseline = 'alphabetic';
        }
        context.save();
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.beginPath();
        const x = Math.round(left);
        const y = Math.round(top);
        context.rect(x, y, Math.round(right) - x, Math.round(bottom) - y);
        context.clip();
        context.setTransform(ratio, 0, 0, ratio, right - (look.width - look.right) * ratio, Math.round(top + look.line * ratio));
        context.fillText(text, 0, 0);
        context.restore();
    }

    // Draws the text unless the canvas shows it already.
    show(text) {
        const { look, context } = this;
        if (!look || text === this.shown) return;
        this.shown = text;
        context.clearRect(0, 0, look.width, look.height);
        context.fillText(text, look.right, look.baseline);
    }
}
