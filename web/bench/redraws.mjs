// The redraw measured by the benchmarks: `n` input changes on an open page,
// the four sliders in turn set to values from `lowest` over `span` slider
// units (as a hand dragging them would), each timed from its input event
// until both charts are drawn again. Returns the times in milliseconds.
export function timeRedraws(page, n, lowest, span) {
  return page.evaluate(async ({ n, lowest, span }) => {
    const times = [];
    const keys = ['manningN', 'tideAmp', 'bayArea', 'channelLength'];
    for (let i = 0; i < n; ++i) {
      const s = document.getElementById(`s-${keys[i % keys.length]}`);
      s.value = String(lowest + ((i * 37) % span));
      const t0 = performance.now();
      s.dispatchEvent(new Event('input', { bubbles: true }));
      await window.zefcalc.whenDrawn();
      times.push(performance.now() - t0);
      await new Promise((r) => requestAnimationFrame(r));
    }
    return times;
  }, { n, lowest, span });
}
