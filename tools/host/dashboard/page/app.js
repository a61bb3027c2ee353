// The dashboard page: one event stream of frames from the host's sampler
// (60 a second), drawn on the next animation frame; every change goes to
// the host as a small JSON POST carrying the run's token, and the page
// shows what the engine answered.
'use strict';

const token = new URLSearchParams(location.search).get('token') || '';
// This page load's id: a device test it starts stops when its stream closes.
const pageId = [...crypto.getRandomValues(new Uint8Array(8))].map((b) => b.toString(16).padStart(2, '0')).join('');
const WINDOW_S = 10;
const AXES = ['sway', 'surge', 'heave', 'yaw', 'roll', 'pitch', 'sway tilt', 'surge tilt',
  'roll attitude', 'pitch attitude', 'belt', 'belt surge', 'belt heave', 'belt roll', 'belt pitch',
  'layer sway', 'layer surge', 'layer heave', 'layer yaw', 'layer roll', 'layer pitch', 'wind', '(22)'];
const COLORS = ['#58a6ff', '#3fb950', '#d29922', '#f85149', '#bc8cff', '#39c5cf', '#ff7b72', '#e3b341',
  '#7ee787', '#a5d6ff', '#ffa657', '#d2a8ff'];
const $ = (id) => document.getElementById(id);

const state = { names: [], units: [], game: -1, profile: null, editing: 0, frames: 0, last: null };
// A channel with its unit, as the connected game delivers it.
const named = (k) => state.names[k] + (state.units[k] ? ` (${state.units[k]})` : '');

