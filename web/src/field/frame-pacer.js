// Keeps the particle field from handing the graphics device frames faster than
// it draws them. A frame's time runs from the start of its drawing call (under
// software OpenGL that call is most of it, holding the page's thread) until the
// compositor asks for the next animation frame; a device that needed long for
// it (software rendering, a busy GPU beside a DAW) gets twice as long again
// before the next one, so the field takes at most a third of it and the rest of
// the page stays fluid.
export const slowFrameMs = 24;
const restPerBusy = 2;
// A frame taken later than this was held up by more than its own drawing (an
// engine that composites nothing for seconds while it starts up and compiles
// its shaders): the rest after it is that of a frame that took this long, so
// the field moves again half a second after the engine does.
export const longestCountedMs = 250;

export class FramePacer {
    constructor() {
        this.reset();
    }

    reset() {
        this.waiting = false;
        this.submitted = 0;
        this.notBefore = 0;
    }

    canRender(now) {
        return !this.waiting && now >= this.notBefore;
    }

    // started: when the drawing call began.
    rendered(started) {
        this.waiting = true;
        this.submitted = started;
    }

    taken(now) {
        if (!this.waiting) return;
        this.waiting = false;
        const latency = now - this.submitted;
        this.notBefore = latency > slowFrameMs ? now + restPerBusy * Math.min(latency, longestCountedMs) : 0;
    }
}
