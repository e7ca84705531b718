// The interactive page of a KORVEX results document: draws the numbers of
// the embedded JSON with plotly.js. Every plot's traces carry a `meta`
// naming what they show ("stimuli", "cells", "highlight", ...), so a test
// or a user's script can find them in the plots' data.
(function () {
  "use strict";
  const DATA = JSON.parse(document.getElementById("korvex-data").textContent);
  const C = {blue: "#0072B2", vermillion: "#D55E00", green: "#009E73", purple: "#CC79A7", orange: "#E69F00",
             sky: "#56B4E9", grey: "#888888"};
  const DENSE = 20000;   // a matrix with more cells is drawn as a density of cells
  const LABELLED = 60;   // up to this many stimuli get their names written beside them
  const CONFIG = {displaylogo: false, responsive: false};
  const state = {problem: 0, solution: 0, pair: 0, matrix: 0, subject: 0};
  const $ = (id) => document.getElementById(id);

  const pairsOf = (n) => {
    const out = [];
    for (let b = 1; b < n; b++) for (let a = 0; a < b; a++) out.push([a, b]);
    return out.length ? out : [[0, 0]];
  };
  const dimText = (n) => (n === 1 ? "1 dimension" : n + " dimensions");
  const fitText = (f) => {
    const p = [];
    if (f && f.stress != null) p.push("stress " + f.stress.toFixed(4));
    if (f && f.rsq != null) p.push("RSQ " + f.rsq.toFixed(4));
    return p.join(", ");
  };
  const problem = () => DATA.problems[state.problem];
  const solution = () => problem().solutions[state.solution];
  const pair = () => pairsOf(solution().dimensions)[state.pair];

  function fill(select, items, chosen) {
    select.innerHTML = "";
    items.forEach((text, k) => {
      const o = document.createElement("option");
      o.value = String(k);
      o.textContent = text;
      select.appendChild(o);
    });
    select.value = String(chosen);
    select.disabled = items.length < 2;
  }

  function layout(title, xtitle, ytitle, equal) {
    const l = {title: {text: title, font: {size: 12}, x: 0.01, xanchor: "left", y: 0.96, yanchor: "top"},
               margin: {l: 55, r: 15, t: 62, b: 45}, hovermode: "closest",
               showlegend: false, xaxis: {title: {text: xtitle}, zerolinecolor: "#ddd"},
               yaxis: {title: {text: ytitle}, zerolinecolor: "#ddd"}};
    if (equal) l.yaxis.scaleanchor = "x";
    return l;
  }

  function show(id, visible) { $(id).classList.toggle("hidden", !visible); }

  // The configuration: one marker per stimulus, row and column stimuli apart.
  function configuration() {
    const p = problem(), s = solution(), [a, b] = pair(), one = s.dimensions === 1;
    const x = s.configuration.map((r) => r[a]);
    const y = s.configuration.map((r) => (one ? 0 : r[b]));
    const traces = [];
    const roles = [...new Set(p.roles)];
    const names = p.stimuli.length <= LABELLED;
    roles.forEach((role) => {
      const idx = p.roles.map((r, k) => (r === role ? k : -1)).filter((k) => k >= 0);
      const spp = s.stress_per_point;
      traces.push({
        type: "scatter", mode: names ? "markers+text" : "markers", meta: "stimuli", name: role || "stimuli",
        x: idx.map((k) => x[k]), y: idx.map((k) => y[k]), customdata: idx, text: idx.map((k) => p.stimuli[k]),
        textposition: "top center", textfont: {size: 10},
        marker: {size: spp ? idx.map((k) => 6 + 30 * Math.sqrt(spp[k] / Math.max(...spp))) : 8,
                 color: role === "column" ? C.vermillion : C.blue, symbol: role === "column" ? "square" : "circle",
                 opacity: spp ? 0.6 : 1},
        hovertext: idx.map((k) => "<b>" + p.stimuli[k] + "</b><br>Dimension " + (a + 1) + ": " + x[k].toFixed(4) +
          (one ? "" : "<br>Dimension " + (b + 1) + ": " + y[k].toFixed(4)) +
          (spp ? "<br>stress per point: " + spp[k].toFixed(2) + "%" : "")),
        hovertemplate: "%{hovertext}<extra></extra>",
      });
    });
    if (s.ellipses && !one) traces.push(ellipses(s, a, b));
    traces.push({type: "scatter", mode: "markers", meta: "highlight", x: [], y: [], hoverinfo: "skip",
                 marker: {size: 16, color: "rgba(0,0,0,0)", line: {color: C.orange, width: 3}}});
    const title = "Configuration, " + dimText(s.dimensions);
    const l = layout(title, "Dimension " + (a + 1), one ? "" : "Dimension " + (b + 1), !one);
    if (one) { l.yaxis.visible = false; l.yaxis.range = [-1, 1]; }
    return Plotly.react("configuration", traces, l, CONFIG);
  }

  function ellipses(s, a, b) {
    const xs = [], ys = [];
    s.ellipses.forEach((e) => {
      if (!e) return;
      const c = e.covariance, sxx = c[a][a], syy = c[b][b], sxy = c[a][b];
      const t = 0.5 * (sxx + syy), d = Math.sqrt(0.25 * (sxx - syy) ** 2 + sxy * sxy);
      const l1 = t + d, l2 = Math.max(t - d, 0), angle = 0.5 * Math.atan2(2 * sxy, sxx - syy);
      const r = Math.sqrt(-2 * Math.log(1 - e.level));
      for (let k = 0; k <= 48; k++) {
        const u = (2 * Math.PI * k) / 48, px = Math.sqrt(l1) * r * Math.cos(u), py = Math.sqrt(l2) * r * Math.sin(u);
        xs.push(e.center[a] + px * Math.cos(angle) - py * Math.sin(angle));
        ys.push(e.center[b] + px * Math.sin(angle) + py * Math.cos(angle));
      }
      xs.push(null); ys.push(null);
    });
    return {type: "scatter", mode: "lines", meta: "ellipses", x: xs, y: ys, hoverinfo: "skip",
            line: {color: C.sky, width: 1}};
  }

  // The Shepard diagram of the chosen matrix; its last trace highlights cells.
  function shepard() {
    const s = solution(), p = problem();
    if (!s.cells.length) { show("shepard", false); return Promise.resolve(); }
    show("shepard", true);
    const m = s.cells[state.matrix], n = m.data.length, traces = [];
    if (n > DENSE) {
      traces.push(density(m));
    } else {
      traces.push({type: "scatter", mode: "markers", meta: "cells", x: m.data, y: m.distance,
                   customdata: m.i.map((i, k) => [i, m.j[k]]),
                   text: m.i.map((i, k) => p.stimuli[i] + " \u2013 " + p.stimuli[m.j[k]]),
                   marker: {size: 4, color: C.blue, opacity: 0.6},
                   hovertemplate: "%{text}<br>datum %{x}<br>distance %{y:.4f}<extra></extra>"});
    }
    if (m.line) {
      traces.push({type: "scatter", mode: "lines", meta: "disparities", x: m.line.x, y: m.line.y, hoverinfo: "skip",
                   line: {color: C.vermillion, width: 2, shape: p.ordinal ? "hv" : "linear"}});
    }
    traces.push({type: "scatter", mode: "markers", meta: "highlight", x: [], y: [], hoverinfo: "skip",
                 marker: {size: 7, color: C.orange, line: {color: "#000", width: 0.5}}});
    const f = s.fit.matrices && s.cells.length > 1 ? s.fit.matrices[state.matrix] : s.fit;
    return Plotly.react("shepard", traces, layout("Shepard diagram, matrix " + m.matrix + " (" + fitText(f) + ")",
                                                  "Data", "Distance", false), CONFIG);
  }

  function density(m) {
    const bins = 100, n = m.data.length;
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let k = 0; k < n; k++) {
      x0 = Math.min(x0, m.data[k]); x1 = Math.max(x1, m.data[k]);
      y0 = Math.min(y0, m.distance[k]); y1 = Math.max(y1, m.distance[k]);
    }
    const dx = (x1 - x0) / bins || 1, dy = (y1 - y0) / bins || 1;
    const z = Array.from({length: bins}, () => new Array(bins).fill(0));
    for (let k = 0; k < n; k++) {
      const bx = Math.min(bins - 1, Math.floor((m.data[k] - x0) / dx));
      const by = Math.min(bins - 1, Math.floor((m.distance[k] - y0) / dy));
      z[by][bx] += 1;
    }
    const centres = (lo, d) => Array.from({length: bins}, (_, k) => lo + (k + 0.5) * d);
    return {type: "heatmap", meta: "cells", x: centres(x0, dx), y: centres(y0, dy), z: z, showscale: false,
            colorscale: [[0, "rgba(255,255,255,0)"], [0.001, "#deebf7"], [1, C.blue]],
            hovertemplate: "%{z} cells<extra></extra>"};
  }

  function highlightCells(stimulus) {
    const s = solution();
    if (!s.cells.length) return;
    const m = s.cells[state.matrix], x = [], y = [];
    for (let k = 0; k < m.i.length; k++) {
      if (m.i[k] === stimulus || m.j[k] === stimulus) { x.push(m.data[k]); y.push(m.distance[k]); }
    }
    const div = $("shepard"), at = div.data.length - 1;
    Plotly.restyle(div, {x: [x], y: [y]}, [at]);
  }

  function highlightStimuli(list) {
    const s = solution(), [a, b] = pair(), one = s.dimensions === 1;
    const div = $("configuration"), at = div.data.length - 1;
    Plotly.restyle(div, {x: [list.map((k) => s.configuration[k][a])],
                         y: [list.map((k) => (one ? 0 : s.configuration[k][b]))]}, [at]);
  }

  function weights(id, rows, names, title, vectors) {
    const [a, b] = pair(), s = solution();
    if (!rows || s.dimensions < 2) { show(id, false); return Promise.resolve(); }
    show(id, true);
    const traces = [];
    if (vectors) {
      const xs = [], ys = [];
      rows.forEach((r) => { xs.push(0, r[a], null); ys.push(0, r[b], null); });
      traces.push({type: "scatter", mode: "lines", x: xs, y: ys, hoverinfo: "skip", meta: "vectors",
                   line: {color: C.green, width: 1}});
    }
    traces.push({type: "scatter", mode: names.length <= LABELLED ? "markers+text" : "markers", meta: "weights",
                 x: rows.map((r) => r[a]), y: rows.map((r) => r[b]), text: names, textposition: "top center",
                 textfont: {size: 10}, marker: {size: 7, color: vectors ? C.green : C.purple},
                 hovertemplate: "<b>%{text}</b><br>Dimension " + (a + 1) + ": %{x:.4f}<br>Dimension " + (b + 1) +
                   ": %{y:.4f}<extra></extra>"});
    return Plotly.react(id, traces, layout(title, "Dimension " + (a + 1), "Dimension " + (b + 1), true), CONFIG);
  }

  function personal() {
    const s = solution(), p = problem();
    const has = !!s.personal;
    show("personal-space", has);
    $("subject-label").style.display = has ? "" : "none";
    if (!has) return Promise.resolve();
    const g = s.personal[state.subject], one = g.space[0].length === 1;
    const x = g.space.map((r) => r[0]), y = g.space.map((r) => (one ? 0 : r[1]));
    const traces = [{type: "scatter", mode: "markers+text", meta: "personal", x: x, y: y, text: p.stimuli,
                     customdata: p.stimuli.map((_, k) => k), textposition: "top center", textfont: {size: 10},
                     marker: {size: 8, color: C.blue},
                     hovertemplate: "<b>%{text}</b><br>Direction 1: %{x:.4f}<br>Direction 2: %{y:.4f}<extra></extra>"}];
    const who = p.subjects[g.subject - 1];
    return Plotly.react("personal-space", traces,
                        layout("Personal space of subject " + g.subject + " (" + who + "), " + fitText(g),
                               "Direction 1", "Direction 2", !one), CONFIG);
  }

  function stressPerPoint() {
    const s = solution(), p = problem();
    show("stress-per-point", !!s.stress_per_point);
    if (!s.stress_per_point) return Promise.resolve();
    const order = s.stress_per_point.map((v, k) => k).sort((u, v) => s.stress_per_point[v] - s.stress_per_point[u]);
    return Plotly.react("stress-per-point", [{type: "bar", meta: "stress per point", x: order.map((k) => p.stimuli[k]),
                                              y: order.map((k) => s.stress_per_point[k]), marker: {color: C.purple},
                                              hovertemplate: "%{x}: %{y:.2f}%<extra></extra>"}],
                        layout("Stress per point", "", "Share of the misfit (%)", false), CONFIG);
  }

  function historyPlot() {
    const s = solution();
    return Plotly.react("history", [{type: "scatter", mode: "lines+markers", meta: "history",
                                     x: s.history.map((h) => h[0]), y: s.history.map((h) => h[1]),
                                     marker: {size: 5, color: C.blue}, line: {color: C.blue},
                                     hovertemplate: "iteration %{x}<br>SSTRESS %{y:.4f}<extra></extra>"}],
                        Object.assign(layout("Iteration history", "Iteration", "SSTRESS", false),
                                      {annotations: [{text: s.stop.trim(), xref: "paper", yref: "paper", x: 0,
                                                      y: 1.02, xanchor: "left", yanchor: "bottom", showarrow: false,
                                                      font: {size: 9, color: "#555"}}]}), CONFIG).then(() =>
                          Plotly.relayout("history", {"xaxis.dtick": s.history.length < 12 ? 1 : null}));
  }

  function controls() {
    const p = problem(), s = solution();
    fill($("problem"), DATA.problems.map((q, k) => (k + 1) + ": " + q.title), state.problem);
    fill($("solution"), p.solutions.map((q) => dimText(q.dimensions)), state.solution);
    fill($("pair"), pairsOf(s.dimensions).map(([a, b]) => (a === b ? String(a + 1) : (a + 1) + " \u2013 " + (b + 1))),
         state.pair);
    fill($("matrix"), s.cells.map((m) => "Matrix " + m.matrix), state.matrix);
    fill($("subject"), (s.personal || []).map((g) => g.subject + ": " + p.subjects[g.subject - 1]), state.subject);
    $("title").textContent = p.title;
    $("fit").textContent = dimText(s.dimensions) + ": " + fitText(s.fit) +
      (s.sstress != null ? ", SSTRESS " + s.sstress.toFixed(4) : "");
  }

  function render() {
    controls();
    const p = problem(), s = solution();
    return Promise.all([configuration(), shepard(), stressPerPoint(),
                        weights("subject-weights", s.subject_weights, p.subjects, "Subject weights", true),
                        weights("stimulus-weights", s.stimulus_weights, p.stimuli, "Stimulus weights", false),
                        personal(), historyPlot()]).then(() => { document.body.dataset.rendered = String(++renders); });
  }
  let renders = 0;

  function on(id, key, reset) {
    $(id).addEventListener("change", (e) => {
      state[key] = Number(e.target.value);
      reset.forEach((k) => { state[k] = 0; });
      render();
    });
  }
  on("problem", "problem", ["solution", "pair", "matrix", "subject"]);
  on("solution", "solution", ["pair", "matrix", "subject"]);
  on("pair", "pair", []);
  on("matrix", "matrix", []);
  on("subject", "subject", []);

  render().then(() => {
    $("configuration").on("plotly_hover", (ev) => {
      const pt = ev.points.find((q) => q.data.meta === "stimuli");
      if (pt) highlightCells(pt.customdata);
    });
    $("configuration").on("plotly_unhover", () => highlightCells(-1));
    $("shepard").on("plotly_hover", (ev) => {
      const pt = ev.points.find((q) => q.data.meta === "cells" && Array.isArray(q.customdata));
      if (pt) highlightStimuli(pt.customdata);
    });
    $("shepard").on("plotly_unhover", () => highlightStimuli([]));
    window.korvexReady = true;
    document.body.dataset.ready = "1";
  });
})();