async function api(path, body) {
  const init = { headers: { 'X-Vr-Token': token } };
  if (body !== undefined) {
    init.method = 'POST';
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch('/api/' + path, init);
  const type = res.headers.get('Content-Type') || '';
  const data = type.startsWith('application/json') ? await res.json() : await res.text();
  if (!res.ok) throw new Error((data && data.error) || (res.status + ' ' + res.statusText));
  return data;
}

function showResult(el, ok, text) {
  el.textContent = text;
  el.className = 'result ' + (ok ? 'ok' : 'bad');
}

// ---- plots: ring buffers of the last 10 s, one uPlot each ----

class Trace {
  constructor(el, labels, pick, unit) {
    this.el = el;
    this.unit = unit;  // () -> the y axis's unit text
    this.pick = pick;  // frame -> array of values, one per label
    this.t = [];
    this.cols = labels.map(() => []);
    this.labels = labels;
    this.build();
  }
  build() {
    if (this.plot) this.plot.destroy();
    const series = [{}].concat(this.labels.map((l, i) => ({ label: l, stroke: COLORS[i % COLORS.length], width: 1.5 })));
    this.plot = new uPlot({
      width: this.el.clientWidth || 600, height: 160, series,
      scales: { x: { time: false } },
      axes: [{ stroke: '#8a94a3', grid: { stroke: '#2e343e' }, label: 'time (s)', labelSize: 16, size: 34 },
        { stroke: '#8a94a3', grid: { stroke: '#2e343e' }, size: 56, label: this.unit() || ' ', labelSize: 16,
          // Enough ticks to read at any width: never a lone 0.
          space: 24 }],
      legend: { live: false },
    }, [this.t].concat(this.cols), this.el);
  }
  relabel(labels, pick) {
    this.labels = labels;
    this.pick = pick;
    this.t = [];
    this.cols = labels.map(() => []);
    this.build();
  }
  push(frame) {
    const v = this.pick(frame);
    this.t.push(frame.t);
    v.forEach((x, i) => this.cols[i].push(x === null ? null : x));
    const cut = frame.t - WINDOW_S;
    let n = 0;
    while (n < this.t.length && this.t[n] < cut) n++;
    if (n) { this.t.splice(0, n); this.cols.forEach((c) => c.splice(0, n)); }
  }
  draw() { this.plot.setData([this.t].concat(this.cols)); }
  points() { return this.t.length; }
}

let inputsPlot, cuesPlot, axesPlot;

function selected(select) { return [...select.selectedOptions].map((o) => Number(o.value)); }

function setupPlots() {
  const inPick = $('input-pick');
  state.names.forEach((name, slot) => {
    if (!name) return;
    const o = new Option(slot + ' ' + named(slot), slot);
    o.selected = ['pitch_position', 'roll_position', 'vertica_accel_g'].includes(name);
    inPick.add(o);
  });
  const cuePick = $('cue-pick');
  AXES.forEach((a, i) => { const o = new Option(i + ' ' + a, i); o.selected = i < 6; cuePick.add(o); });
  const inputs = () => { const s = selected(inPick); return [s.map((k) => named(k)), (f) => s.map((k) => f.inputs[k])]; };
  const cues = () => { const s = selected(cuePick); return [s.map((k) => k + ' ' + AXES[k]), (f) => s.map((k) => f.cues.out[k])]; };
  // The inputs' axis names the units of the chosen channels.
  const inputUnits = () => [...new Set(selected(inPick).map((k) => state.units[k]).filter((u) => u))].join(', ');
  inputsPlot = new Trace($('plot-inputs'), ...inputs(), inputUnits);
  cuesPlot = new Trace($('plot-cues'), ...cues(), () => 'rig units');
  axesPlot = new Trace($('plot-axes'), AXES.slice(0, 6), (f) => f.axes, () => 'rig units');
  inPick.addEventListener('change', () => inputsPlot.relabel(...inputs()));
  // Another game may deliver other units: the labels follow it.
  state.relabelInputs = () => {
    [...inPick.options].forEach((o) => { o.text = o.value + ' ' + named(Number(o.value)); });
    inputsPlot.relabel(...inputs());
  };
  cuePick.addEventListener('change', () => cuesPlot.relabel(...cues()));
  window.addEventListener('resize', () => [inputsPlot, cuesPlot, axesPlot].forEach((p) =>
    p.plot.setSize({ width: p.el.clientWidth, height: 160 })));
}

// ---- status bar and rig view ----

function fmt(x, d = 2) {
  if (x === null || x === undefined) return '–';
  const t = Number(x).toFixed(d);
  return Number(t) === 0 ? (0).toFixed(d) : t;  // no "-0.000"
}

// The link as a badge: its own alarm, so a lost controller never sits
// quietly beside a green status word.
function linkState(l) {
  if (!l.enabled) return { text: 'off', cls: 'off' };
  if (l.connected) return { text: (l.port || '') + ' connected', cls: 'running' };
  return { text: 'LINK DOWN' + (l.port ? ' ' + l.port : ''), cls: 'alarm' };
}

function drawStatus(f) {
  const l = f.link;
  const link = linkState(l);
  const alarm = ['frozen', 'dropped'].includes(f.status.word);
  const w = $('st-word');
  w.textContent = alarm ? f.status.word.toUpperCase() : f.status.word;
  // Green only while the game runs and, when the host drives a rig, the
  // link is up as well.
  w.className = 'badge ' + (alarm ? 'alarm' : link.cls === 'alarm' && f.status.word === 'running' ? 'connected' : f.status.word);
  const game = f.status.id >= 0;
  $('st-game').textContent = f.status.game;
  $('st-id').textContent = game ? f.status.id : '–';
  // With no game the loop's frame time and the AIR/GROUND ramp mean nothing.
  $('st-loop').textContent = game ? fmt(f.loopMs, 3) : '–';
  $('st-fade').textContent = fmt(f.fade, 0);
  $('st-air').textContent = game ? fmt(f.air, 0) : '–';
  $('st-ground').textContent = game ? fmt(f.ground, 0) : '–';
  $('st-ramp').style.width = (game ? Math.max(0, Math.min(100, f.air)) : 0) + '%';
  $('st-profile').textContent = game ? f.profile : '–';
  const lb = $('st-link');
  lb.textContent = link.text;
  lb.className = 'badge ' + link.cls;
  $('st-out').textContent = l.enabled && l.connected && l.outMs !== null ? fmt(l.outMs, 3) + ' ms' : '';
  const notice = $('notice');
  const why = f.status.word === 'connected' && !f.ready ? 'A game is connected but the motion system is not ready: switch "motion system ready" on to compute cues.' : '';
  notice.hidden = !why;
  notice.textContent = why;
  if (document.activeElement !== $('ready')) $('ready').checked = f.ready;
  const t = f.test;
  $('dt-state').textContent = t.running ? `running: axis ${t.axis} (${AXES[t.axis]}), ${t.amplitude} at ${t.hz} Hz` : 'stopped';
  $('dt-state').className = 'result ' + (t.running ? 'bad' : '');
  // the live cue next to each filter field
  document.querySelectorAll('#axes td.cue').forEach((td) => {
    const k = Number(td.dataset.axis);
    const arr = state.editing === 0 ? f.cues.air : f.cues.ground;
    td.textContent = fmt(arr[k], 3);
  });
}

function buildRig() {
  const box = $('rig-bars');
  box.innerHTML = '';
  for (let i = 0; i < 6; i++) {
    box.insertAdjacentHTML('beforeend', `<div class="rig-bar" id="rig-${i}"><div class="lim max"></div>` +
      `<div class="track"><div class="zero"></div><div class="fill"></div></div><div class="lim min"></div>` +
      `<div>${AXES[i]}</div><div class="val">–</div></div>`);
  }
}

function drawRig(f) {
  const rig = state.profile ? state.profile.rig : [];
  for (let i = 0; i < 6; i++) {
    const el = $('rig-' + i);
    const [lo, hi] = rig[i] || [0, 0];
    const span = Math.max(Math.abs(lo), Math.abs(hi), 1e-9);
    const v = f.axes[i] || 0;
    const zero = 50;
    const h = Math.min(50, Math.abs(v) / span * 50);
    const fill = el.querySelector('.fill');
    fill.style.top = (v >= 0 ? zero - h : zero) + '%';
    fill.style.height = h + '%';
    fill.classList.toggle('at-limit', (hi !== lo) && (v >= hi || v <= lo));
    el.querySelector('.zero').style.top = zero + '%';
    el.querySelector('.max').textContent = fmt(hi, 1);
    el.querySelector('.min').textContent = fmt(lo, 1);
    el.querySelector('.val').textContent = fmt(v, 2);
  }
  // A simple drawing of the pose as the headset client reads the block
  // (+sway right, +surge forward, +heave up, +yaw the seat turns left,
  // +roll right side down, +pitch nose up): each axis as a fraction of its
  // rig limit, turned by the sign of its pose factor.
  const pose = (state.profile && state.profile.pose) || [1, 1, 1, 1, 1, 1];
  if (window.rigView) window.rigView.update(f.axes, [0, 1, 2, 3, 4, 5].map((i) => rig[i] || [0, 0]), pose);
  const frac = (i) => { const [lo, hi] = rig[i] || [0, 0]; const s = Math.max(Math.abs(lo), Math.abs(hi)); return s ? Math.sign(pose[i]) * (f.axes[i] || 0) / s : 0; };
  const plate = (shift, lift, tilt) => {
    const a = tilt * 25 * Math.PI / 180, cx = shift * 15, cy = -18 - lift * 12;
    const dx = 35 * Math.cos(a), dy = 35 * Math.sin(a);
    return `<line class="base" x1="-45" y1="20" x2="45" y2="20"/>` +
      `<line class="leg" x1="-30" y1="20" x2="${cx - dx}" y2="${cy + dy}"/><line class="leg" x1="30" y1="20" x2="${cx + dx}" y2="${cy - dy}"/>` +
      `<line class="plate" x1="${cx - dx}" y1="${cy + dy}" x2="${cx + dx}" y2="${cy - dy}"/>`;
  };
  // plate() tilts its right end up for a positive tilt: seen from behind
  // the seat, a right side down is a negative tilt; seen from the right
  // with forward to the right, nose up is a positive one.
  $('pose-front').innerHTML = plate(frac(0), frac(2), -frac(4)) + '<text x="-58" y="-36">front</text>';
  $('pose-side').innerHTML = plate(frac(1), frac(2), frac(5)) + '<text x="-58" y="-36">side</text>';
  // Seen from above with forward up: +yaw turns the pointer to the left.
  const yaw = -frac(3) * 30 * Math.PI / 180;
  $('pose-top').innerHTML = `<circle class="base" r="30"/><line class="plate" x1="0" y1="0" x2="${26 * Math.sin(yaw)}" y2="${-26 * Math.cos(yaw)}"/><text x="-38" y="-32">top</text>`;
}

// ---- profile editor ----

function buildEditor() {
  const body = document.querySelector('#axes tbody');
  body.innerHTML = '';
  const p = state.profile;
  const k = state.editing;
  for (let a = 0; a < 23; a++) {
    const tr = document.createElement('tr');
    tr.dataset.axis = a;
    const inRange = a < 8;
    const rig = a < 6;
    tr.innerHTML = `<td class="name">${a} ${AXES[a]}</td>` +
      `<td><input type="checkbox" class="active"></td>` +
      `<td><input class="filter" spellcheck="false"></td><td class="result"></td><td class="cue" data-axis="${a}">–</td>` +
      (inRange ? `<td><input type="number" class="in-min"></td><td><input type="number" class="in-max"></td>` : '<td></td><td></td>') +
      (rig ? `<td><input type="number" class="rig-min"></td><td><input type="number" class="rig-max"></td>` : '<td></td><td></td>') +
      (rig ? `<td><input type="number" step="0.1" class="pose-factor"></td>` : '<td></td>');
    const filter = tr.querySelector('.filter');
    filter.value = p.filters[k][a];
    const result = tr.querySelector('td.result');
    let sent = filter.value;
    // Enter applies; leaving a field that was edited since applies too.
    const apply = async (force) => {
      if (!force && filter.value === sent) return;
      sent = filter.value;
      try {
        const r = await api('filter', { profile: k, axis: a, text: filter.value });
        filter.classList.toggle('refused', !r.installed);
        showResult(result, r.installed, r.installed ? 'valid: installed' : r.reason);
        if (r.installed) p.filters[k][a] = filter.value;
      } catch (e) { showResult(result, false, e.message); }
    };
    filter.addEventListener('keydown', (e) => { if (e.key === 'Enter') apply(true); });
    filter.addEventListener('change', () => apply(false));
    const active = tr.querySelector('.active');
    active.checked = p.active[k][a];
    active.addEventListener('change', async () => {
      try { await api('axis', { profile: k, axis: a, active: active.checked }); p.active[k][a] = active.checked; } catch (e) { showResult(result, false, e.message); active.checked = !active.checked; }
    });
    const limit = (kind, cls) => {
      const lo = tr.querySelector('.' + cls + '-min'), hi = tr.querySelector('.' + cls + '-max');
      if (!lo) return;
      lo.value = p[kind][a][0];
      hi.value = p[kind][a][1];
      const send = async () => {
        try {
          await api(kind, { axis: a, min: Number(lo.value), max: Number(hi.value) });
          p[kind][a] = [Number(lo.value), Number(hi.value)];
          showResult(result, true, kind + ' limits set');
        } catch (e) { showResult(result, false, e.message); }
      };
      lo.addEventListener('change', send);
      hi.addEventListener('change', send);
    };
    limit('input', 'in');
    limit('rig', 'rig');
    const factor = tr.querySelector('.pose-factor');
    if (factor) {
      factor.value = p.pose[a];
      factor.addEventListener('change', async () => {
        try {
          await api('pose', { axis: a, factor: Number(factor.value) });
          p.pose[a] = Number(factor.value);
          showResult(result, true, 'pose factor set');
        } catch (e) { showResult(result, false, e.message); factor.value = p.pose[a]; }
      });
    }
    body.appendChild(tr);
  }
  const belt = $('belt');
  belt.innerHTML = '';
  state.names.forEach((name, slot) => {
    if (slot === 0 || slot > 42) return;
    const label = document.createElement('label');
    label.innerHTML = `<span>${slot} ${name || '(belt sum)'}</span><input type="number" step="0.1">`;
    const input = label.querySelector('input');
    input.value = p.belt[k][slot];
    input.addEventListener('change', async () => {
      try { await api('belt', { profile: k, index: slot, value: Number(input.value) }); p.belt[k][slot] = Number(input.value); showResult($('belt-result'), true, ''); } catch (e) { input.value = p.belt[k][slot]; showResult($('belt-result'), false, `belt ${slot}: refused: ${e.message}`); }
    });
    belt.appendChild(label);
  });
  $('mc-on').checked = state.motionCancel.on;
  $('mc-gain').value = state.motionCancel.gain;
  $('mc-filter').value = state.motionCancel.filter;
}

async function loadState() {
  const s = await api('state');
  state.names = s.names;
  state.units = s.units || [];
  state.game = s.game;
  state.profile = s.profile;
  state.motionCancel = s.motionCancel;
  return s;
}

function wireControls() {
  document.querySelectorAll('.tabs button').forEach((b) => b.addEventListener('click', () => {
    document.querySelectorAll('.tabs button').forEach((x) => x.classList.toggle('on', x === b));
    state.editing = Number(b.dataset.profile);
    buildEditor();
  }));
  $('ready').addEventListener('change', async (e) => {
    showResult($('ready-result'), true, '');
    try { await api('ready', { ready: e.target.checked }); } catch (err) { e.target.checked = !e.target.checked; showResult($('ready-result'), false, 'refused: ' + err.message); }
  });
  $('mc-apply').addEventListener('click', async () => {
    try {
      const r = await api('motion-cancel', { on: $('mc-on').checked, gain: Number($('mc-gain').value), filter: Number($('mc-filter').value) });
      showResult($('mc-result'), r.gainAccepted && r.filterAccepted, r.message);
    } catch (e) { showResult($('mc-result'), false, e.message); }
  });
  $('gt7-apply').addEventListener('click', async () => {
    const address = $('gt7-address').value.trim();
    try {
      const r = await api('gt7', { address });
      showResult($('gt7-result'), r.taken, r.taken ? 'asking the console at ' + address : 'refused: ' + r.reason);
    } catch (e) { showResult($('gt7-result'), false, 'refused: ' + e.message); }
  });
  const axis = $('dt-axis');
  AXES.slice(0, 6).forEach((a, i) => axis.add(new Option(i + ' ' + a, i)));
  // A refusal stays in #dt-result until the user presses Start or Stop
  // again; #dt-state shows only the live running or stopped.
  $('dt-start').addEventListener('click', async () => {
    showResult($('dt-result'), true, '');
    try { await api('device-test/start', { axis: Number(axis.value), amplitude: Number($('dt-amp').value), hz: Number($('dt-hz').value), page: pageId }); } catch (e) { showResult($('dt-result'), false, 'refused: ' + e.message); }
  });
  // Stop never waits on anything the page holds: it is sent again until
  // the host answers, and the host also stops the test when this page's
  // stream closes.
  $('dt-stop').addEventListener('click', async () => {
    showResult($('dt-result'), true, '');
    for (let i = 0; i < 5; i++) {
      try { await api('device-test/stop', {}); return; } catch (e) { showResult($('dt-result'), false, e.message); }
    }
  });
  // The page's sign of life: a device test it started stops when these
  // stop coming for a second (the page hangs, or the host cannot hear it).
  setInterval(() => { api('heartbeat', { page: pageId }).catch(() => {}); }, 250);
  window.addEventListener('pagehide', () => {
    navigator.sendBeacon('/api/device-test/stop?token=' + encodeURIComponent(token));
  });
  $('load-file').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    if (!file) return;
    const text = await file.text();
    e.target.value = '';
    try {
      const r = await api('profile/load', { name: file.name, text });
      if (r.ok) {
        showResult($('file-result'), true, `${file.name}: applied`);
        await loadState();
        buildEditor();
      } else {
        showResult($('file-result'), false, r.errors.join('; '));
      }
    } catch (err) { showResult($('file-result'), false, err.message); }
  });
  $('save-file').addEventListener('click', async () => {
    try {
      const text = await api('profile/save');
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
      a.download = 'vellorapid.profile';
      a.click();
      URL.revokeObjectURL(a.href);
      showResult($('file-result'), true, 'saved');
    } catch (err) { showResult($('file-result'), false, err.message); }
  });
}

// ---- the stream ----

function connect() {
  const source = new EventSource('/api/stream?token=' + encodeURIComponent(token) + '&page=' + pageId);
  source.onmessage = (e) => {
    const f = JSON.parse(e.data);
    state.frames++;
    state.last = f;
    inputsPlot.push(f);
    cuesPlot.push(f);
    axesPlot.push(f);
  };
  source.onerror = () => {
    const w = $('st-word');
    w.textContent = 'host unreachable';
    w.className = 'badge dropped';
  };
  let drawn = null;
  const draw = () => {
    // The next frame is asked for first: a drawing that fails once must not
    // leave the page frozen on an old frame.
    requestAnimationFrame(draw);
    const f = state.last;
    if (f && f !== drawn) {
      drawn = f;
      if (f.status.id !== state.game && state.relabelInputs) {
        state.game = f.status.id;
        api('state').then((s) => { state.units = s.units || []; state.relabelInputs(); }).catch(() => {});
      }
      drawStatus(f);
      drawRig(f);
      inputsPlot.draw();
      cuesPlot.draw();
      axesPlot.draw();
    }
  };
  requestAnimationFrame(draw);
  let counted = 0;
  setInterval(() => { $('st-rate').textContent = state.frames - counted; counted = state.frames; }, 1000);
}

async function main() {
  try {
    await loadState();
  } catch (e) {
    $('st-word').textContent = 'refused: ' + e.message;
    $('st-word').className = 'badge dropped';
    return;
  }
  buildRig();
  setupPlots();
  buildEditor();
  wireControls();
  connect();
  // For tests and the curious: how many points each plot holds now.
  window.dashboard = { points: () => ({ inputs: inputsPlot.points(), cues: cuesPlot.points(), axes: axesPlot.points() }) };
}

main();
